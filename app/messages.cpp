/*
 * Builds the user-facing texts of a conversion in English or Portuguese. Each text is a pair read
 * at index lid, and %1 marks where a file or folder name goes. failureMessage joins a cause
 * sentence, a note on a deleted video and the encoder's details. Every finished text passes
 * through labelText so that an @ shows literally. The button texts handed to FLTK point into these
 * constants.
 */
#include "messages.h"

#include "files/filesystem.h"
#include "text/regular.h"

#include <FL/fl_ask.H>

#include <vector>

using namespace pixlib;

namespace {

using Texts = std::vector<std::string>; // English, then Portuguese

// "%1" in a text stands for a file or folder name.
const Texts kPictureUnreadable{"The picture \u201c%1\u201d could not be read.",
                               "N\u00e3o foi poss\u00edvel ler a imagem \u201c%1\u201d."};
const Texts kMp3Unreadable{"The MP3 \u201c%1\u201d could not be read.",
                           "N\u00e3o foi poss\u00edvel ler o MP3 \u201c%1\u201d."};
const Texts kDiskFull{"There is no space left on the device that holds \u201c%1\u201d.",
                      "N\u00e3o h\u00e1 espa\u00e7o livre no dispositivo de \u201c%1\u201d."};
const Texts kFolderNotWritable{"The folder \u201c%1\u201d cannot be written to.",
                               "N\u00e3o \u00e9 poss\u00edvel gravar na pasta \u201c%1\u201d."};
const Texts kEncoderMissing{
    "Pixamp needs ffmpeg to make the video, and ffmpeg is not installed.\n"
    "Install it (on Debian or Ubuntu: sudo apt install ffmpeg) and try again.",
    "O Pixamp precisa do ffmpeg para fazer o v\u00eddeo, e o ffmpeg n\u00e3o est\u00e1 instalado.\n"
    "Instale-o (no Debian ou Ubuntu: sudo apt install ffmpeg) e tente de novo."};
const Texts kEncoderFailed{"The video could not be made.", "N\u00e3o foi poss\u00edvel fazer o v\u00eddeo."};
// Starts with a space because it is appended right after the cause sentence.
const Texts kUnfinishedDeleted{" The unfinished video was deleted.", " O v\u00eddeo incompleto foi apagado."};
// Leaves a blank line between the sentences and the encoder's lines.
const Texts kDetails{"\n\nDetails:\n", "\n\nDetalhes:\n"};
const Texts kSameFile{"The video would be written over the picture or the MP3. Pick files with other names.",
                      "O v\u00eddeo seria gravado por cima da imagem ou do MP3. Escolha outros nomes."};
const Texts kReplace{"\u201c%1\u201d already exists. Replace it with the new video?",
                     "\u201c%1\u201d j\u00e1 existe. Substitu\u00ed-lo pelo novo v\u00eddeo?"};
const Texts kCancel{"Cancel", "Cancelar"};
const Texts kReplaceAnswer{"Replace", "Substituir"};
const Texts kClose{"Close", "Fechar"};
const Texts kYes{"Yes", "Sim"};
const Texts kNo{"No", "N\u00e3o"};
const Texts kOk{"OK", "OK"};

// For example, named(kMp3Unreadable[0], "song.mp3") gives: The MP3 “song.mp3” could not be read.
std::string named(const std::string &text, const std::string &name) { return replaceAll(text, "%1", name); }

// Picture and MP3 troubles name only the file's name, without its folder. Disk and write troubles
// name the folder the outcome carries. Every other trouble falls through to the plain sentence.
std::string causeSentence(int lid, const Job &job, const Outcome &outcome) {
  switch (outcome.trouble) {
  case Trouble::EncoderMissing:
    return kEncoderMissing[lid];
  case Trouble::PictureUnreadable:
    return named(kPictureUnreadable[lid], ExtractFilename(job.picture));
  case Trouble::Mp3Unreadable:
    return named(kMp3Unreadable[lid], ExtractFilename(job.mp3));
  case Trouble::DiskFull:
    return named(kDiskFull[lid], outcome.folder);
  case Trouble::FolderNotWritable:
    return named(kFolderNotWritable[lid], outcome.folder);
  case Trouble::Nothing:
  case Trouble::VideoExists: // the window asks before it replaces a video
  case Trouble::EncoderFailed:
    break;
  }
  return kEncoderFailed[lid];
}

} // namespace

std::string labelText(const std::string &text) { return replaceAll(text, "@", "@@"); }

// For example, EncoderFailed with unfinishedDeleted and details "x\n" gives "The video could not
// be made. The unfinished video was deleted.\n\nDetails:\nx\n". Details are left out for
// EncoderMissing, whose sentence already says what to do.
std::string failureMessage(int lid, const Job &job, const Outcome &outcome) {
  std::string text = causeSentence(lid, job, outcome);
  if (outcome.unfinishedDeleted)
    text += kUnfinishedDeleted[lid];
  if (!outcome.details.empty() && outcome.trouble != Trouble::EncoderMissing)
    text += kDetails[lid] + outcome.details;
  // Escaping comes last, so an @ in a path or in the encoder's details is doubled too.
  return labelText(text);
}

std::string encoderMissingMessage(int lid) { return labelText(kEncoderMissing[lid]); }

std::string sameFileMessage(int lid) { return labelText(kSameFile[lid]); }

std::string replaceQuestion(int lid, const std::string &video) {
  return labelText(named(kReplace[lid], ExtractFilename(video)));
}

// lid must be 0 or 1. The pointer stays valid because it points into a constant that is never
// changed.
const char *cancelAnswer(int lid) { return kCancel[lid].c_str(); }
const char *replaceAnswer(int lid) { return kReplaceAnswer[lid].c_str(); }

// These globals keep the pointers, not copies, so the texts must outlive every dialog; the
// namespace-scope constants do.
void localizeStockButtons(int lid) {
  fl_close = kClose[lid].c_str();
  fl_yes = kYes[lid].c_str();
  fl_no = kNo[lid].c_str();
  fl_cancel = kCancel[lid].c_str();
  fl_ok = kOk[lid].c_str();
}
