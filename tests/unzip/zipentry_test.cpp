// Entry records: cleaned names, attributes and times.
#include "zip_support.h"

#include "unzip/zipentry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pixlib::testing {
namespace {

using detail::cleanEntryName;
using detail::hasParentStep;

// Each pair is a stored name and its cleaned form. Drive letters, UNC and root prefixes are
// dropped. Either slash counts as a separator, and a ".." removes the step before it. A ".." with
// nothing left to remove stays, so "a/../../evil" gives "../evil". An empty name stays empty.
TEST(UnzipEntryNames, CleaningDropsDrivesRootsAndParentSteps) {
  const std::pair<const char *, const char *> cases[] = {
      {"C:\\a\\..\\b.txt", "b.txt"},
      {"\\\\server\\share\\f", "server\\share\\f"},
      {"D:/dir/f", "dir/f"},
      {"a/../b", "b"},
      {"/x/y/z", "x/y/z"},
      {"C:\\x", "x"},
      {"/etc/x", "etc/x"},
      {"a/b\\..\\c/../d", "d"},
      {"x/..\\y", "y"},
      {"C:D:/e", "e"},
      {"a/../../evil", "../evil"},
      {"../evil", "../evil"},
      {"plain.txt", "plain.txt"},
      {"", ""},
  };
  for (const auto &[stored, cleaned] : cases)
    EXPECT_EQ(cleanEntryName(stored), cleaned) << stored;
}

// Only a whole ".." step counts, whether it is between separators, at either end or the whole
// name; "...", "a..b" and "..c" do not.
TEST(UnzipEntryNames, ParentStepsAreFoundAtAnyLevel) {
  const std::pair<const char *, bool> cases[] = {
      {"../evil", true}, {"..\\evil", true}, {"a/..", true},     {"..", true},
      {"a/b/../c", true}, {"...", false},    {"a..b/c", false}, {"a/.b/..c", false},
      {"", false},
  };
  for (const auto &[name, expected] : cases)
    EXPECT_EQ(hasParentStep(name), expected) << name;
}

// For hosts 0, 7, 11 and 14 the low attribute bits pass through, and bits such as 0x80 and 0x100
// are dropped. For hosts 3 and 19 the Unix mode sits in the upper 16 bits. A regular file or link
// gives 0x20, a directory gives 0x30, and a mode with no owner write adds 0x01: 0100444 gives
// 0x21.
TEST(UnzipEntryRecords, AttributesFromDosAndUnixHosts) {
  struct Case {
    unsigned host;
    std::uint32_t external;
    std::uint32_t expected;
  } cases[] = {
      {0, 0x21, 0x21},           {0, 0x10, 0x10},        {11, 0x27 | 0x80 | 0x100, 0x27},
      {14, 0x02, 0x02},          {7, 0x01, 0x01},        {3, 0100644u << 16, 0x20},
      {3, 0100444u << 16, 0x21}, {3, 040755u << 16, 0x30}, {3, 0120777u << 16, 0x20},
      {19, 040555u << 16, 0x31},
  };
  for (const Case &c : cases)
    EXPECT_EQ(detail::entryAttributes(c.host, c.external), c.expected) << c.host << " " << std::oct << c.external;
}

TEST(UnzipEntryRecords, UnixAndDosTimesBecomeFileTimes) {
  // 116444736000000000 is the FILETIME of the Unix epoch, and each second adds 10,000,000 in
  // either direction.
  EXPECT_EQ(timet2filetime(0), 116444736000000000u);
  EXPECT_EQ(timet2filetime(1), 116444736010000000u);
  EXPECT_EQ(timet2filetime(-1), 116444735990000000u);
  // 2020-05-17 13:45:30 as a DOS date and time.
  const unsigned short date = (40 << 9) | (5 << 5) | 17;
  const unsigned short time = (13 << 11) | (45 << 5) | 15;
  EXPECT_EQ(dosdatetime2filetime(date, time), timet2filetime(1589723130));
  // POSIX "PXT-3" is three hours east of UTC, so the local 13:45:30 is 10:45:30 UTC, hence the 3 *
  // 3600 taken off.
  EnvGuard zone("TZ", "PXT-3");
  EXPECT_EQ(detail::dosLocalToFileTime(date, time), timet2filetime(1589723130 - 3 * 3600));
  // Month 0, day 0, 24 o'clock, 30 February: no such time.
  for (auto [d, t] : {std::pair{0, 0}, std::pair{(40 << 9) | (1 << 5), 0}, std::pair{int(date), 24 << 11},
                      std::pair{(40 << 9) | (2 << 5) | 30, 0}}) {
    // Both conversions give 0 for an impossible date or time instead of rolling it over.
    EXPECT_EQ(dosdatetime2filetime(d, t), 0u);
    EXPECT_EQ(detail::dosLocalToFileTime(d, t), 0u);
  }
}

std::vector<unsigned char> operator+(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
  std::vector<unsigned char> joined(a.size() + b.size());
  std::copy(a.begin(), a.end(), joined.begin());
  std::copy(b.begin(), b.end(), joined.begin() + static_cast<std::ptrdiff_t>(a.size()));
  return joined;
}

// An extra-field block is a little-endian 16-bit id, a little-endian 16-bit size, then the data;
// `declared` puts a size in the header that the data does not match.
std::vector<unsigned char> block(std::uint16_t id, std::vector<unsigned char> data, int declared = -1) {
  const std::uint16_t size = declared < 0 ? static_cast<std::uint16_t>(data.size()) : declared;
  const std::vector<unsigned char> header = {static_cast<unsigned char>(id & 0xff), static_cast<unsigned char>(id >> 8),
                                             static_cast<unsigned char>(size & 0xff),
                                             static_cast<unsigned char>(size >> 8)};
  return header + data;
}

// Two's complement in little-endian order, so -3 becomes fd ff ff ff.
std::vector<unsigned char> le32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u >> 16),
          static_cast<unsigned char>(u >> 24)};
}


// Block 0x5455 starts with a flag byte where 1 is modification, 2 access and 4 creation, followed
// by one 32-bit time for each set flag in that order. With flag 6 the two times go to access and
// creation. A declared size of 7 holds the flag and only one whole time, so only 11 is read.
// Blocks whose size runs past the field, and a header with no data, are left unread.
TEST(UnzipEntryRecords, ExtendedTimestampReplacesTheTimesItHolds) {
  // Marks the times a block must leave alone, so each case can tell which of the three were
  // replaced.
  constexpr FILETIME kDos = 42;
  struct Case {
    const char *what;
    std::vector<unsigned char> extra;
    FILETIME modify, access, create;
  } cases[] = {
      {"modification only", block(0x5455, std::vector<unsigned char>{1} + le32(1000)), timet2filetime(1000), kDos,
       kDos},
      {"all three", block(0x5455, std::vector<unsigned char>{7} + le32(1) + le32(2) + le32(-3)), timet2filetime(1),
       timet2filetime(2), timet2filetime(-3)},
      {"access and creation", block(0x5455, std::vector<unsigned char>{6} + le32(5) + le32(6)), kDos,
       timet2filetime(5), timet2filetime(6)},
      {"after a 300-byte block",
       block(0xcafe, std::vector<unsigned char>(300, 0x55)) + block(0x5455, std::vector<unsigned char>{1} + le32(9)),
       timet2filetime(9), kDos, kDos},
      {"only the first one counts",
       block(0x5455, std::vector<unsigned char>{1} + le32(7)) + block(0x5455, std::vector<unsigned char>{1} + le32(8)),
       timet2filetime(7), kDos, kDos},
      {"times cut short by the block size", block(0x5455, std::vector<unsigned char>{3} + le32(11) + le32(12), 7),
       timet2filetime(11), kDos, kDos},
      {"block longer than the field", block(0x5455, std::vector<unsigned char>{1, 1, 0}, 40), kDos, kDos, kDos},
      {"empty block", block(0x5455, {}) + std::vector<unsigned char>{1, 2, 3, 4, 5}, kDos, kDos, kDos},
      {"fewer than 5 bytes", std::vector<unsigned char>{0x55, 0x54, 1, 0}, kDos, kDos, kDos},
  };
  for (const Case &c : cases) {
    ZIPENTRY ze{};
    ze.modify_time = ze.access_time = ze.create_time = kDos;
    // An exact-size copy, so a read past the field is caught by the sanitizer.
    std::unique_ptr<unsigned char[]> field(new unsigned char[c.extra.size()]);
    std::memcpy(field.get(), c.extra.data(), c.extra.size());
    detail::applyExtendedTimestamp(field.get(), c.extra.size(), &ze);
    EXPECT_EQ(ze.modify_time, c.modify) << c.what;
    EXPECT_EQ(ze.access_time, c.access) << c.what;
    EXPECT_EQ(ze.create_time, c.create) << c.what;
  }
}

} // namespace
} // namespace pixlib::testing
