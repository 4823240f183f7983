// What the user reads when a conversion fails.
#include "messages.h"

#include <gtest/gtest.h>

#include <FL/fl_ask.H>

namespace {

// What FLTK draws for a label: "@@" is one "@"; a single "@" would start a
// symbol and hide the rest of the text.
std::string shown(const std::string &label) {
  std::string out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    // A lone "@", at the end or before another character, stops what FLTK draws, so the output is
    // marked "<cut>" to make a failing comparison show where the text ended.
    if (label[i] == '@') {
      if (i + 1 >= label.size() || label[i + 1] != '@')
        return out + "<cut>";
      // Skips the second "@" of a pair so that it is emitted once, as FLTK would draw it.
      ++i;
    }
    out += label[i];
  }
  return out;
}

// The picture's name holds an "@" so that every message naming it must double it for FLTK; only
// the file name, not its folder, appears in the messages.
const Job kJob{"/p/sun @home.jpg", "/m/tune.mp3", "/m/tune.mp4"};

TEST(FailureMessage, LeadsWithTheCauseThenTheDetailsUncut) {
  Outcome outcome;
  outcome.trouble = Trouble::PictureUnreadable;
  outcome.details = "[image2 @ 0x55] Could find no file\n";
  // Passed through shown because failureMessage doubles the "@"; language 0 gives English and 1
  // gives Portuguese, and the details follow unshortened after a blank line.
  EXPECT_EQ(shown(failureMessage(0, kJob, outcome)),
            "The picture \u201csun @home.jpg\u201d could not be read.\n\nDetails:\n[image2 @ 0x55] Could find no file\n");
  EXPECT_EQ(shown(failureMessage(1, kJob, outcome)),
            "N\u00e3o foi poss\u00edvel ler a imagem \u201csun @home.jpg\u201d.\n\nDetalhes:\n"
            "[image2 @ 0x55] Could find no file\n");
}

TEST(FailureMessage, FirstSentenceForEachCause) {
  const struct {
    Trouble trouble;
    std::string english, portuguese;
  } cases[] = {
      {Trouble::Mp3Unreadable, "The MP3 \u201ctune.mp3\u201d could not be read.",
       "N\u00e3o foi poss\u00edvel ler o MP3 \u201ctune.mp3\u201d."},
      {Trouble::DiskFull, "There is no space left on the device that holds \u201c/m/\u201d.",
       "N\u00e3o h\u00e1 espa\u00e7o livre no dispositivo de \u201c/m/\u201d."},
      {Trouble::FolderNotWritable, "The folder \u201c/m/\u201d cannot be written to.",
       "N\u00e3o \u00e9 poss\u00edvel gravar na pasta \u201c/m/\u201d."},
      {Trouble::EncoderFailed, "The video could not be made.", "N\u00e3o foi poss\u00edvel fazer o v\u00eddeo."},
  };
  for (const auto &c : cases) {
    Outcome outcome;
    outcome.trouble = c.trouble;
    outcome.folder = "/m/";
    // These sentences have no "@" and are compared as returned; for the disk and folder causes the
    // folder comes from outcome.folder, not from the job's paths.
    EXPECT_EQ(failureMessage(0, kJob, outcome), c.english);
    EXPECT_EQ(failureMessage(1, kJob, outcome), c.portuguese);
  }
}

TEST(FailureMessage, SaysWhenTheUnfinishedVideoWasDeleted) {
  Outcome outcome;
  outcome.trouble = Trouble::DiskFull;
  outcome.folder = "/m/";
  outcome.unfinishedDeleted = true;
  // unfinishedDeleted adds a second sentence after the cause.
  EXPECT_EQ(failureMessage(0, kJob, outcome),
            "There is no space left on the device that holds \u201c/m/\u201d. The unfinished video was deleted.");
}

TEST(LabelText, DoublesEveryAt) {
  // Every "@" becomes two, including runs of them and one at the end.
  EXPECT_EQ(labelText("a@b@@c@"), "a@@b@@@@c@@");
  EXPECT_EQ(labelText("none"), "none");
}

TEST(ReplaceQuestion, NamesTheVideo) {
  // Only the video's file name is quoted, with its "@" doubled.
  EXPECT_EQ(replaceQuestion(0, "/m/x@y.mp4"), "\u201cx@@y.mp4\u201d already exists. Replace it with the new video?");
  EXPECT_STREQ(cancelAnswer(1), "Cancelar");
  EXPECT_STREQ(replaceAnswer(1), "Substituir");
}

TEST(LocalizeStockButtons, FollowsTheLanguage) {
  // localizeStockButtons rewrites FLTK's global button strings, so the test ends by switching back
  // to language 0, leaving English for any later test.
  localizeStockButtons(1);
  EXPECT_STREQ(fl_close, "Fechar");
  EXPECT_STREQ(fl_no, "N\u00e3o");
  localizeStockButtons(0);
  EXPECT_STREQ(fl_close, "Close");
  EXPECT_STREQ(fl_cancel, "Cancel");
}

} // namespace
