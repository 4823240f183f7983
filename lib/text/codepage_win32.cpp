// Windows side of code-page conversion: through UTF-16 with the system's own
// calls, code page 0 being the ANSI code page (CP_ACP).
#include "text/stringf.h"

#include <cstring>
#include <string>
#include <windows.h>

namespace pixlib {

char *stringConv(const char *text, unsigned fromCodePage, unsigned toCodePage) {
  std::string converted;
  const int length = static_cast<int>(std::strlen(text));
  const int wideLength = ::MultiByteToWideChar(fromCodePage, 0, text, length, nullptr, 0);
  if (wideLength > 0) {
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(fromCodePage, 0, text, length, wide.data(), wideLength);
    const int narrowLength = ::WideCharToMultiByte(toCodePage, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (narrowLength > 0) {
      converted.resize(static_cast<std::size_t>(narrowLength));
      ::WideCharToMultiByte(toCodePage, 0, wide.data(), wideLength, converted.data(), narrowLength, nullptr, nullptr);
    }
  }
  char *result = new char[converted.size() + 1];
  std::memcpy(result, converted.c_str(), converted.size() + 1);
  return result;
}

} // namespace pixlib
