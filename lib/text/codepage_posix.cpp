// POSIX side of code-page conversion: iconv stands in for the Windows
// wide-character calls. Only generic UNIX code lives here.
#include "text/stringf.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace pixlib {
namespace {

// The encoding narrow text has on this system: the one the user's locale
// names. The C/POSIX locale names plain ASCII, which cannot hold the names a
// Linux desktop gives, so there (and when the locale is not generated) it is
// UTF-8, the desktop's convention.
std::string systemCodeset() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr))
    return "UTF-8";
  std::string codeset = ::nl_langinfo_l(CODESET, locale);
  ::freelocale(locale);
  if (codeset.empty() || codeset == "ANSI_X3.4-1968")
    return "UTF-8";
  return codeset;
}

std::string iconvCodeset(unsigned codePage) {
  if (codePage == 0)
    return systemCodeset();
  if (codePage == 65001)
    return "UTF-8";
  return "CP" + std::to_string(codePage);
}

// The wide form between the two code pages, like Windows' UTF-16 but with
// one unit per character.
constexpr const char *kWide = "UTF-32LE";
constexpr char kReplacementWide[] = {'\xFD', '\xFF', '\0', '\0'}; // U+FFFD

class Converter {
public:
  Converter(const std::string &to, const std::string &from) : cd_(::iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok())
      ::iconv_close(cd_);
  }
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`. Where a sequence cannot be converted, `substitute`
  // is written and `skip` input bytes are passed over.
  std::string run(const std::string &in, std::size_t skip, const std::string &substitute) {
    std::string out;
    char buffer[4096];
    char *inPtr = const_cast<char *>(in.data());
    std::size_t inLeft = in.size();
    while (inLeft > 0) {
      char *outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t done = ::iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = errno;
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (done != static_cast<std::size_t>(-1) || error == E2BIG)
        continue;
      out += substitute;
      if (error != EILSEQ) // EINVAL: the input ends inside a sequence
        break;
      const std::size_t step = std::min(skip, inLeft);
      inPtr += step;
      inLeft -= step;
    }
    char *outPtr = buffer; // a stateful target may need a closing shift sequence
    std::size_t outLeft = sizeof buffer;
    ::iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    return out;
  }

private:
  iconv_t cd_;
};

} // namespace

char *stringConv(const char *text, unsigned fromCodePage, unsigned toCodePage) {
  std::string converted;
  Converter toWide(kWide, iconvCodeset(fromCodePage));
  Converter fromWide(iconvCodeset(toCodePage), kWide);
  if (toWide.ok() && fromWide.ok()) {
    const std::string wide = toWide.run(text, 1, std::string(kReplacementWide, sizeof kReplacementWide));
    converted = fromWide.run(wide, sizeof kReplacementWide, "?");
  }
  char *result = new char[converted.size() + 1];
  std::memcpy(result, converted.c_str(), converted.size() + 1);
  return result;
}

} // namespace pixlib
