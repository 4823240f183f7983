// Folder listings: the entries matching a wildcard pattern, the files whose
// extension is in a list, the subfolders of a folder or of a whole tree, and
// the matching files of a whole tree.
//
// Results come in the order the system enumerates the entries; nothing is
// sorted. Functions that take an output vector append to it and never clear
// it. Names are converted from the system's narrow encoding to UTF-8 as
// stringConv (code page 0 to 65001) does, except that a name which is not
// valid in the system's encoding is handed back byte for byte, so that it
// still names its file, rather than with U+FFFD in place of the bad bytes.
//
// Patterns take `*` (any run of characters) and `?` (one character) in their
// last component only; a pattern ending in ".*" also matches names without a
// dot, so "*.*" matches every entry. Matching is case-sensitive. A link to a
// folder counts as a folder where files are listed, but it is neither listed
// nor entered as a subfolder, so a link back up the tree cannot make a walk
// endless.
#pragma once

#include <string>
#include <vector>

namespace pixlib {

/// Every entry, file or folder, that `pattern` matches, including the "."
/// and ".." entries of a pattern such as "/x/*". With `withPath` each entry
/// is preceded by the pattern's folder part (up to and including its last
/// separator). Empty when nothing matches or the folder cannot be read.
std::vector<std::string> dir(const char *pattern, bool withPath);

/// The files (never folders) that `pattern` matches whose extension is in
/// `extensions`: a list such as ";jpg;png;" in which ";" + extension + ";"
/// must occur exactly, case included. The extension is the text after the
/// name's last dot, or the whole name when it has none. Otherwise as above.
std::vector<std::string> dir(const char *pattern, std::string extensions, bool withPath);

/// Appends the names alone of the direct subfolders of `folder` (relative
/// to the current folder unless absolute), leaving out those whose name
/// begins with a dot. Nothing is appended when the folder cannot be read.
void getSubdirs(std::vector<std::string> &out, const std::string &folder);

/// Appends `prefix` + the relative path of every folder below `folder`,
/// depth first, each folder before its contents, levels separated by "/"
/// and no separator at the end: a, a/c, b for the folders a, a/c and b
/// (siblings in the system's order). Folders left out by getSubdirs are
/// neither listed nor entered; the start folder itself is not listed.
void getSubdirsRecursive(std::vector<std::string> &out, std::string folder, std::string prefix);

/// Full paths of the files of the tree at `folder` (which ends with "/")
/// whose extension is in `extensions`, given without the outer semicolons
/// ("jpg;png"): the start folder's files first, then each subfolder's in
/// getSubdirsRecursive's order. %NAME% in `folder` is replaced by the
/// environment variable NAME; a name not in the environment stays as
/// written. Folders that cannot be read contribute nothing.
std::vector<std::string> dirFilesIncludingSubdirs(std::string folder, std::string extensions);

/// Appends the bare names of the regular files of the tree at `root` whose
/// extension with its dot occurs anywhere in `extensions` (".mp3.wav");
/// a file without an extension always qualifies. Links to folders are not
/// followed. Appends nothing when `root` is not an existing folder.
/// Errors of the walk, such as a folder that cannot be read, raise
/// boost::filesystem::filesystem_error.
void get_all(std::string root, std::string extensions, std::vector<std::string> &out);

namespace detail {

/// What an enumerated entry is, links to folders told apart so that walks
/// need not enter them.
enum class EntryKind { file, folder, folderLink };

/// Calls `visit(name, kind, context)` for every entry of the folder named by
/// `pattern` up to its last separator (the current folder when it has none)
/// whose name matches the pattern's last component; for none when the folder
/// cannot be opened.
void findEntries(const std::string &pattern, void (*visit)(const char *name, EntryKind kind, void *context),
                 void *context);

/// Whether `name` matches the wildcard `pattern` as described above.
bool matchesWildcard(const char *pattern, const char *name);

/// `path` made absolute against the current folder; unchanged when it is
/// absolute already or the current folder is unknown.
std::string fullPath(const std::string &path);

/// `text` with each %NAME% whose NAME is set in the environment replaced by
/// its value; every other per cent sign stays as written.
std::string expandEnvironment(const std::string &text);

/// `name` converted from the system's encoding to UTF-8 by stringConv, or
/// unchanged when it is not valid in the system's encoding.
std::string nameToUtf8(const std::string &name);

} // namespace detail

} // namespace pixlib
