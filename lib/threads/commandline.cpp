#include "threads/threads.h"

namespace pixlib {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::vector<std::string> splitCommandLine(const std::string &command) {
  std::vector<std::string> args;
  std::size_t i = 0, n = command.size();
  auto skipBlanks = [&] {
    while (i < n && isBlank(command[i]))
      ++i;
  };

  skipBlanks();
  if (i == n)
    return args;

  // The program word: quotes group, backslashes are plain path characters.
  std::string program;
  bool quoted = false;
  for (; i < n && (quoted || !isBlank(command[i])); ++i) {
    if (command[i] == '"')
      quoted = !quoted;
    else
      program += command[i];
  }
  args.push_back(std::move(program));

  for (skipBlanks(); i < n; skipBlanks()) {
    std::string arg;
    quoted = false;
    while (i < n && (quoted || !isBlank(command[i]))) {
      std::size_t slashes = 0;
      while (i < n && command[i] == '\\') {
        ++slashes;
        ++i;
      }
      if (i < n && command[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          arg += '"';
        } else if (quoted && i + 1 < n && command[i + 1] == '"') {
          arg += '"'; // "" inside quotes: a literal quote, still quoted
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, '\\');
        if (i < n && (quoted || !isBlank(command[i])))
          arg += command[i++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::string escapeInQuotes(const std::string &argument) {
  std::string out;
  std::size_t slashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes only escape when a quote follows them.
    out.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  // The closing quote follows: trailing backslashes must not escape it.
  out.append(2 * slashes, '\\');
  return out;
}

std::string quoteArgument(const std::string &argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
    return argument;
  return '"' + escapeInQuotes(argument) + '"';
}

namespace detail {

bool isCommandText(const std::string &command) {
  const auto *p = reinterpret_cast<const unsigned char *>(command.data());
  const auto *end = p + command.size();
  while (p < end) {
    unsigned char c = *p++;
    if (c == 0)
      return false;
    if (c < 0x80)
      continue;
    int more;
    unsigned min, code;
    if ((c & 0xE0) == 0xC0) {
      more = 1, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, min = 0x10000, code = c & 0x07;
    } else {
      return false;
    }
    if (end - p < more)
      return false;
    for (int k = 0; k < more; ++k, ++p) {
      if ((*p & 0xC0) != 0x80)
        return false;
      code = (code << 6) | (*p & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
  }
  return true;
}

} // namespace detail

} // namespace pixlib
