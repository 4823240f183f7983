// The portable side of the folder listings: the filters, the orders and the
// walks. Enumerating one folder is the platform file's part.
#include "files/listing.h"

#include "files/filesystem.h"
#include "text/stringf.h"

#include <boost/filesystem/operations.hpp>

#include <cstring>
#include <memory>

namespace pixlib {

namespace {

std::string converted(const char *text, unsigned fromCodePage, unsigned toCodePage) {
  const std::unique_ptr<char[]> result(stringConv(text, fromCodePage, toCodePage));
  return result.get();
}

// Converts the names of one listing to UTF-8. Where the system's encoding is
// UTF-8, nameToUtf8 gives every name back unchanged (valid ones convert to
// themselves, the others are kept), so the conversion is skipped: stringConv
// loads the locale and opens two converters on each call, which made a
// listing of 100,000 names forty times slower than `find`. The test is made
// once per listing, as the environment decides the encoding.
class NameConversion {
public:
  NameConversion() : unchanged_(converted(kProbe, 0, 65001) == kProbe) {}
  std::string operator()(std::string name) const {
    if (unchanged_)
      return name;
    return detail::nameToUtf8(name);
  }

private:
  // Characters of two, three and four bytes: only UTF-8 itself leaves them.
  static constexpr const char *kProbe = "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";
  bool unchanged_;
};

// The list holds each extension between semicolons; a name without a dot is
// its own extension.
bool listedFile(const char *name, detail::EntryKind kind, const std::string &list) {
  if (kind != detail::EntryKind::file)
    return false;
  const char *dot = std::strrchr(name, '.');
  return list.find(";" + std::string(dot ? dot + 1 : name) + ";") != std::string::npos;
}

// The leading dot leaves out "." and ".." and hidden folders alike.
bool listedSubdir(const char *name, detail::EntryKind kind) {
  return kind == detail::EntryKind::folder && name[0] != '.';
}

// What one enumeration of a folder gathers.
struct Gathering {
  const NameConversion &toUtf8;
  std::string prefix;                // put before each entry
  const std::string *extensions;     // null: every entry is taken
  std::vector<std::string> *entries; // null: entries are not wanted
  std::vector<std::string> *subdirs; // null: subfolders are not wanted
};

void gather(const char *name, detail::EntryKind kind, void *context) {
  Gathering &gathering = *static_cast<Gathering *>(context);
  if (gathering.entries && (!gathering.extensions || listedFile(name, kind, *gathering.extensions)))
    gathering.entries->push_back(gathering.toUtf8(gathering.prefix + name));
  if (gathering.subdirs && listedSubdir(name, kind))
    gathering.subdirs->push_back(gathering.toUtf8(name));
}

std::vector<std::string> list(const char *pattern, const std::string *extensions, bool withPath,
                              const NameConversion &toUtf8) {
  std::vector<std::string> entries;
  Gathering gathering{toUtf8, withPath ? ExtractDirectory(pattern, true) : std::string(), extensions, &entries,
                      nullptr};
  detail::findEntries(pattern, gather, &gathering);
  return entries;
}

void subdirs(std::vector<std::string> &out, const std::string &folder, const NameConversion &toUtf8) {
  Gathering gathering{toUtf8, {}, nullptr, nullptr, &out};
  detail::findEntries(detail::fullPath(folder) + kPathSeparator + "*", gather, &gathering);
}

void subdirsRecursive(std::vector<std::string> &out, const std::string &folder, const std::string &prefix,
                      const NameConversion &toUtf8) {
  std::vector<std::string> names;
  subdirs(names, folder, toUtf8);
  for (const std::string &name : names) {
    out.push_back(prefix + name);
    subdirsRecursive(out, folder + kPathSeparator + name + kPathSeparator, prefix + name + kPathSeparator, toUtf8);
  }
}

// Appends what dir(folder + "*.*", list, true) gives, then the same for each
// subfolder that getSubdirs lists, in its order and depth first: the files
// that getSubdirsRecursive followed by dir on every folder would give, with
// each folder read once instead of twice. A second reading made the walk take
// some 70 % longer: ext4 hashes and sorts a folder's names on every reading.
void treeFiles(const std::string &folder, const std::string &list, const NameConversion &toUtf8,
               std::vector<std::string> &files) {
  std::vector<std::string> names;
  Gathering gathering{toUtf8, folder, &list, &files, &names};
  detail::findEntries(folder + "*.*", gather, &gathering);
  for (const std::string &name : names)
    treeFiles(folder + name + kPathSeparator, list, toUtf8, files);
}

} // namespace

namespace detail {

std::string nameToUtf8(const std::string &name) {
  std::string utf8 = converted(name.c_str(), 0, 65001);
  // stringConv puts U+FFFD where its input is not valid. The name would then
  // no longer open its file; one whose conversion cannot be undone keeps its
  // own bytes.
  if (utf8.find("\xEF\xBF\xBD") != std::string::npos && converted(utf8.c_str(), 65001, 0) != name)
    return name;
  return utf8;
}

} // namespace detail

std::vector<std::string> dir(const char *pattern, bool withPath) {
  return list(pattern, nullptr, withPath, NameConversion());
}

std::vector<std::string> dir(const char *pattern, std::string extensions, bool withPath) {
  return list(pattern, &extensions, withPath, NameConversion());
}

void getSubdirs(std::vector<std::string> &out, const std::string &folder) { subdirs(out, folder, NameConversion()); }

void getSubdirsRecursive(std::vector<std::string> &out, std::string folder, std::string prefix) {
  subdirsRecursive(out, folder, prefix, NameConversion());
}

std::vector<std::string> dirFilesIncludingSubdirs(std::string folder, std::string extensions) {
  std::vector<std::string> files;
  treeFiles(detail::expandEnvironment(folder), ";" + extensions + ";", NameConversion(), files);
  return files;
}

void get_all(std::string root, std::string extensions, std::vector<std::string> &out) {
  namespace fs = boost::filesystem;
  if (!fs::exists(root) || !fs::is_directory(root))
    return;
  for (fs::recursive_directory_iterator entry(root), end; entry != end; ++entry)
    if (fs::is_regular_file(entry->status()) &&
        extensions.find(entry->path().extension().string()) != std::string::npos)
      out.push_back(entry->path().filename().string());
}

} // namespace pixlib
