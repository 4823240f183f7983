// Result codes of the zip reader, their messages and the last result.
#pragma once

#include <cstdint>

namespace pixlib {

/// A 32-bit result code of the zip reader.
using ZRESULT = std::uint32_t;

inline constexpr ZRESULT ZipOk = 0x00000000;
/// Accepted by FormatZipMessageU only, where it stands for lasterrorU.
inline constexpr ZRESULT ZipRecent = 0x00000001;
inline constexpr ZRESULT ZipNoDupHandle = 0x00000100;
inline constexpr ZRESULT ZipNoFile = 0x00000200;
inline constexpr ZRESULT ZipNoAlloc = 0x00000300;
inline constexpr ZRESULT ZipWriteFailed = 0x00000400;
inline constexpr ZRESULT ZipNotFound = 0x00000500;
inline constexpr ZRESULT ZipMore = 0x00000600;
inline constexpr ZRESULT ZipCorrupt = 0x00000700;
inline constexpr ZRESULT ZipReadFailed = 0x00000800;
inline constexpr ZRESULT ZipPassword = 0x00001000;
inline constexpr ZRESULT ZipArgs = 0x00010000;
inline constexpr ZRESULT ZipNotMemory = 0x00020000;
inline constexpr ZRESULT ZipMemSize = 0x00030000;
inline constexpr ZRESULT ZipFailed = 0x00040000;
inline constexpr ZRESULT ZipEnded = 0x00050000;
inline constexpr ZRESULT ZipSizeWrong = 0x00060000;
inline constexpr ZRESULT ZipPartial = 0x00070000;
inline constexpr ZRESULT ZipMixedMode = 0x00080000;
inline constexpr ZRESULT ZipNotInited = 0x01000000;
inline constexpr ZRESULT ZipSeek = 0x02000000;
inline constexpr ZRESULT ZipNoChange = 0x04000000;
inline constexpr ZRESULT ZipFlate = 0x05000000;

/// The result of the last handle-API call that records one. One value for the
/// whole process, written without synchronisation: with several threads it
/// holds whichever call wrote last.
extern ZRESULT lasterrorU;

/// Writes the English message for `code` (ZipRecent: for lasterrorU) into
/// `buf` when `buf` is not null and `len` > 0, cut to `len` - 1 characters
/// if it does not fit, always NUL-terminated. Returns the message's full
/// length, whatever was copied. Unknown codes give "unknown zip result code".
unsigned FormatZipMessageU(ZRESULT code, char *buf, unsigned len);

} // namespace pixlib
