// End records and central headers with counts and offsets the archive cannot
// hold: refused when opening, or the entry refused when used, instead of
// walking billions of entries that are not there or reading bytes that are
// not the entry's.
#include "zip_records.h"
#include "zip_support.h"

#include "unzip/unzip.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace pixlib::testing {
namespace {

EntryRecord stored(const std::string &name, const std::string &content, std::uint64_t offset) {
  EntryRecord e;
  e.name = name;
  e.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(content.data()),
                                           static_cast<uInt>(content.size())));
  e.packed_size = e.size = content.size();
  e.local_offset = offset;
  return e;
}

// a.txt holding "abc": its local header with the data (38 bytes) at 0, then
// its central header (51 bytes) at 38.
std::string oneEntry() {
  const EntryRecord a = stored("a.txt", "abc", 0);
  return localHeader(a) + "abc" + centralHeader(a);
}
constexpr std::uint64_t kDirectoryAt = 38;
constexpr std::uint64_t kDirectorySize = 51;

std::string withEnd(const DirectoryEnd &end) { return oneEntry() + endRecord(end); }

std::string withZip64End(const DirectoryEnd &end) {
  const std::string body = oneEntry();
  return body + zip64EndRecord(end) + zip64Locator(body.size()) + endRecord(end);
}

// Opens `bytes` from memory and from a file; `check` gets each handle (or null).
template <class Check> void openBothWays(const std::string &bytes, Check check) {
  HZIP fromMemory = OpenZip(bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr);
  check(fromMemory, "memory");
  TempFolder folder;
  writeFile(folder / "archive.zip", bytes);
  HZIP fromFile = OpenZip((folder / "archive.zip").c_str(), nullptr);
  check(fromFile, "file");
  for (HZIP hz : {fromMemory, fromFile})
    if (hz != nullptr)
      CloseZipU(hz);
}

TEST(UnzipDirectoryBounds, WellFormedEndRecordsOpen) {
  for (const std::string &bytes : {withEnd({1, kDirectorySize, kDirectoryAt}),
                                   withZip64End({1, kDirectorySize, kDirectoryAt})}) {
    openBothWays(bytes, [](HZIP hz, const char *source) {
      ASSERT_NE(hz, nullptr) << source;
      ZIPENTRY ze;
      EXPECT_EQ(GetZipItem(hz, -1, &ze), ZipOk);
      EXPECT_EQ(ze.index, 1);
      ZRESULT result = ZipFlate;
      EXPECT_EQ(unzipToString(hz, 0, 16, &result), "abc") << source;
      EXPECT_EQ(result, ZipOk) << source;
    });
  }
}

struct HostileEnd {
  const char *what;
  std::string (*bytes)();
};

const HostileEnd kHostileEnds[] = {
    {"2^31-1 entries claimed by a 153-byte archive",
     [] {
       // A lone central header, then zip64 end records claiming the count.
       EntryRecord nine = stored("nine.char", "", 0);
       const std::string directory = centralHeader(nine);
       const DirectoryEnd end{0x7fffffff, directory.size(), 0};
       return directory + zip64EndRecord(end) + zip64Locator(directory.size()) + endRecord(end);
     }},
    {"directory offset past the end", [] { return withEnd({1, kDirectorySize, 10000}); }},
    {"directory size past the end", [] { return withEnd({1, 10000, kDirectoryAt}); }},
    {"directory running into the end record", [] { return withEnd({1, kDirectorySize + 1, kDirectoryAt}); }},
    {"more entries than the directory's size holds", [] { return withEnd({1000, kDirectorySize, kDirectoryAt}); }},
    {"zip64: more entries than the directory's size holds",
     [] { return withZip64End({1000, kDirectorySize, kDirectoryAt}); }},
    {"zip64: huge count, size and offset", [] { return withZip64End({1ull << 62, 1ull << 62, 1ull << 62}); }},
    {"zip64: offset and size that wrap around 2^64",
     [] { return withZip64End({1, kDirectorySize + 1, ~std::uint64_t{0}}); }},
    {"zip64 record overlapping its locator",
     [] {
       const std::string body = oneEntry() + "PK\x06\x06" + std::string(6, '\0');
       return body + zip64Locator(body.size() - 10) + endRecord({~0ull, ~0ull, ~0ull});
     }},
    {"zip64 locator pointing past the end",
     [] { return oneEntry() + zip64Locator(1ull << 40) + endRecord({~0ull, ~0ull, ~0ull}); }},
};

TEST(UnzipDirectoryBounds, EndRecordsClaimingMoreThanTheArchiveHoldsAreCorrupt) {
  for (const HostileEnd &c : kHostileEnds) {
    openBothWays(c.bytes(), [&](HZIP hz, const char *source) {
      EXPECT_EQ(hz, nullptr) << c.what << " from " << source;
      EXPECT_EQ(lasterrorU, ZipCorrupt) << c.what << " from " << source;
    });
  }
}

// Archives of a.txt ("abc", entry 0, intact) and a second entry that points
// outside what the archive holds.
struct HostileEntry {
  const char *what;
  std::string (*bytes)();
};

const HostileEntry kHostileEntries[] = {
    {"local header past the end",
     [] {
       const EntryRecord a = stored("a.txt", "abc", 0);
       const EntryRecord b = stored("b.txt", "hello", 0x7ffffff0);
       const std::string data = localHeader(a) + "abc";
       const std::string directory = centralHeader(a) + centralHeader(b);
       return data + directory + endRecord({2, directory.size(), data.size()});
     }},
    {"local header offset wrapping around to bytes before the archive",
     [] {
       // The bytes before the archive hold a local header of their own; the
       // entry's offset plus their length wraps around to it.
       const EntryRecord ghost = stored("b.txt", "ghost", 0);
       const std::string before = localHeader(ghost) + "ghost";
       EntryRecord b = ghost;
       b.local_offset = 0 - static_cast<std::uint64_t>(before.size());
       const EntryRecord a = stored("a.txt", "abc", 0);
       const std::string data = localHeader(a) + "abc";
       const std::string directory = centralHeader(a) + centralHeader(b);
       return before + data + directory + endRecord({2, directory.size(), data.size()});
     }},
    {"data running into the central directory",
     [] {
       const EntryRecord a = stored("a.txt", "abc", 0);
       EntryRecord b = stored("b.txt", "hello", 38);
       b.packed_size = b.size = 105;
       const std::string data = localHeader(a) + "abc" + localHeader(b) + "hello";
       const std::string directory = centralHeader(a) + centralHeader(b);
       return data + directory + endRecord({2, directory.size(), data.size()});
     }},
    {"central header past the end of the directory",
     [] {
       // a.txt's comment reaches over the rest of the directory and the end
       // record to a central header in the end record's comment.
       EntryRecord a = stored("a.txt", "abc", 0);
       const std::string padding(2 * 46 - 51, 'p');
       a.comment_size = static_cast<std::uint16_t>(padding.size() + 22);
       const std::string data = localHeader(a) + "abc";
       const std::string directory = centralHeader(a) + padding;
       EntryRecord ghost = stored("g.txt", "abc", 0);
       return data + directory + endRecord({2, directory.size(), data.size()}, centralHeader(ghost));
     }},
};

TEST(UnzipDirectoryBounds, EntriesOutsideTheArchiveAreCorruptWhenUsed) {
  for (const HostileEntry &c : kHostileEntries) {
    SCOPED_TRACE(c.what);
    openBothWays(c.bytes(), [&](HZIP hz, const char *source) {
      ASSERT_NE(hz, nullptr) << source;
      ZIPENTRY ze;
      EXPECT_EQ(GetZipItem(hz, 0, &ze), ZipOk) << source;
      ZRESULT result = ZipFlate;
      EXPECT_EQ(unzipToString(hz, 0, 16, &result), "abc") << source;
      EXPECT_EQ(result, ZipOk) << source;

      EXPECT_EQ(GetZipItem(hz, 1, &ze), ZipCorrupt) << source;
      char piece[16];
      EXPECT_EQ(UnzipItem(hz, 1, piece, sizeof piece), ZipCorrupt) << source;
      TempFolder out;
      EXPECT_EQ(UnzipItem(hz, 1, (out / "b.txt").c_str()), ZipCorrupt) << source;
      EXPECT_TRUE(listTree(out.path()).empty()) << source;
    });
  }
}

} // namespace
} // namespace pixlib::testing
