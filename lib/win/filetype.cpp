#include "win/filetype.h"

#include "text/arrayf.h"
#include "text/regular.h"
#include "text/stringf.h"

namespace pixlib {
namespace {

void trace(const char *name, const std::string &value) {
  dbg("\n");
  dbg(name);
  dbg(": ");
  dbg(value);
}

bool isExtensionCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '+' ||
         c == '-';
}

// The extensions as the association takes them. The list is outside input
// that ends up in file names, MIME types and command arguments, so one
// element that could be anything else ("mp3;rm -rf", "../x") refuses the
// whole list: a call that did half of what was asked would be harder to
// notice than one that did nothing. Blanks are never part of an extension;
// the trimming itself leaves one after the last element.
std::vector<std::string> acceptedExtensions(const std::vector<std::string> &list) {
  std::vector<std::string> accepted;
  for (std::string e : list) {
    e.erase(0, e.find_first_not_of(' '));
    e.erase(e.find_last_not_of(' ') + 1);
    if (e.empty())
      continue;
    for (char c : e)
      if (!isExtensionCharacter(c))
        return {};
    accepted.push_back(e);
  }
  return accepted;
}

} // namespace

void ftype(std::string path, std::string extensions, bool /*flag*/) {
  trim(extensions, ";");
  const std::vector<std::string> vext = split(replaceAll(extensions, ";;", ";"), ";", true);
  for (const std::string &e : vext)
    trace("vext[i]", e);

  const std::vector<std::string> accepted = acceptedExtensions(vext);
  detail::FileTypeSteps steps;
  if (!accepted.empty())
    steps = detail::fileTypeSteps(path, accepted);
  trace("params", steps.params);
  if (steps.carryOut)
    steps.carryOut();
}

} // namespace pixlib
