// Saving standard containers to a file and loading them back, in Boost
// Serialization's text, binary or bzip2-compressed binary form.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace pixlib {

/// Writes `value` to `path` (save true) or replaces `value` with what `path`
/// holds (save false). `binary` chooses the binary archive over the text one;
/// `compressed` with `binary` runs the binary archive through bzip2. Binary
/// false with compressed true does nothing.
///
/// A save replaces the file whole or not at all: it writes a new file beside
/// it, syncs it and renames it over the old one (through a link, the file
/// it points to). When that new file cannot be made, nothing is written and
/// nothing reported; when writing, syncing or renaming fails, the old file
/// stays byte for byte and boost::archive::archive_exception is thrown.
///
/// A file that cannot be opened for loading is silently skipped (`value`
/// stays as it was). A damaged or foreign file throws
/// boost::archive::archive_exception (or the bzip2 filter's error) after the
/// streams are closed. Damage includes a count or length larger than the
/// bytes left in the file (refused before anything is allocated for it), a
/// text file cut inside a string, and a stored bool byte other than 0 or 1.
/// The file (for the compressed form, what it decompresses to) is read into
/// memory whole before it is parsed.
///
/// The template is defined (and instantiated) in the library for these types
/// only: std::string; std::vector of std::string, int, short, float and bool;
/// std::vector<std::vector<int>>, std::vector<std::vector<bool>>,
/// std::vector<std::vector<std::vector<int>>>,
/// std::vector<std::vector<std::vector<std::vector<bool>>>>;
/// std::unordered_map<std::string, std::string> and <std::string, char>.
template <class T>
void serializeSaveLoad(std::string path, T &value, bool save, bool binary, bool compressed);


/// Writes `s` as a 32-bit byte count in the machine's byte order followed by
/// its bytes; returns `out`.
std::ofstream &serStringW(std::ofstream &out, std::string &s);

/// Reads one record written by serStringW into `s`. A record cut short gives
/// the declared length padded with zero bytes; when not even the count can be
/// read, `s` becomes empty. In both cases the stream's failure state tells.
/// A negative count throws std::bad_alloc. Returns `in`.
std::ifstream &serStringR(std::ifstream &in, std::string &s);
std::stringstream &serStrR(std::stringstream &in, std::string &s);

} // namespace pixlib
