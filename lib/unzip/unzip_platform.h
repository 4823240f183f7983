// The system calls of the zip reader, one thin wrapper each. A file per
// platform (unzip_posix.cpp here) implements them; the portable code accepts
// both `/` and `\` in paths and leaves the conversion to these wrappers.
#pragma once

#include "unzip/zipentry.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pixlib::detail {

/// Opens `name` for reading; false when it cannot be opened.
bool fileOpenRead(const char *name, int *fd);

/// Creates or truncates `path` for writing, without write permission when
/// `readOnly`; false on failure.
bool fileCreate(const std::string &path, bool readOnly, int *fd);

void fileClose(int fd);

/// The descriptor's current position; false when it cannot be read (a pipe).
bool fileTell(int fd, std::uint64_t *position);

/// Reads up to `size` bytes from the current position, fewer only at the end
/// of the input; false on a read error, with what came before it in `*got`.
bool fileRead(int fd, void *data, std::size_t size, std::size_t *got);

/// The size of the file behind `fd`; false when it cannot be told.
bool fileSize(int fd, std::uint64_t *size);

/// Reads up to `size` bytes at `offset` without moving the descriptor, fewer
/// only at the end of the file; false on a read error, with what came before
/// it in `*got`.
bool fileReadAt(int fd, std::uint64_t offset, void *data, std::size_t size, std::size_t *got);

/// Writes all `size` bytes; false on failure.
bool fileWrite(int fd, const void *data, std::size_t size);

/// Sets the access and modification times; a time of 0 is left as it is.
/// Failure (a pipe, say) is ignored.
void fileSetTimes(int fd, FILETIME access, FILETIME modify);

bool pathExists(const std::string &path);

/// Creates one folder; failure is ignored (the file created in it then fails).
void makeDirectory(const std::string &path);

/// The current directory; empty when the system cannot tell.
std::string currentDirectory();

/// True for a path the system reads from its root rather than from the
/// current (or base) folder.
bool isAbsolutePath(const std::string &path);

} // namespace pixlib::detail
