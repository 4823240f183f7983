// Result messages: cutting, lengths and the last result.
#include "unzip/unzip.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pixlib::testing {
namespace {

TEST(UnzipMessages, CutToTheBufferAndGiveTheFullLength) {
  char buf[10];
  std::memset(buf, 'x', sizeof buf);
  // The result is always the full length of the text, 29 for this code, whatever the buffer holds;
  // a 10-byte buffer gets the first nine characters and the NUL.
  EXPECT_EQ(FormatZipMessageU(ZipNotFound, buf, sizeof buf), 29u);
  EXPECT_STREQ(buf, "File not ");
  EXPECT_EQ(std::strlen(buf), 9u) << "nine characters and the NUL";

  // A null buffer of size 0 asks for the length only; the unknown code 0x999 has a 23-character
  // text.
  EXPECT_EQ(FormatZipMessageU(0x999, nullptr, 0), 23u);
  char one[1] = {'x'};
  // A one-byte buffer gets only the NUL, and a size of 0 leaves the buffer as it was.
  EXPECT_EQ(FormatZipMessageU(ZipOk, one, 1), 7u);
  EXPECT_EQ(one[0], '\0');
  char untouched[4] = {'a', 'b', 'c', '\0'};
  FormatZipMessageU(ZipOk, untouched, 0);
  EXPECT_STREQ(untouched, "abc");
}

TEST(UnzipMessages, EveryCodeHasItsText) {
  const std::pair<ZRESULT, const char *> cases[] = {
      {ZipOk, "Success"},
      {ZipNoDupHandle, "Culdn't duplicate handle"},
      {ZipNoFile, "Couldn't create/open file"},
      {ZipNoAlloc, "Failed to allocate memory"},
      {ZipWriteFailed, "Error writing to file"},
      {ZipNotFound, "File not found in the zipfile"},
      {ZipMore, "Still more data to unzip"},
      {ZipCorrupt, "Zipfile is corrupt or not a zipfile"},
      {ZipReadFailed, "Error reading file"},
      {ZipPassword, "Correct password required"},
      {ZipArgs, "Caller: faulty arguments"},
      {ZipNotMemory, "Caller: can only get memory of a memory zipfile"},
      {ZipMemSize, "Caller: not enough space allocated for memory zipfile"},
      {ZipFailed, "Caller: there was a previous error"},
      {ZipEnded, "Caller: additions to the zip have already been ended"},
      {ZipSizeWrong, "Zip-bug: the anticipated size turned out wrong"},
      {ZipPartial, "Caller: the file had already been partially unzipped"},
      {ZipMixedMode, "Caller: mixing creation and opening of zip"},
      {ZipNotInited, "Zip-bug: internal initialisation not completed"},
      {ZipSeek, "Zip-bug: trying to seek the unseekable"},
      {ZipNoChange, "Zip-bug: tried to change mind, but not allowed"},
      {ZipFlate, "Zip-bug: an internal error during flation"},
      {0x2, "unknown zip result code"},
  };
  // 80 bytes hold each text whole, so the returned length equals strlen and the text arrives
  // uncut.
  for (const auto &[code, text] : cases) {
    char buf[80];
    EXPECT_EQ(FormatZipMessageU(code, buf, sizeof buf), std::strlen(text));
    EXPECT_STREQ(buf, text);
  }
}

// ZipRecent formats whichever result the library recorded last: the failed open leaves ZipNoFile,
// whose text is 25 characters, until CloseZipU(nullptr) replaces it with ZipArgs, so the order of
// these calls matters.
TEST(UnzipMessages, RecentStandsForTheLastResult) {
  EXPECT_EQ(OpenZip("/nonexistent/archive.zip", nullptr), nullptr);
  char buf[64];
  EXPECT_EQ(FormatZipMessageU(ZipRecent, buf, sizeof buf), 25u);
  EXPECT_STREQ(buf, "Couldn't create/open file");
  EXPECT_EQ(CloseZipU(nullptr), ZipArgs);
  FormatZipMessageU(ZipRecent, buf, sizeof buf);
  EXPECT_STREQ(buf, "Caller: faulty arguments");
}

} // namespace
} // namespace pixlib::testing
