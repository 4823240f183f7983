#include "serialize/serialize.h"

#include "test_support.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/basic_archive.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <filesystem>
#include <sys/resource.h>
#include <new>

using namespace pixlib;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

using Strings = std::vector<std::string>;

const std::string kAwkward = std::string("blank and\nline end\r\n") + '\0' + "zero\tbyte ";

// A value of each stored type that is not the type's default.
template <class T> T sample();
template <> std::string sample() { return kAwkward; }
template <> Strings sample() { return {"C:\\Pics\\", "", kAwkward, " "}; }
template <> std::vector<int> sample() { return {0, -1, 2147483647, -2147483647 - 1}; }
template <> std::vector<short> sample() { return {-32768, 0, 32767}; }
template <> std::vector<float> sample() { return {0.1f, -2.5e30f, 3.0f}; }
template <> std::vector<bool> sample() { return {true, false, false, true, true}; }
template <> std::vector<std::vector<int>> sample() { return {{1, 2}, {}, {3}}; }
template <> std::vector<std::vector<bool>> sample() { return {{true}, {}, {false, true}}; }
template <> std::vector<std::vector<std::vector<int>>> sample() { return {{{1}, {}}, {}, {{2, 3}}}; }
template <> std::vector<std::vector<std::vector<std::vector<bool>>>> sample() {
  return {{{{true, false}}, {}}, {}, {{{}, {false}}}};
}
template <> std::unordered_map<std::string, std::string> sample() {
  return {{"key", kAwkward}, {"", "empty key"}, {"x y", ""}};
}
template <> std::unordered_map<std::string, char> sample() { return {{"a", 'a'}, {"zero", '\0'}, {"\n", '\xff'}}; }

// Something else of the same type, to load over.
template <class T> T other() { return T{}; }
template <> std::string other() { return "old content that is longer than the new"; }
template <> Strings other() { return {"1", "2", "3", "4", "5", "6"}; }
template <> std::vector<bool> other() { return std::vector<bool>(70, true); }
template <> std::unordered_map<std::string, char> other() { return {{"stale", 's'}}; }

struct Form {
  const char *name;
  bool binary, compressed;
};
constexpr Form kForms[] = {{"text", false, false}, {"binary", true, false}, {"compressed", true, true}};

template <class T> class RoundTrip : public ::testing::Test {};
using StoredTypes =
    ::testing::Types<std::string, Strings, std::vector<int>, std::vector<short>, std::vector<float>, std::vector<bool>,
                     std::vector<std::vector<int>>, std::vector<std::vector<bool>>,
                     std::vector<std::vector<std::vector<int>>>,
                     std::vector<std::vector<std::vector<std::vector<bool>>>>,
                     std::unordered_map<std::string, std::string>, std::unordered_map<std::string, char>>;
TYPED_TEST_SUITE(RoundTrip, StoredTypes);

TYPED_TEST(RoundTrip, EveryFormGivesBackExactlyTheStoredValue) {
  TempDir dir;
  for (const Form &form : kForms) {
    SCOPED_TRACE(form.name);
    const std::string path = (dir / form.name).string();
    TypeParam value = sample<TypeParam>();
    serializeSaveLoad(path, value, true, form.binary, form.compressed);

    TypeParam loaded = other<TypeParam>();
    serializeSaveLoad(path, loaded, false, form.binary, form.compressed);
    EXPECT_EQ(loaded, sample<TypeParam>());

    TypeParam empty{};
    serializeSaveLoad(path, empty, true, form.binary, form.compressed);
    loaded = sample<TypeParam>();
    serializeSaveLoad(path, loaded, false, form.binary, form.compressed);
    EXPECT_EQ(loaded, TypeParam{});
  }
}

std::string archiveVersion() { return std::to_string(boost::archive::BOOST_ARCHIVE_VERSION()); }

TEST(TextForm, IsOneLineWithoutALineEnd) {
  TempDir dir;
  const auto path = dir / "pixamp.ini";
  Strings folders{"C:\\Pics", "D:\\Music"};
  serializeSaveLoad(path.string(), folders, true, false, false);
  EXPECT_EQ(readFile(path), "22 serialization::archive " + archiveVersion() + " 0 0 2 0 7 C:\\Pics 8 D:\\Music");

  Strings none;
  serializeSaveLoad(path.string(), none, true, false, false);
  EXPECT_EQ(readFile(path), "22 serialization::archive " + archiveVersion() + " 0 0 0 0");
}

TEST(TextForm, LoadsFilesWrittenByOlderLibraries) {
  TempDir dir;
  const auto path = dir / "pixamp.ini";
  writeFile(path, "22 serialization::archive 13 0 0 2 0 7 C:\\Pics 8 D:\\Music");
  Strings folders{"stale"};
  serializeSaveLoad(path.string(), folders, false, false, false);
  EXPECT_EQ(folders, (Strings{"C:\\Pics", "D:\\Music"}));
}

TEST(CompressedForm, IsOneBzip2StreamWithBlockSize9) {
  TempDir dir;
  const auto path = dir / "c";
  Strings value = sample<Strings>();
  serializeSaveLoad(path.string(), value, true, true, true);
  EXPECT_EQ(readFile(path).substr(0, 4), "BZh9");
}

TEST(Failures, UnopenableFilesAreSkippedSilently) {
  TempDir dir;
  for (const Form &form : kForms) {
    SCOPED_TRACE(form.name);
    Strings value{"kept"};
    EXPECT_NO_THROW(serializeSaveLoad((dir / "missing").string(), value, false, form.binary, form.compressed));
    EXPECT_EQ(value, Strings{"kept"});
    EXPECT_NO_THROW(serializeSaveLoad((dir / "no-such-folder" / "x").string(), value, true, form.binary,
                                      form.compressed));
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
  }
}

// A save that cannot be finished (the file-size limit stands in for a full
// disk) must leave the old file byte for byte, and say so.
TEST(Failures, AnUnfinishedSaveKeepsTheOldFile) {
  TempDir dir;
  for (const Form &form : kForms) {
    SCOPED_TRACE(form.name);
    const auto file = dir / form.name;
    Strings old{"C:\\Photos\\", "D:\\Songs\\"};
    serializeSaveLoad(file.string(), old, true, form.binary, form.compressed);
    const std::string before = readFile(file);
    ASSERT_FALSE(before.empty());

    // Letters that do not repeat, so the compressed form is large too.
    std::mt19937 letters(7);
    Strings big(2000, std::string(100, ' '));
    for (auto &s : big)
      for (char &c : s)
        c = static_cast<char>('a' + letters() % 26);
    struct sigaction ignore {}, oldAction {};
    ignore.sa_handler = SIG_IGN; // a write past the limit then fails instead of ending the process
    ::sigaction(SIGXFSZ, &ignore, &oldAction);
    rlimit limit{8192, RLIM_INFINITY}, unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_THROW(serializeSaveLoad(file.string(), big, true, form.binary, form.compressed),
                 boost::archive::archive_exception);
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    ::sigaction(SIGXFSZ, &oldAction, nullptr);

    EXPECT_EQ(readFile(file), before);
  }
  std::vector<std::string> left;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (Strings{"binary", "compressed", "text"})) << "no half-written file stays behind";
}

TEST(Failures, SavingThroughALinkReplacesWhatItPointsTo) {
  TempDir dir;
  Strings value{"a"};
  serializeSaveLoad((dir / "real").string(), value, true, false, false);
  std::filesystem::create_symlink(dir / "real", dir / "link");
  value = {"b"};
  serializeSaveLoad((dir / "link").string(), value, true, false, false);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  Strings loaded;
  serializeSaveLoad((dir / "real").string(), loaded, false, false, false);
  EXPECT_EQ(loaded, Strings{"b"});
}

TEST(Failures, TextWithoutBinaryCannotBeCompressed) {
  TempDir dir;
  const auto path = dir / "x";
  Strings value{"a"};
  serializeSaveLoad(path.string(), value, true, false, true);
  EXPECT_FALSE(std::filesystem::exists(path));

  serializeSaveLoad(path.string(), value, true, false, false);
  Strings loaded{"untouched"};
  serializeSaveLoad(path.string(), loaded, false, false, true);
  EXPECT_EQ(loaded, Strings{"untouched"});
}

TEST(Failures, DamagedFilesThrowTheArchiveException) {
  TempDir dir;
  const std::pair<const char *, std::string> cases[] = {
      {"empty", ""},
      {"foreign", "[settings]\npictures=/home\n"},
      {"cut short", "22 serialization::archive 13 0 0 2 0 7 C:\\Pi"},
      {"from the future", "22 serialization::archive 999 0 0 0 0"},
  };
  for (const auto &[name, content] : cases) {
    SCOPED_TRACE(name);
    writeFile(dir / "bad", content);
    Strings value;
    EXPECT_THROW(serializeSaveLoad((dir / "bad").string(), value, false, false, false),
                 boost::archive::archive_exception);
  }
  writeFile(dir / "bad", "BZh9 not really bzip2");
  Strings value;
  EXPECT_ANY_THROW(serializeSaveLoad((dir / "bad").string(), value, false, true, true));
}

TEST(LengthPrefixedStrings, RoundTripAndShortRecords) {
  TempDir dir;
  const auto path = dir / "records";
  {
    std::ofstream out(path, std::ios::binary);
    std::string first = kAwkward, empty;
    serStringW(serStringW(out, first), empty);
  }
  EXPECT_EQ(readFile(path).substr(0, 4), std::string("\x1f\0\0\0", 4)) << "little-endian 32-bit count";

  std::ifstream in(path, std::ios::binary);
  std::string s = "old";
  serStringR(in, s);
  EXPECT_EQ(s, kAwkward);
  serStringR(in, s);
  EXPECT_EQ(s, "");
  EXPECT_TRUE(in.good());
  serStringR(in, s);
  EXPECT_EQ(s, "") << "no count left to read";
  EXPECT_TRUE(in.fail());
}

TEST(LengthPrefixedStrings, CutRecordsArePaddedWithZeros) {
  std::stringstream in(std::string("\x05\0\0\0ab", 6));
  std::string s;
  serStrR(in, s);
  EXPECT_EQ(s, std::string("ab\0\0\0", 5));
  EXPECT_TRUE(in.eof());
}

TEST(LengthPrefixedStrings, NegativeCountIsABadAllocation) {
  std::stringstream in(std::string("\xff\xff\xff\xff", 4));
  std::string s;
  EXPECT_THROW(serStrR(in, s), std::bad_alloc);
}

} // namespace
