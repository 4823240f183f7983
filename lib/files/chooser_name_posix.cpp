// GTK side of the file chooser's answer: a name that is not UTF-8 comes back
// as GLib shows it. Only code for GLib-based desktops lives here.
#include "files/filesystem.h"

#include <dirent.h>
#include <sys/stat.h>

namespace pixlib::detail {

namespace {

// The length of the valid UTF-8 sequence at `p` (as GLib validates it), or
// 0 when the byte there does not start one.
std::size_t validSequence(const unsigned char *p, const unsigned char *end) {
  unsigned c = *p;
  if (c < 0x80)
    return 1;
  std::size_t more;
  unsigned min, code;
  if ((c & 0xE0) == 0xC0)
    more = 1, min = 0x80, code = c & 0x1F;
  else if ((c & 0xF0) == 0xE0)
    more = 2, min = 0x800, code = c & 0x0F;
  else if ((c & 0xF8) == 0xF0)
    more = 3, min = 0x10000, code = c & 0x07;
  else
    return 0;
  if (static_cast<std::size_t>(end - p) <= more)
    return 0;
  for (std::size_t k = 1; k <= more; ++k) {
    if ((p[k] & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (p[k] & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return more + 1;
}

bool isUtf8(const std::string &name) {
  const auto *p = reinterpret_cast<const unsigned char *>(name.data());
  const auto *end = p + name.size();
  while (p < end) {
    std::size_t n = validSequence(p, end);
    if (n == 0)
      return false;
    p += n;
  }
  return true;
}

// GLib's display form of a name: each byte that starts no valid sequence
// becomes U+FFFD.
std::string displayForm(const std::string &name) {
  std::string out;
  const auto *p = reinterpret_cast<const unsigned char *>(name.data());
  const auto *end = p + name.size();
  while (p < end) {
    std::size_t n = validSequence(p, end);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++p;
    } else {
      out.append(reinterpret_cast<const char *>(p), n);
      p += n;
    }
  }
  return out;
}

} // namespace

std::string chosenFile(const std::string &chosen) {
  struct stat st;
  if (chosen.empty() || ::lstat(chosen.c_str(), &st) == 0)
    return chosen;
  // GLib shows such a name as its display form followed by a remark in
  // brackets (" (invalid encoding)", translated), and that is what the GTK
  // chooser hands back. Only a single match in the folder is trusted.
  const std::string folder = ExtractDirectory(chosen, true);
  const std::string shown = ExtractFilename(chosen);
  std::string found;
  int matches = 0;
  if (DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
    while (dirent *entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (isUtf8(name))
        continue;
      std::string form = displayForm(name);
      if (shown.size() > form.size() + 3 && shown.compare(0, form.size(), form) == 0 &&
          shown.compare(form.size(), 2, " (") == 0 && shown.back() == ')') {
        found = folder + name;
        ++matches;
      }
    }
    ::closedir(dir);
  }
  return matches == 1 ? found : chosen;
}

} // namespace pixlib::detail
