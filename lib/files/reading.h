// Whole-file readers: text, lines, bits, memory-mapped 32-bit floats and the
// film hash that subtitle databases look films up by; beside them a chunked
// fread and a realloc that never leaves a stale block behind.
//
// Paths are byte strings in the system's narrow encoding (any bytes on Linux).
// A folder given as the path counts as a file that cannot be opened, as it
// does on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pixlib {

/// The whole file read in text mode; empty when it cannot be opened.
std::string fileRead(std::string path);

/// The whole file read in text mode, as far as the size found by seeking to
/// its end reaches: a file whose size the system cannot tell (as some files
/// under /proc) reads as empty. Empty when it cannot be opened.
std::string stringFromFileText(std::string path);

/// The file cut at every line feed, read in text mode: n line feeds give
/// n + 1 entries, so a file ending in a line feed ends with an empty entry
/// and an empty file gives one empty entry. An empty list when the file
/// cannot be opened.
std::vector<std::string> fileReadAllLines(std::string path);

/// Every bit of the file, each byte's most significant bit first (0xA0 gives
/// 1 0 1 0 0 0 0 0). The count of bits must fit a signed 32-bit integer, so a
/// file of 256 MiB or more gives an empty list, as does one that cannot be
/// opened.
std::vector<bool> fileReadBin(const char *path);

/// The bits of fileReadBin as the characters '0' and '1', with its limits.
std::string fileReadBinTostr(const char *path);

/// The bits packed back into bytes, eight at a time, the first of each group
/// the most significant; a last group of fewer than eight fills the high bits
/// of one more byte (9 bits give 2 bytes).
std::string binToStr(std::vector<bool> &bits);

/// Maps the file read-only as a packed array of little-endian 32-bit floats
/// and sets `values` to its first value; returns how many whole values it
/// holds (trailing bytes are ignored). The mapping stays for the rest of the
/// process and must not be written through. An empty file gives 0 and a null
/// `values` without mapping anything. A file that cannot be opened or mapped
/// raises boost::interprocess::interprocess_exception and leaves `values`
/// alone.
long long fileMapRead(const char *path, float *&values);

/// How many whole 32-bit floats the file holds (0 for an empty file); the
/// mapping is gone on return. Raises interprocess_exception like fileMapRead.
long long fileMapSize(const char *path);

/// A copy of the file's floats from index `first` to the end; `first` equal
/// to the count gives an empty vector. Never throws: when the file cannot be
/// opened or mapped, or `first` lies beyond the count (or below zero), it
/// writes "\nerror!!!! \n" to standard output and returns an empty vector.
std::vector<float> fileMapReadToEnd(const char *path, int first);

/// The OpenSubtitles movie hash, wrapping 64-bit arithmetic: the file's size
/// plus its first and its last 65536 bytes summed as little-endian 64-bit
/// words. A file under 65536 bytes gives all it has for each part, padded
/// with zeros to 65536 bytes (an empty file hashes to 0). A file that cannot
/// be opened, or not read to the end, gives 0.
long long analizefileOSHahs(char *path);

/// Reads `total` bytes from `file` into `buffer` in reads of at most `chunk`
/// bytes, never asking for more than remains. Returns 0 at once when `total`
/// is 0, `total` when every byte arrived, and the all-ones value as soon as
/// one read delivers nothing (end of file, a read error, or a `chunk` of 0).
/// `size` is not used: elements are always single bytes.
std::uint64_t freadHuge(char *buffer, std::uint64_t size, std::uint64_t total, std::FILE *file,
                        std::uint64_t chunk);

/// `block` resized to `size` bytes, or null when that fails; then `block`
/// has been freed, so the caller never keeps a stale block. A `size` of 0
/// frees `block` and returns null.
void *ReallocOrFree(void *block, std::size_t size);

} // namespace pixlib
