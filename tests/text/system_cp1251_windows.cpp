#include "system_cp1251.h"

#include <windows.h>

std::string systemCp1251ToUtf8(unsigned char byte) {
  const char in[1] = {static_cast<char>(byte)};
  wchar_t wide[2];
  // Strict: a byte the code page leaves unassigned fails instead of
  // becoming a stand-in character.
  const int count = ::MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, in, 1, wide, 2);
  if (count <= 0)
    return "unassigned";
  char out[8];
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, count, out, sizeof out, nullptr, nullptr);
  return std::string(out, static_cast<std::size_t>(length > 0 ? length : 0));
}
