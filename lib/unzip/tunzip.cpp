/*
 * Reads a zip archive's catalogue through minizip, checking every position against the
 * central-directory bounds found when opening. Open turns the caller's source into an LUFILE and
 * reads the directory bounds itself. It then hands that LUFILE to minizip through hook functions
 * and requires minizip to count the same number of entries. Entry lookups move minizip's current
 * entry with goTo, read the central and local headers directly from source_ with directory_.shift
 * added, and reject any header or data outside those bounds. The last record produced is cached by
 * index, and each lookup first abandons a half-read entry.
 */
#include "tunzip.h"

#include "entry_headers.h"
#include "entry_reader.h"
#include "lufile.h"
#include "unzip_platform.h"

#include <minizip/unzip.h>

#include <cstring>
#include <limits>

namespace pixlib {

namespace {

// minizip reads the archive through these hooks; the "file name" it is
// given is the byte source itself, which it closes with the archive.
voidpf ZCALLBACK openSource(voidpf, const void *source, int) { return const_cast<void *>(source); }

uLong ZCALLBACK readSource(voidpf, voidpf source, void *buf, uLong size) {
  return static_cast<uLong>(lufread(buf, 1, size, static_cast<LUFILE *>(source)));
}

// The archive is only read, so any write minizip attempts reports zero bytes written.
uLong ZCALLBACK writeSource(voidpf, voidpf, const void *, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellSource(voidpf, voidpf source) {
  return static_cast<ZPOS64_T>(luftell(static_cast<LUFILE *>(source)));
}

long ZCALLBACK seekSource(voidpf, voidpf source, ZPOS64_T offset, int origin) {
  // A damaged archive can ask for any position; beyond what a signed 64-bit
  // position holds the seek fails.
  if (offset > static_cast<ZPOS64_T>(std::numeric_limits<std::int64_t>::max()))
    return -1;
  return lufseek(static_cast<LUFILE *>(source), static_cast<std::int64_t>(offset), origin);
}

int ZCALLBACK closeSource(voidpf, voidpf source) { return lufclose(static_cast<LUFILE *>(source)); }

int ZCALLBACK errorSource(voidpf, voidpf source) { return luferror(static_cast<LUFILE *>(source)); }

// Each hook except open casts minizip's stream back to the LUFILE that openSource returned; the
// 64-bit tell and seek slots let positions beyond 4 GiB pass through.
zlib_filefunc64_def sourceHooks() {
  zlib_filefunc64_def hooks{};
  hooks.zopen64_file = openSource;
  hooks.zread_file = readSource;
  hooks.zwrite_file = writeSource;
  hooks.ztell64_file = tellSource;
  hooks.zseek64_file = seekSource;
  hooks.zclose_file = closeSource;
  hooks.zerror_file = errorSource;
  return hooks;
}

bool endsWithSeparator(const std::string &dir) {
  return !dir.empty() && (dir.back() == '/' || dir.back() == '\\');
}

// Appends '/' only when neither separator already ends the string: "out" becomes "out/" and
// "out\\" stays as it is, but "" would become "/", which is why callers deal with empty input
// first.
std::string withSeparator(std::string dir) {
  if (!endsWithSeparator(dir))
    dir += '/';
  return dir;
}

} // namespace

TUnzip::TUnzip(const char *password) {
  if (password != nullptr)
    this->password = password;
}

TUnzip::~TUnzip() { Close(); }

// The steps run in a fixed order: refuse a second open, fix the base folder, check a descriptor's
// position, open the LUFILE, read the directory bounds, and only then let minizip open it.
ZRESULT TUnzip::Open(const void *z, std::uint32_t len, std::uint32_t kind) {
  if (archive != nullptr || open_item != -1)
    return ZipNotInited;
  // A current directory too long to be a base folder leaves it empty:
  // relative targets then resolve against the current directory.
  const std::string current = detail::currentDirectory();
  base_dir = current.empty() ? current : withSeparator(current);
  if (base_dir.size() >= detail::kMaxPath)
    base_dir.clear();
  std::uint64_t position = 0;
  // For a descriptor, z points to an int; the position is not kept, the call only proves one can
  // be read, so a pipe fails early with ZipSeek.
  if (kind == ZipSourceHandle && z != nullptr && !detail::fileTell(*static_cast<const int *>(z), &position))
    return ZipSeek;
  ZRESULT err = ZipOk;
  LUFILE *source = lufopen(z, len, kind, &err);
  // On failure lufopen has put its own code in err, which is passed back unchanged.
  if (source == nullptr)
    return err;
  const ZRESULT bounds = detail::readDirectoryBounds(source, &directory_);
  if (bounds != ZipOk) {
    // minizip does not hold the source yet, so it is closed here.
    lufclose(source);
    return bounds;
  }
  zlib_filefunc64_def hooks = sourceHooks();
  archive = unzOpen2_64(source, &hooks);
  if (archive == nullptr)
    return ZipNoFile;
  // Stored only after minizip accepted it; from here unzClose closes it, so Close never closes
  // source_ itself.
  source_ = source;
  // minizip found the end records on its own; the count it walks must be the
  // one checked above.
  unz_global_info64 info;
  if (unzGetGlobalInfo64(archive, &info) != UNZ_OK || info.number_entry != directory_.entries) {
    Close();
    return ZipCorrupt;
  }
  return ZipOk;
}

int TUnzip::entryCount() const {
  // Clamps the 64-bit count for the int-indexed API: a count of 3,000,000,000 reports
  // 2,147,483,647, and entries beyond that cannot be reached by index.
  const std::uint64_t most = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  return static_cast<int>(directory_.entries < most ? directory_.entries : most);
}

void TUnzip::closeOpenItem() {
  if (open_item != -1)
    closeCurrent();
  open_item = -1;
}

// Walks forward from the current entry when it is at or before index, otherwise from the first: at
// entry 3, asking for 5 takes two steps, while asking for 2 restarts and takes two.
ZRESULT TUnzip::goTo(int index) {
  unz64_file_pos pos;
  ZPOS64_T current = 0;
  if (unzGetFilePos64(archive, &pos) == UNZ_OK && pos.num_of_file <= static_cast<ZPOS64_T>(index)) {
    current = pos.num_of_file;
  } else if (unzGoToFirstFile(archive) != UNZ_OK) {
    return ZipCorrupt;
  }
  // Walking stops at the end of the directory, whatever the count says.
  if (!currentInDirectory())
    return ZipCorrupt;
  for (; current < static_cast<ZPOS64_T>(index); ++current)
    if (unzGoToNextFile(archive) != UNZ_OK || !currentInDirectory())
      return ZipCorrupt;
  return ZipOk;
}

// The size test comes first so that size - kCentralHeaderSize cannot wrap around; only offsets
// where a whole fixed-size central header still fits inside the directory pass.
bool TUnzip::currentInDirectory() const {
  const ZPOS64_T at = unzGetOffset64(archive);
  return at >= directory_.offset && directory_.size >= detail::kCentralHeaderSize &&
         at - directory_.offset <= directory_.size - detail::kCentralHeaderSize;
}

ZRESULT TUnzip::readCurrentCentral(detail::CentralHeader *central) {
  if (!currentInDirectory())
    return ZipCorrupt;
  // directory_.shift is added to minizip's offset, as it is to every archive position this file
  // reads from source_.
  return detail::readCentralHeader(source_, directory_.shift + unzGetOffset64(archive), central);
}

ZRESULT TUnzip::readCurrentLocal(const detail::CentralHeader &central, detail::LocalHeader *local) {
  // Every local header and its data come before the central directory.
  if (central.local_offset >= directory_.offset)
    return ZipCorrupt;
  const ZRESULT result = detail::readLocalHeader(source_, directory_.shift + central.local_offset, central, local);
  if (result != ZipOk)
    return result;
  const std::uint64_t directoryAt = directory_.shift + directory_.offset;
  // Written as a difference so that data_at + packed_size cannot overflow: with the directory at
  // 1000, data at 900 and 150 packed bytes, 150 exceeds 100 and the entry is ZipCorrupt.
  return local->data_at <= directoryAt && central.packed_size <= directoryAt - local->data_at ? ZipOk : ZipCorrupt;
}

ZRESULT TUnzip::readRecord(int index, ZIPENTRY *ze) {
  detail::CentralHeader central;
  ZRESULT result = readCurrentCentral(&central);
  if (result != ZipOk)
    return result;
  // A name must fit the path limit together with its NUL, so 260 characters or more are refused
  // before the local header is read.
  if (central.name.size() >= detail::kMaxPath)
    return ZipArgs;
  detail::LocalHeader local;
  result = readCurrentLocal(central, &local);
  if (result != ZipOk)
    return result;

  // The high byte of version_made_by is the host system that made the entry; the extra field comes
  // from the local header, not the central one.
  const detail::StoredEntry facts{central.name.c_str(),
                                  central.packed_size,
                                  central.size,
                                  central.dos_datetime,
                                  static_cast<unsigned>(central.version_made_by >> 8),
                                  central.external_attributes,
                                  local.extra.data(),
                                  local.extra.size()};
  // Built in a local so that *ze stays untouched when the name check below rejects the entry.
  ZIPENTRY record;
  detail::fillEntryRecord(index, facts, &record);
  // A name that still climbs out of its folder would put the file outside
  // the base folder; such an entry is not handed out at all.
  if (detail::hasParentStep(record.name))
    return ZipCorrupt;
  *ze = record;
  return ZipOk;
}

ZRESULT TUnzip::entryAt(int index, ZIPENTRY *ze) {
  ZRESULT result = goTo(index);
  if (result != ZipOk)
    return result;
  // goTo runs even on a cache hit, because callers such as unzipToFile go on to read headers at
  // minizip's current entry.
  if (index == cached_index) {
    *ze = cached_entry;
    return ZipOk;
  }
  result = readRecord(index, ze);
  // Only successful reads are cached, so a failing index is read again each time it is asked for.
  if (result == ZipOk) {
    cached_entry = *ze;
    cached_index = index;
  }
  return result;
}

ZRESULT TUnzip::Get(int index, ZIPENTRY *ze) {
  // Any lookup abandons a piecewise extraction in progress, so the next extraction to memory
  // starts that entry over.
  closeOpenItem();
  const int count = entryCount();
  if (index < -1 || index >= count)
    return ZipArgs;
  // -1 gives the summary record: everything empty except index, which holds the clamped entry
  // count.
  if (index == -1) {
    *ze = ZIPENTRY{};
    ze->index = count;
    return ZipOk;
  }
  return entryAt(index, ze);
}

ZRESULT TUnzip::Find(const char *name, bool ic, int *index, ZIPENTRY *ze) {
  if (name == nullptr || std::strlen(name) >= detail::kMaxPath)
    return ZipArgs;
  // minizip's third argument selects a case-sensitive (1) or a case-insensitive (2) comparison.
  if (unzLocateFile(archive, name, ic ? 2 : 1) != UNZ_OK) {
    if (index != nullptr)
      *index = -1;
    if (ze != nullptr) {
      *ze = ZIPENTRY{};
      ze->index = -1;
    }
    return ZipNotFound;
  }
  // Only a found name abandons an open piecewise extraction; a miss leaves it open.
  closeOpenItem();
  unz64_file_pos pos;
  if (unzGetFilePos64(archive, &pos) != UNZ_OK || !currentInDirectory())
    return ZipCorrupt;
  const int found = static_cast<int>(pos.num_of_file);
  if (index != nullptr)
    *index = found;
  // Get walks to the entry again and rechecks its headers, so a located name can still fail with
  // ZipCorrupt.
  return ze != nullptr ? Get(found, ze) : ZipOk;
}

ZRESULT TUnzip::SetUnzipBaseDir(const char *dir) {
  if (dir == nullptr || *dir == '\0')
    return ZipArgs;
  // The length limit is checked after the separator is added, since that character counts too.
  std::string folder = withSeparator(dir);
  if (folder.size() >= detail::kMaxPath)
    return ZipArgs;
  base_dir = std::move(folder);
  return ZipOk;
}

// Can run twice, since the destructor calls it: with archive already null it only resets fields,
// and resetting cached_index keeps an old record out of a later Open.
ZRESULT TUnzip::Close() {
  closeOpenItem();
  if (archive != nullptr)
    unzClose(archive);
  archive = nullptr;
  source_ = nullptr;
  directory_ = detail::DirectoryBounds{};
  cached_index = -1;
  return ZipOk;
}

} // namespace pixlib
