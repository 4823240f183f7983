// An album's chapters as the MP4 and the video site's description take them.
#include "chapters.h"

#include <gtest/gtest.h>

namespace {

TEST(ChapterLines, ShowEachStartAsTheSiteReadsIt) {
  const struct {
    const char *what;
    std::vector<double> lengths;
    std::string lines;
  } cases[] = {
      {"under an hour: mm:ss, starts rounded to the second", {12.33, 14.34, 16.33},
       "0:00 A\n00:12 B\n00:27 C\n"},
      {"a start just before a whole second rounds up", {59.6, 60.0, 1.0}, "0:00 A\n01:00 B\n02:00 C\n"},
      {"an hour or more: hh:mm:ss", {1800, 1799.6, 30}, "0:00 A\n00:30:00 B\n01:00:00 C\n"},
      {"one track", {5}, "0:00 A\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(chapterLines(chaptersOf(c.lengths, {"A", "B", "C"})), c.lines);
  }
  EXPECT_EQ(chapterLines({}), "");
}

TEST(ChapterLines, ChaptersFollowOneAnother) {
  const std::vector<Chapter> chapters = chaptersOf({1.5, 2.25, 3}, {"a", "b", "c"});
  ASSERT_EQ(chapters.size(), 3u);
  EXPECT_DOUBLE_EQ(chapters[1].start, 1.5);
  EXPECT_DOUBLE_EQ(chapters[2].start, 3.75);
  EXPECT_DOUBLE_EQ(chapters[2].end, 6.75);
  EXPECT_EQ(chapters[1].title, "b");
}

TEST(ChapterRules, NameWhatTheSiteWouldRefuse) {
  const struct {
    const char *what;
    std::vector<double> lengths;
    std::vector<std::string> breaks;
  } cases[] = {
      {"three long chapters", {10, 10, 10}, {}},
      {"two chapters", {60, 60}, {"the video site needs at least 3 chapters, and there are 2"}},
      {"one chapter", {60}, {"the video site needs at least 3 chapters, and there is 1"}},
      {"a short middle chapter", {60, 9.4, 60}, {"chapter 2 (\"B\") lasts 9 s; the video site needs at least 10 s"}},
      // judged by the rounded times the lines show: 9.6 s from 0:00 reads as 10 s
      {"a chapter just long enough once rounded", {9.6, 10, 10}, {}},
      {"a short last chapter", {60, 60, 2}, {"chapter 3 (\"C\") lasts 2 s; the video site needs at least 10 s"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(chapterRuleBreaks(chaptersOf(c.lengths, {"A", "B", "C"})), c.breaks);
  }
}

// A title comes from a tag anyone may have written: it can never end its
// line, start a key or a section, or hide a comment in the metadata file.
TEST(Ffmetadata, KeepsEveryTitleInsideItsValue) {
  const std::string hostile = "Side A; #1 = best\\\n[CHAPTER]\nSTART=0";
  const std::string text = ffmetadata(chaptersOf({1.25, 2}, {hostile, "plain"}));
  EXPECT_EQ(text, ";FFMETADATA1\n"
                  "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1250\n"
                  "title=Side A\\; \\#1 \\= best\\\\\\\n[CHAPTER]\\\nSTART\\=0\n"
                  "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1250\nEND=3250\ntitle=plain\n");
}

} // namespace
