// The reader object behind an HZIP handle.
#pragma once

#include "directory_bounds.h"
#include "unzip/unzip.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pixlib {

namespace detail {
class EntryReader;
struct CentralHeader;
struct LocalHeader;
} // namespace detail

class TUnzip {
public:
  explicit TUnzip(const char *password);
  ~TUnzip();
  TUnzip(const TUnzip &) = delete;
  TUnzip &operator=(const TUnzip &) = delete;

  /// Opens the archive (kinds as OpenZipInternal); ZipNotInited when one is
  /// already open, ZipCorrupt when its end records claim more than it holds.
  ZRESULT Open(const void *z, std::uint32_t len, std::uint32_t kind);
  ZRESULT Get(int index, ZIPENTRY *ze);
  ZRESULT Find(const char *name, bool ic, int *index, ZIPENTRY *ze);
  ZRESULT Unzip(int index, void *dst, std::uint32_t len, std::uint32_t kind);
  ZRESULT SetUnzipBaseDir(const char *dir);
  ZRESULT Close();

  void *archive = nullptr;  ///< minizip's unzFile
  int open_item = -1;       ///< entry open for reading in pieces, -1 for none
  ZIPENTRY cached_entry{};  ///< the record last produced
  int cached_index = -1;    ///< its index, -1 for none
  std::optional<std::string> password;
  std::unique_ptr<char[]> buffer;  ///< transfer buffer, made on first extraction to a file
  std::string base_dir;            ///< ends in a separator, or empty for the current directory

private:
  int entryCount() const;
  void closeOpenItem();
  ZRESULT goTo(int index);
  /// Whether minizip's current central header starts within the directory.
  bool currentInDirectory() const;
  ZRESULT readCurrentCentral(detail::CentralHeader *central);
  /// The local header of `central`'s entry, checked to lie with all its data
  /// between the start of the archive and the central directory.
  ZRESULT readCurrentLocal(const detail::CentralHeader &central, detail::LocalHeader *local);
  ZRESULT readRecord(int index, ZIPENTRY *ze);
  ZRESULT entryAt(int index, ZIPENTRY *ze);
  ZRESULT openCurrentForReading();
  /// Reads the open entry's data, keeping its checksum.
  std::int64_t readCurrent(void *buf, std::uint64_t len);
  /// Whether the data read so far matches the entry's checksum.
  bool crcMatches() const { return crc_ == expectedCrc_; }
  bool currentAtEnd();
  void closeCurrent();
  ZRESULT unzipToMemory(int index, void *buf, std::uint32_t len);
  ZRESULT unzipToFile(int index, void *dst, std::uint32_t kind);
  ZRESULT copyCurrentTo(int fd, const ZIPENTRY &ze);
  /// The copy loop of copyCurrentTo, on an entry already open; closes it.
  ZRESULT copyOpenEntryTo(int fd, const ZIPENTRY &ze);

  LUFILE *source_ = nullptr;  ///< what minizip reads `archive` from; it closes it
  detail::DirectoryBounds directory_;
  /// The reader of the entry open for reading.
  std::unique_ptr<detail::EntryReader> reader_;
  /// The checksum the open entry's record gives, and that of its data so far.
  std::uint32_t expectedCrc_ = 0;
  std::uint32_t crc_ = 0;
};

/// The record an HZIP points to.
struct HZipData {
  std::int32_t kind;  ///< 1 for a reader; anything else gives ZipMixedMode
  TUnzip *unzip;      ///< owned
};

namespace detail {
/// Length limit of names, the base folder and targets, with the NUL.
inline constexpr std::size_t kMaxPath = 260;
} // namespace detail

} // namespace pixlib
