/*
 * Converts one byte from CP1251 to UTF-8 with iconv. It opens and closes a descriptor on each
 * call, and it reports any failed conversion as "unassigned".
 */
#include "system_cp1251.h"

#include <iconv.h>

std::string systemCp1251ToUtf8(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1))
    return "iconv has no CP1251";
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char *inPtr = in;
  char *outPtr = out;
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1))
    return "unassigned";
  return std::string(out, static_cast<std::size_t>(outPtr - out));
}
