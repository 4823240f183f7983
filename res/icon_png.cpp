// Makes one size of the theme icon from the XPM the program compiles in, so
// the XPM stays the one picture to edit.
// Usage: pixamp_icon_png ICON.xpm SIZE OUT.png
#include "icon_image.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ICON.xpm SIZE OUT.png\n", argv[0]);
    return 2;
  }
  try {
    char *end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || size <= 0 || size > 1024)
      throw std::runtime_error(std::string("not an icon size: ") + argv[2]);
    writePng(scaledTo(readXpm(argv[1]), static_cast<int>(size)), argv[3]);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], e.what());
    return 1;
  }
  return 0;
}
