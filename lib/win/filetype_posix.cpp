// POSIX side of file-type association: a freedesktop desktop entry, the
// shared MIME database and xdg-mime, all in the user's own data folders.
// Only generic freedesktop code lives here.
#include "win/filetype.h"

#include "base/child.h"
#include "base/newfile.h"
#include "files/filesystem.h"
#include "text/arrayf.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string_view>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

namespace pixlib {
namespace {

// Longest part of a desktop file name taken from the program's name: keeps
// the name, the temporary one beside it included, within any file system's
// limit.
constexpr std::size_t kMaxNamePart = 64;

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string lowered(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string homeFolder() {
  const char *home = std::getenv("HOME");
  if (home && home[0] == '/')
    return home;
  passwd entry;
  passwd *found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// XDG's rules make relative values invalid: they are
// ignored as if unset.
std::string dataHome() {
  const char *set = std::getenv("XDG_DATA_HOME");
  if (set && set[0] == '/')
    return set;
  std::string home = homeFolder();
  return home.empty() ? home : home + "/.local/share";
}

std::vector<std::string> dataDirs() {
  const char *set = std::getenv("XDG_DATA_DIRS");
  std::vector<std::string> dirs;
  for (const std::string &dir : split(set && *set ? set : "/usr/local/share:/usr/share", ":", false))
    if (!dir.empty() && dir[0] == '/')
      dirs.push_back(dir);
  return dirs;
}

// Types read from glob files go into the entry's ";"-separated list and onto
// xdg-mime's command line, where a stray ";", line end or leading "-" would
// change what is meant.
bool isMimeTypeName(const std::string &type) {
  auto restricted = [](const std::string &name) {
    return !name.empty() && isAsciiAlnum(name[0]) && std::all_of(name.begin(), name.end(), [](char c) {
             return isAsciiAlnum(c) || std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
           });
  };
  std::size_t slash = type.find('/');
  return slash != std::string::npos && restricted(type.substr(0, slash)) && restricted(type.substr(slash + 1));
}

// The type that the globs2 file of `mimeDir` gives to "*.<ext>", or empty.
// As shared-mime-info matches: a glob of the very same case first, then one
// that is not flagged "cs" and matches when case is ignored; among equals,
// the heaviest.
std::string globbedType(const std::string &mimeDir, const std::string &ext) {
  std::ifstream globs(mimeDir + "/globs2");
  std::string line, best;
  std::pair<bool, long> bestRank; // same case, weight
  while (std::getline(globs, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<std::string> fields = split(line, ":", true);
    if (fields.size() < 3 || !isMimeTypeName(fields[1]))
      continue;
    bool caseSensitive = fields.size() > 3 && ("," + fields[3] + ",").find(",cs,") != std::string::npos;
    bool sameCase = fields[2] == "*." + ext;
    if (!sameCase && (caseSensitive || lowered(fields[2]) != "*." + lowered(ext)))
      continue;
    std::pair<bool, long> rank{sameCase, std::strtol(fields[0].c_str(), nullptr, 10)};
    if (best.empty() || rank > bestRank) {
      best = fields[1];
      bestRank = rank;
    }
  }
  return best;
}

// Read from the database's own files rather than asked of `xdg-mime query
// filetype`: outside a known desktop that guesses from a file's content
// with file(1), so a probe file would say nothing about its extension.
std::string knownType(const std::string &home, const std::string &ext) {
  std::vector<std::string> dirs{home};
  for (const std::string &dir : dataDirs())
    dirs.push_back(dir);
  for (const std::string &dir : dirs) {
    std::string type = globbedType(dir + "/mime", ext);
    if (!type.empty())
      return type;
  }
  return {};
}

// Control characters have no place in a desktop entry's string values, and
// the desktop-entry rules forbid "=" in the program's path.
bool canBeNamed(const std::string &path) {
  return !path.empty() && path.front() == '/' && path.back() != '/' &&
         std::none_of(path.begin(), path.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '='; });
}

std::string programName(const std::string &path) {
  std::string name = ExtractFilenameNoExt(path);
  return name.empty() ? ExtractFilename(path) : name; // a dot file such as ".viewer"
}

std::string desktopFileName(const std::string &path) {
  std::string name = programName(path).substr(0, kMaxNamePart);
  for (char &c : name)
    if (!isAsciiAlnum(c) && c != '_' && c != '-')
      c = '_';
  return "pixamp-qvk-" + name + ".desktop";
}

// One Exec argument by the desktop-entry rules. Quotes only where a reserved
// character needs them: xdg-mime's own reader takes the first blank-separated
// word of Exec as it stands, so needless quotes would hide the program from it.
std::string execArgument(const std::string &argument) {
  const bool quoted = argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
  std::string out = quoted ? "\"" : "";
  for (char c : argument) {
    if (c == '%')
      out += '%'; // "%%" is a percent sign, where a lone one would start a field code
    else if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\'))
      out += '\\';
    out += c;
  }
  return quoted ? out + "\"" : out;
}

// A key's value by the general rules, which a reader undoes before the Exec
// rules: that is why a backslash inside Exec's quotes is finally written four
// times. Leading blanks would be taken for the space around "=".
std::string keyValue(const std::string &text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\')
      out += "\\\\";
    else if (text[i] == ' ' && out.empty())
      out += "\\s";
    else
      out += text[i];
  }
  return out;
}

std::string desktopEntry(const std::string &path, const std::vector<std::string> &types) {
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + keyValue(programName(path)) +
                      "\nExec=" + keyValue(execArgument(path) + " %f") + "\nMimeType=";
  for (const std::string &type : types)
    entry += type + ";";
  // A handler of file types, like one made with assoc and ftype, is no menu item.
  return entry + "\nNoDisplay=true\nTerminal=false\n";
}

std::string mimePackage(const std::string &ext, const std::string &type) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"" +
         type + "\">\n    <comment>" + ext + " file</comment>\n    <glob pattern=\"*." + ext +
         "\"/>\n  </mime-type>\n</mime-info>\n";
}

// A word as a POSIX shell would read it back, for the trace only.
std::string shellWord(const std::string &word) {
  bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return isAsciiAlnum(c) || std::string_view("_+-./=:,@%").find(c) != std::string_view::npos;
  });
  if (plain)
    return word;
  std::string out = "'";
  for (char c : word)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A file replaced whole: written under a new name nobody else has (made
// without following links) and renamed over the old one, which replaces a
// link planted there instead of writing through it.
bool writeWhole(const std::string &file, const std::string &content) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
  std::string temporary = createNewFile(file + ".", ".tmp");
  if (temporary.empty())
    return false;
  int fd = ::open(temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  bool written = fd >= 0;
  for (std::size_t done = 0; written && done < content.size();) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    written = n > 0;
    done += written ? static_cast<std::size_t>(n) : 0;
  }
  written = written && ::fsync(fd) == 0;
  if (fd >= 0)
    written = ::close(fd) == 0 && written;
  if (written && ::rename(temporary.c_str(), file.c_str()) == 0)
    return true;
  ::unlink(temporary.c_str());
  return false;
}

// Started without a shell, so no byte of a path or a type is ever read as
// shell syntax; waited for, because its work must be done when ftype returns.
bool runToEnd(const std::string &program, const std::vector<std::string> &argv) {
  int error = 0;
  pid_t pid = detail::spawnInSession(program, argv, detail::kNullOutput, error);
  if (pid < 0)
    return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Step {
  std::string file, content;     // a file to write, or
  std::vector<std::string> argv; // a program to run, found at `program`
  std::string program;
};

std::string describe(const Step &step) {
  if (step.argv.empty())
    return "write " + shellWord(step.file);
  std::string line;
  for (const std::string &word : step.argv)
    line += (line.empty() ? "" : " ") + shellWord(word);
  return line;
}

} // namespace

namespace detail {

FileTypeSteps fileTypeSteps(const std::string &path, const std::vector<std::string> &extensions) {
  const std::string home = dataHome();
  const std::string xdgMime = findProgram("xdg-mime", false);
  if (!canBeNamed(path) || home.empty() || xdgMime.empty())
    return {};

  std::vector<Step> steps;
  std::vector<std::string> types;
  for (const std::string &ext : extensions) {
    std::string type = knownType(home, ext);
    if (type.empty()) {
      // Globs are case-insensitive, so "QVK" and "qvk" share one type.
      type = "application/x-qvk-" + lowered(ext);
      std::string package = home + "/mime/packages/pixamp-qvk-" + lowered(ext) + ".xml";
      if (std::none_of(steps.begin(), steps.end(), [&](const Step &s) { return s.file == package; }))
        steps.push_back({package, mimePackage(lowered(ext), type), {}, {}});
    }
    if (std::find(types.begin(), types.end(), type) == types.end())
      types.push_back(type);
  }
  if (!steps.empty()) {
    std::string updater = findProgram("update-mime-database", false);
    if (updater.empty())
      return {};
    steps.push_back({{}, {}, {"update-mime-database", home + "/mime"}, updater});
  }
  const std::string desktopFile = desktopFileName(path);
  steps.push_back({home + "/applications/" + desktopFile, desktopEntry(path, types), {}, {}});
  for (const std::string &type : types)
    steps.push_back({{}, {}, {"xdg-mime", "default", desktopFile, type}, xdgMime});

  FileTypeSteps result;
  for (const Step &step : steps)
    result.params += (result.params.empty() ? "" : "\n") + describe(step);
  result.carryOut = [steps] {
    for (const Step &step : steps)
      if (!(step.argv.empty() ? writeWhole(step.file, step.content) : runToEnd(step.program, step.argv)))
        return;
  };
  return result;
}

} // namespace detail

} // namespace pixlib
