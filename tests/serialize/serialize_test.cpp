/*
 * Checks serializeSaveLoad, whose third argument chooses saving (true) or loading (false) and
 * whose last two choose binary and bzip2 compression. Typed round trips run each type in
 * StoredTypes through the text, binary and compressed forms, loading over a different value so
 * that any leftovers would show. Other tests fix the exact text layout and what happens with
 * missing folders, full disks, links and the refused text-plus-compressed combination. They also
 * check that damaged files and impossible counts throw boost's archive_exception. The last tests
 * cover the length-prefixed string helpers serStringW, serStringR and serStrR on plain streams.
 */
#include "serialize/serialize.h"

#include "test_support.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/basic_archive.hpp>
#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/filter/bzip2.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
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

// Holds a space, a line feed, a CR LF pair, an embedded zero byte, a tab and a trailing space, so
// every form must keep characters that a text reader could split on or drop; it is 31 bytes long.
const std::string kAwkward = std::string("blank and\nline end\r\n") + '\0' + "zero\tbyte ";

// A value of each stored type that is not the type's default.
template <class T> T sample();
template <> std::string sample() { return kAwkward; }
template <> Strings sample() { return {"C:\\Pics\\", "", kAwkward, " "}; }
// The two ends of a 32-bit int; the minimum is written as -2147483647 - 1 because 2147483648 alone
// does not fit an int.
template <> std::vector<int> sample() { return {0, -1, 2147483647, -2147483647 - 1}; }
template <> std::vector<short> sample() { return {-32768, 0, 32767}; }
// 0.1f has no exact decimal form, so the text form must write enough digits for the load to give
// back the same float.
template <> std::vector<float> sample() { return {0.1f, -2.5e30f, 3.0f}; }
// std::vector<bool> is the packed specialisation, stored differently from other vectors.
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
// Includes a zero char and '\xff', a char whose value is negative where char is signed.
template <> std::unordered_map<std::string, char> sample() { return {{"a", 'a'}, {"zero", '\0'}, {"\n", '\xff'}}; }

// Something else of the same type, to load over.
template <class T> T other() { return T{}; }
// Each replacement value is larger than its sample, so a load that kept old characters, elements
// or keys would fail the comparison.
template <> std::string other() { return "old content that is longer than the new"; }
template <> Strings other() { return {"1", "2", "3", "4", "5", "6"}; }
template <> std::vector<bool> other() { return std::vector<bool>(70, true); }
template <> std::unordered_map<std::string, char> other() { return {{"stale", 's'}}; }

struct Form {
  const char *name;
  bool binary, compressed;
};
// Compressed always goes with binary, because text with compression is refused (see
// TextWithoutBinaryCannotBeCompressed).
constexpr Form kForms[] = {{"text", false, false}, {"binary", true, false}, {"compressed", true, true}};

template <class T> class RoundTrip : public ::testing::Test {};
using StoredTypes =
    ::testing::Types<std::string, Strings, std::vector<int>, std::vector<short>, std::vector<float>, std::vector<bool>,
                     std::vector<std::vector<int>>, std::vector<std::vector<bool>>,
                     std::vector<std::vector<std::vector<int>>>,
                     std::vector<std::vector<std::vector<std::vector<bool>>>>,
                     std::unordered_map<std::string, std::string>, std::unordered_map<std::string, char>>;
TYPED_TEST_SUITE(RoundTrip, StoredTypes);

// For each form, the sample is saved and then loaded over other<T>(); then an empty value is saved
// over the same file and loaded over the sample. Both loads must give back exactly what was saved.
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

// The archive version that the linked Boost writes into headers, so the expected text follows the
// installed library.
std::string archiveVersion() { return std::to_string(boost::archive::BOOST_ARCHIVE_VERSION()); }

TEST(TextForm, IsOneLineWithoutALineEnd) {
  TempDir dir;
  const auto path = dir / "pixamp.ini";
  Strings folders{"C:\\Pics", "D:\\Music"};
  serializeSaveLoad(path.string(), folders, true, false, false);
  // 22 is the length of "serialization::archive". Then come the version, two zeros, the count 2
  // and another zero, and each string as its length and characters: 7 for C:\Pics and 8 for
  // D:\Music. Nothing follows the last character.
  EXPECT_EQ(readFile(path), "22 serialization::archive " + archiveVersion() + " 0 0 2 0 7 C:\\Pics 8 D:\\Music");

  Strings none;
  serializeSaveLoad(path.string(), none, true, false, false);
  // With no elements the count is 0 and no strings follow.
  EXPECT_EQ(readFile(path), "22 serialization::archive " + archiveVersion() + " 0 0 0 0");
}

TEST(TextForm, LoadsFilesWrittenByOlderLibraries) {
  TempDir dir;
  const auto path = dir / "pixamp.ini";
  // Version 13 is written by hand, so this file does not depend on the installed library's
  // version.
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
  // "BZh" opens every bzip2 stream, and the digit after it is the block size in units of 100 kB.
  EXPECT_EQ(readFile(path).substr(0, 4), "BZh9");
}

TEST(Failures, UnopenableFilesAreSkippedSilently) {
  TempDir dir;
  for (const Form &form : kForms) {
    SCOPED_TRACE(form.name);
    Strings value{"kept"};
    // A load from a missing file neither throws nor touches the value.
    EXPECT_NO_THROW(serializeSaveLoad((dir / "missing").string(), value, false, form.binary, form.compressed));
    EXPECT_EQ(value, Strings{"kept"});
    // A save into a folder that does not exist must not create that folder.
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
    // 2000 strings of 100 letters make 200000 bytes, far above the 8192-byte limit; the fixed seed
    // 7 gives the same letters on every run.
    Strings big(2000, std::string(100, ' '));
    for (auto &s : big)
      for (char &c : s)
        c = static_cast<char>('a' + letters() % 26);
    // The previous SIGXFSZ action is kept so that it can be put back after the save.
    struct sigaction ignore {}, oldAction {};
    ignore.sa_handler = SIG_IGN; // a write past the limit then fails instead of ending the process
    ::sigaction(SIGXFSZ, &ignore, &oldAction);
    // Only the soft limit is lowered, with the hard limit left infinite, so the process can raise
    // the soft limit again without privileges.
    rlimit limit{8192, RLIM_INFINITY}, unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_THROW(serializeSaveLoad(file.string(), big, true, form.binary, form.compressed),
                 boost::archive::archive_exception);
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    ::sigaction(SIGXFSZ, &oldAction, nullptr);

    EXPECT_EQ(readFile(file), before);
  }
  // Only the three saved files may remain, so anything the failed saves wrote on the way must have
  // been removed.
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
  // The link must still be a link afterwards, not a regular file put in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  Strings loaded;
  serializeSaveLoad((dir / "real").string(), loaded, false, false, false);
  EXPECT_EQ(loaded, Strings{"b"});
}

TEST(Failures, TextWithoutBinaryCannotBeCompressed) {
  TempDir dir;
  const auto path = dir / "x";
  Strings value{"a"};
  // Asking for compression without binary writes no file at all.
  serializeSaveLoad(path.string(), value, true, false, true);
  EXPECT_FALSE(std::filesystem::exists(path));

  serializeSaveLoad(path.string(), value, true, false, false);
  Strings loaded{"untouched"};
  // Loading with the same combination leaves the value unchanged, even though a valid text file
  // exists at the path.
  serializeSaveLoad(path.string(), loaded, false, false, true);
  EXPECT_EQ(loaded, Strings{"untouched"});
}

TEST(Failures, DamagedFilesThrowTheArchiveException) {
  TempDir dir;
  // An empty file, a file in another format, text that stops inside "C:\Pics" after 4 of its 7
  // characters, and a version above any the library writes.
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
  // The file starts with the bzip2 signature, but the rest is not bzip2. Any exception is
  // accepted, since the decompressor's own error need not be an archive_exception.
  writeFile(dir / "bad", "BZh9 not really bzip2");
  Strings value;
  EXPECT_ANY_THROW(serializeSaveLoad((dir / "bad").string(), value, false, true, true));
}

// What a binary file holds once compressed, as the compressed form stores it.
std::string bzip2(const std::string &bytes) {
  std::string packed;
  boost::iostreams::filtering_ostream out;
  out.push(boost::iostreams::bzip2_compressor());
  out.push(boost::iostreams::back_inserter(packed));
  out << bytes;
  // reset closes the chain, so the compressor writes its end of stream into packed before it is
  // returned.
  out.reset();
  return packed;
}

// `value` saved in binary with the first `from` in its bytes made `to`.
template <class T> std::string damagedBinary(T value, const std::string &from, const std::string &to) {
  TempDir dir;
  serializeSaveLoad((dir / "x").string(), value, true, true, false);
  std::string bytes = readFile(dir / "x");
  // Only the first match of from is replaced.
  const auto at = bytes.find(from);
  EXPECT_NE(at, std::string::npos);
  return bytes.replace(at, from.size(), to);
}

std::string littleEndian64(std::uint64_t v) {
  std::string bytes;
  // Byte i holds bits 8i to 8i+7: 3 becomes 03 followed by seven zero bytes, and 1<<60 becomes
  // seven zero bytes followed by 0x10.
  for (int i = 0; i < 8; ++i)
    bytes += static_cast<char>(v >> (8 * i));
  return bytes;
}

// A count or length the rest of the file cannot hold is damage, found before
// anything is allocated for it: the sizes here would fail to allocate with
// std::bad_alloc or std::length_error, so any exception but the archive's
// shows an allocation tried first.
template <class T> void expectRefused(const std::string &name, const std::string &content, bool binary, bool compressed) {
  SCOPED_TRACE(name);
  TempDir dir;
  writeFile(dir / "bad", content);
  // Loaded into a default value, so only the exception type decides the outcome.
  T value{};
  EXPECT_THROW(serializeSaveLoad((dir / "bad").string(), value, false, binary, compressed),
               boost::archive::archive_exception);
}

TEST(Failures, CountsTheFileCannotHoldAreRefusedBeforeAllocating) {
  const std::string header = "22 serialization::archive " + archiveVersion() + " ";
  // A list count of 4e18 in front of a single string.
  expectRefused<Strings>("text list count", header + "0 0 4000000000000000000 0 7 C:\\Pics", false, false);
  expectRefused<Strings>("text string length", header + "0 0 1 0 4000000000000000000 C:\\Pics", false, false);
  expectRefused<std::string>("text top-level string", header + "4000000000000000000 abc", false, false);
  // The inner vector claims 4611686018427387904 ints, which is 2^62.
  expectRefused<std::vector<std::vector<int>>>("text inner count", header + "0 0 1 0 4611686018427387904 0 1",
                                               false, false);
  expectRefused<std::unordered_map<std::string, std::string>>(
      "text map count", header + "0 0 4000000000000000000 1 0 0 0 1 a 1 b", false, false);

  // In each file the first 8-byte count of 3 becomes 2^60: the element count of {7, 8, 9}, the
  // length of "abc", and the length of "abc" inside a list.
  const std::string three = littleEndian64(3), huge = littleEndian64(std::uint64_t(1) << 60);
  const std::string binaryCount = damagedBinary(std::vector<int>{7, 8, 9}, three, huge);
  const std::string binaryLength = damagedBinary(std::string("abc"), three, huge);
  const std::string binaryListLength = damagedBinary(Strings{"abc"}, three, huge);
  // Each damaged file is tried raw and through bzip2, so the checks must also hold after
  // decompression.
  for (bool compressed : {false, true}) {
    auto form = [compressed](const std::string &bytes) { return compressed ? bzip2(bytes) : bytes; };
    expectRefused<std::vector<int>>("binary count", form(binaryCount), true, compressed);
    expectRefused<std::string>("binary string length", form(binaryLength), true, compressed);
    expectRefused<Strings>("binary list string length", form(binaryListLength), true, compressed);
  }
}

TEST(Failures, TextCutInsideItsLastStringIsDamage) {
  const std::string header = "22 serialization::archive " + archiveVersion() + " ";
  // The last string claims 8 characters, but only the 5 of "D:\Mu" remain.
  expectRefused<Strings>("list", header + "0 0 2 0 7 C:\\Pics 8 D:\\Mu", false, false);
  // A length of 5 with only the 3 characters "abc" after it.
  expectRefused<std::string>("string", header + "5 abc", false, false);
}

// One byte per element, and only 0 or 1 make a bool.
TEST(Failures, BinaryTruthValuesOtherThanZeroOrOneAreDamage) {
  // The middle byte 0 becomes 2, while the 1s around it stay valid.
  const std::string bytes = damagedBinary(std::vector<bool>{true, false, true}, std::string("\1\0\1", 3),
                                          std::string("\1\2\1", 3));
  expectRefused<std::vector<bool>>("plain", bytes, true, false);
  expectRefused<std::vector<bool>>("compressed", bzip2(bytes), true, true);
}

// A map's stored bucket count is only a hint: one far larger than the file
// does not make a good file damaged.
TEST(RoundTrip, MapsWithManyEmptyBucketsStillLoad) {
  TempDir dir;
  for (const Form &form : kForms) {
    SCOPED_TRACE(form.name);
    std::unordered_map<std::string, std::string> value;
    // 65536 buckets hold a single element, so the stored bucket count far exceeds what the file
    // holds.
    value.rehash(1 << 16);
    value["a"] = "b";
    serializeSaveLoad((dir / form.name).string(), value, true, form.binary, form.compressed);
    std::unordered_map<std::string, std::string> loaded;
    serializeSaveLoad((dir / form.name).string(), loaded, false, form.binary, form.compressed);
    EXPECT_EQ(loaded, value);
  }
}

TEST(LengthPrefixedStrings, RoundTripAndShortRecords) {
  TempDir dir;
  const auto path = dir / "records";
  {
    // The inner scope closes the stream, so its bytes are flushed before readFile reads them.
    std::ofstream out(path, std::ios::binary);
    std::string first = kAwkward, empty;
    // serStringW returns the stream, so the two writes chain: kAwkward and then an empty string.
    serStringW(serStringW(out, first), empty);
  }
  // 31 is kAwkward's length, 0x1f, stored least significant byte first.
  EXPECT_EQ(readFile(path).substr(0, 4), std::string("\x1f\0\0\0", 4)) << "little-endian 32-bit count";

  std::ifstream in(path, std::ios::binary);
  std::string s = "old";
  // The read replaces all of "old" rather than appending to it.
  serStringR(in, s);
  EXPECT_EQ(s, kAwkward);
  serStringR(in, s);
  EXPECT_EQ(s, "");
  // An empty record still leaves the stream good.
  EXPECT_TRUE(in.good());
  serStringR(in, s);
  EXPECT_EQ(s, "") << "no count left to read";
  EXPECT_TRUE(in.fail());
}

TEST(LengthPrefixedStrings, CutRecordsArePaddedWithZeros) {
  // The count says 5 bytes but only "ab" follows, so the result is padded with three zero bytes
  // and eof is set.
  std::stringstream in(std::string("\x05\0\0\0ab", 6));
  std::string s;
  serStrR(in, s);
  EXPECT_EQ(s, std::string("ab\0\0\0", 5));
  EXPECT_TRUE(in.eof());
}

TEST(LengthPrefixedStrings, NegativeCountIsABadAllocation) {
  // Four 0xff bytes give a count of -1 when read as signed, and the read ends in std::bad_alloc.
  std::stringstream in(std::string("\xff\xff\xff\xff", 4));
  std::string s;
  EXPECT_THROW(serStrR(in, s), std::bad_alloc);
}

} // namespace
