// Byte-string helpers: Windows-1251 and code-page conversion, number text,
// the fast substring search with the small text tests beside it, and the
// one-value debug trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__GNUC__)
#define PIXLIB_PRINTF_LIKE(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define PIXLIB_PRINTF_LIKE(formatIndex, firstArg)
#endif

namespace pixlib {

// ---- Code pages -----------------------------------------------------------

/// Converts zero-terminated UTF-8 to Windows-1251 in `out`, writing at most
/// outSize - 1 characters and a zero byte; input is read only while fewer
/// than `outSize` bytes of it have been consumed. U+0080..U+00FF pass through
/// as the byte of the same value. Returns 1 on success and 0 at the first
/// character it cannot convert (anything of three or more UTF-8 bytes, a
/// two-byte code point with no Windows-1251 byte, or a lead byte cut off by
/// the input's end); `out` then holds what was converted before it. An
/// outSize of 0 writes nothing; one that is not positive as a signed 32-bit
/// number, or an empty input, gives an empty text.
int ConvertUtf8ToCp1251(const char *utf8, char *out, std::size_t outSize);

/// Converts zero-terminated Windows-1251 text to UTF-8 in `out`, which must
/// hold three bytes per input byte plus one. The unassigned byte 0x98 is
/// dropped.
void ConvertCp1251ToUtf8(char *out, const char *cp1251);

/// Converts zero-terminated `text` between Windows code-page numbers: 0 is
/// the system's narrow encoding, 65001 UTF-8, any other n the code page CPn.
/// Returns a new zero-terminated text for the caller to `delete[]`. Never
/// fails: an invalid input sequence becomes U+FFFD, a character the target
/// lacks becomes '?', and an unknown code page gives an empty text.
char *stringConv(const char *text, unsigned fromCodePage, unsigned toCodePage);

// ---- Number text ----------------------------------------------------------

/// `value` (as a double) formatted with the printf `format`, cut to 39 bytes.
std::string to_string(float value, const char *format);

/// `value` formatted with "%d". The text lives in storage of the calling
/// thread and stays valid until that thread's next toChar call.
const char *toChar(int value);

/// `value` (as a double) formatted with `format`, cut to 39 bytes; the text
/// lives as for the integer form.
const char *toChar(float value, const char *format);

/// Formats into `buffer` with the limit n = min(count, bufferSize), where a
/// count of all ones means bufferSize: at most n - 1 characters and a zero
/// byte. Returns the number of characters written, -1 when the text was cut,
/// or the formatter's negative result on an error.
int _snprintf_s(char *buffer, std::size_t bufferSize, std::size_t count, const char *format, ...)
    PIXLIB_PRINTF_LIKE(4, 5);

// ---- Substring search -----------------------------------------------------

/// The first occurrence of the `m` bytes at `needle` in the `n` bytes at
/// `text`, or null. Zero bytes are ordinary bytes. Needs no heap and reads
/// nothing outside the two buffers. An empty needle is found at `text`.
char *Railgun_Swampshine_BailOut(char *text, char *needle, std::uint32_t n, std::uint32_t m);

/// Offsets of all occurrences of `needle` in `text`, left to right and not
/// overlapping; empty when there is none. An empty needle gives every
/// offset from 0 to n.
std::vector<int> stringPositions(char *text, char *needle, std::uint32_t n, std::uint32_t m);

/// Whether `needle` occurs in `text`, comparing lower-cased copies when
/// `caseSensitive` is false. An empty needle always occurs.
bool contains(std::string text, std::string needle, bool caseSensitive);

/// Whether any of `needles` occurs in `text` as `contains` decides; false
/// for an empty list.
bool containsAny(std::string text, std::vector<std::string> needles, bool caseSensitive);

/// Position of the last "//" in `line`, or -1.
int isComment(const std::string &line);

/// Case-insensitive less-than: the first differing byte after tolower, taken
/// as a signed char, decides; a prefix sorts first.
bool stringCompare(const std::string &a, const std::string &b);

/// `text` with every byte passed through tolower.
std::string toLower(std::string text);

// ---- Debug output ---------------------------------------------------------

namespace detail {
/// Writes `text` up to its first zero byte to standard output with one
/// formatted write, then flushes; failures are silent.
void writeStdout(const std::string &text);

template <class T> void insertValue(std::ostream &stream, const T &value) {
  if constexpr (std::is_pointer_v<T>) {
    using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
    if constexpr (std::is_same_v<Pointee, char> || std::is_same_v<Pointee, unsigned char> ||
                  std::is_same_v<Pointee, signed char>) {
      if (value != nullptr) // the standard insertion has no meaning for null
        stream << value;
    } else {
      stream << static_cast<const void *>(value); // wide text too: its address only
    }
  } else {
    stream << value;
  }
}
} // namespace detail

/// Writes `value` as a default-formatted std::stringstream renders it (no
/// separator, no line end) to standard output and flushes. Narrow text
/// pointers write their text (null writes nothing), other pointers their
/// address. Safe from any thread; one call's text is never split by another's.
template <class T> void dbg(T value) {
  std::stringstream stream;
  detail::insertValue(stream, value);
  detail::writeStdout(stream.str());
}

namespace detail {
/// The stretch of a needle that the long-needle search looks for first.
struct PrimalSubstring {
  std::uint32_t offset;
  std::uint32_t length;
};
/// The longest stretch of `needle` (m >= 20) whose 4-byte groups all differ,
/// a tie going to the later one, giving up the search past 128 bytes.
PrimalSubstring choosePrimal(const unsigned char *needle, std::uint32_t m);
} // namespace detail

} // namespace pixlib
