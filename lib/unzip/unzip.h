// Reading zip archives through handles: open an archive from a file, a
// descriptor or memory, list and find its entries, extract them to files,
// descriptors or memory, and turn result codes into messages.
//
// Every function below but FormatZipMessageU, IsZipHandleU and
// EnsureDirectory stores its result in lasterrorU. A handle must not be used
// by two threads at once.
//
// Archives, entries and their positions may go beyond 4 GiB (zip64); only a
// memory block or buffer handed over is held to 4 GiB - 1 by its length.
// Opening an archive whose end records place the central directory outside
// it, or count more entries than the directory has room for, fails with
// ZipCorrupt; an entry whose headers or data lie outside the archive gives
// ZipCorrupt when it is used.
#pragma once

#include "unzip/zipentry.h"
#include "unzip/zipresult.h"

#include <cstdint>

namespace pixlib {

struct HZipData;
/// An open archive; null when opening failed.
using HZIP = HZipData *;

/// Open kinds of OpenZipInternal.
inline constexpr std::uint32_t ZipSourceHandle = 1;
inline constexpr std::uint32_t ZipSourceName = 2;
inline constexpr std::uint32_t ZipSourceMemory = 3;

/// Extraction kinds of UnzipItemInternal.
inline constexpr std::uint32_t ZipToHandle = 1;
inline constexpr std::uint32_t ZipToName = 2;
inline constexpr std::uint32_t ZipToMemory = 3;

/// A handle for the archive file `fn`, or null with lasterrorU = ZipNoFile
/// when it cannot be opened or holds no archive, ZipCorrupt when its end
/// records claim more than it holds. `password` (or null) is copied and used
/// for encrypted entries.
HZIP OpenZip(const char *fn, const char *password);

/// A handle for the archive in the `len` bytes at `z`, or null with
/// lasterrorU = ZipNoFile when they hold no archive, ZipCorrupt when its end
/// records claim more than they hold. The block is not copied and must
/// outlive the handle.
HZIP OpenZip(const void *z, std::uint32_t len, const char *password);

/// A handle for the archive read through the descriptor `fd` from its current
/// position, or null: ZipSeek when the position cannot be read (a pipe),
/// ZipNoFile when no archive is there, ZipCorrupt when its end records claim
/// more than it holds. `fd` is never closed by the reader.
HZIP OpenZipHandle(int fd, const char *password);

/// The common form of the three above: kind 1 with `z` pointing to a
/// descriptor, 2 with `z` a file name, 3 with `z` a block of `len` bytes;
/// another kind gives null with ZipArgs.
HZIP OpenZipInternal(const void *z, std::uint32_t len, std::uint32_t kind, const char *password);

/// Fills `*ze` for entry `index`, or with the archive summary for -1 (index =
/// number of entries, everything else empty). ZipArgs for a null `ze` or an
/// index below -1 or not below the number of entries, or a stored name of 260
/// characters or more; ZipCorrupt for an entry that cannot be read, whose
/// central header lies past the end of the central directory, whose local
/// header and data do not lie between the start of the archive and the
/// central directory, or whose cleaned name still steps out of its folder
/// with ".."; ZipReadFailed when its local extra field cannot be read.
ZRESULT GetZipItem(HZIP hz, int index, ZIPENTRY *ze);

/// Finds the entry stored under `name`, exactly or with ASCII case ignored
/// when `ic`. Found: `*index` (if given) is its number and `*ze` (if given)
/// its record, the result that of GetZipItem. Not found: ZipNotFound, `*index`
/// = -1 and `*ze` empty with index -1. Names of 256 characters or more are
/// never found; from 260 on they give ZipArgs.
ZRESULT FindZipItem(HZIP hz, const char *name, bool ic, int *index, ZIPENTRY *ze);

/// Extracts entry `index` whole to the file `fn`, making its folders. A
/// relative `fn` lies under the base folder; `/` and `\` both separate
/// folders. A folder entry only makes the folder. An existing file (or link)
/// at `fn` is replaced by a new file, which gets the entry's times and, for a
/// read-only entry, no write permission. ZipNoFile when the file cannot be
/// created, ZipPassword for a missing or wrong password, ZipWriteFailed,
/// ZipFlate for data that does not inflate or is neither stored nor
/// deflated, ZipCorrupt for an entry GetZipItem refuses so or for data that
/// does not match the entry's checksum (found once all of it is written),
/// ZipArgs for a target of 260 characters or more; a file that failed
/// halfway stays as far as it was written.
ZRESULT UnzipItem(HZIP hz, int index, const char *fn);

/// Writes entry `index` whole to the descriptor `fd`, which stays open; a
/// folder entry writes nothing. Results as for UnzipItem with a name.
ZRESULT UnzipItemHandle(HZIP hz, int index, int fd);

/// Extracts the next piece of entry `index` into the `len` bytes at `buf`:
/// ZipMore while more follows (call again with the same index), ZipOk with
/// the last piece. Another index, or any other call in between, starts over.
/// ZipPassword for a missing or wrong password, ZipFlate for data that does
/// not inflate or is neither stored nor deflated, ZipCorrupt for headers or
/// data outside the archive as with GetZipItem, and (with the last piece)
/// for data that does not match the entry's checksum.
ZRESULT UnzipItem(HZIP hz, int index, void *buf, std::uint32_t len);

/// The common form of the three above: kind 1 with `dst` pointing to a
/// descriptor, 2 with `dst` a name, 3 with `dst` a buffer of `len` bytes;
/// another kind or a null `dst` gives ZipArgs.
ZRESULT UnzipItemInternal(HZIP hz, int index, void *dst, std::uint32_t len, std::uint32_t kind);

/// Makes `dir` the folder under which relative targets are written, adding a
/// separator unless it ends in `/` or `\`; the folder is not created. ZipArgs
/// for a null or empty `dir` or one that would reach 260 characters.
ZRESULT SetUnzipBaseDir(HZIP hz, const char *dir);

/// Closes the archive and frees the handle (ZipOk); ZipArgs for null,
/// ZipMixedMode for a handle that is not a reader's.
ZRESULT CloseZipU(HZIP hz);

/// True when `hz` is a reader's handle.
bool IsZipHandleU(HZIP hz);

/// Creates `rootdir` (one level) when given and missing, then every folder of
/// `dir` below it from the outside in; `/` and `\` both separate. Failures are
/// silent: the file later created in such a folder fails instead.
void EnsureDirectory(const char *rootdir, const char *dir);

} // namespace pixlib
