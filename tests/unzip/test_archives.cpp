/*
 * Makes the reader tests' archives at test time by running Info-ZIP `zip` through the shell and a
 * Python zipfile script in a given folder. The content helpers rebuild the exact bytes the tools
 * stored, so tests can compare extracted data without reading the source files back.
 */
#include "test_archives.h"

#include "zip_support.h"

#include <sys/stat.h>

namespace pixlib::testing {

std::string bigContent() {
  std::string content(40000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>((i * 7 + i / 256) % 251);
  return content;
}

std::string deflatedContent() {
  std::string content;
  // Repeats the 44-byte line until it reaches at least 5000 bytes, then cuts it to exactly 5000.
  while (content.size() < 5000)
    content += "the quick brown fox jumps over the lazy dog\n";
  return content.substr(0, 5000);
}

std::string makeInfoZipArchive(const std::string &folder) {
  const std::string tree = folder + "/tree";
  runIn(folder, "mkdir -p tree/dir/sub");
  writeFile(tree + "/dir/deflated.txt", deflatedContent());
  writeFile(tree + "/readonly.txt", "read only\n");
  writeFile(tree + "/stored.txt", "hello stored\n");
  writeFile(tree + "/secret.txt", deflatedContent());
  writeFile(tree + "/secret_stored.txt", "stored secret\n");
  ::chmod((tree + "/readonly.txt").c_str(), 0444);
  // The times are set after the file is written so the write does not change them; zip then
  // records them in the entry.
  runIn(tree, "touch -m -d @" + std::to_string(kDeflatedModified) + " dir/deflated.txt && touch -a -d @" +
                  std::to_string(kDeflatedAccessed) + " dir/deflated.txt");
  // TZ sets the local time zip turns into DOS times; `-0` stores without compression, `-P`
  // encrypts, and the `-` output makes zip write the archive to a pipe.
  runIn(tree, std::string("TZ=") + kTestZone +
                  " zip -q -r ../infozip.zip dir readonly.txt"
                  " && zip -q -0 ../infozip.zip stored.txt"
                  " && zip -q -P " + kPassword + " ../infozip.zip secret.txt"
                  " && zip -q -0 -P " + kPassword + " ../infozip.zip secret_stored.txt"
                  " && zip -q -P " + kPassword + " - secret.txt > ../streamed.zip");
  return folder + "/infozip.zip";
}

std::string makePythonArchive(const std::string &folder) {
  // Host 3 makes external_attr carry the Unix mode in its high 16 bits; dosattr.txt uses host 0
  // with the raw attributes instead.
  runPython(folder, R"(
import struct, zipfile
when = (2020, 5, 17, 13, 45, 30)
big = bytes((i * 7 + i // 256) % 251 for i in range(40000))
def add(z, name, data, mode, host=3, extra=b'', attributes=None):
    info = zipfile.ZipInfo(name, when)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = host
    info.external_attr = attributes if attributes is not None else mode << 16
    info.extra = extra
    z.writestr(info, data)
with zipfile.ZipFile('python.zip', 'w') as z:
    add(z, 'big.bin', big, 0o100644)
    add(z, 'mode644.txt', b'rw', 0o100644)
    add(z, 'mode444.txt', b'ro', 0o100444)
    add(z, 'folder/', b'', 0o40755)
    add(z, 'dosattr.txt', b'dos', 0, host=0, attributes=0x21)
    padding = struct.pack('<HH', 0xcafe, 300) + bytes(300)
    stamp = struct.pack('<HHBi', 0x5455, 5, 1, 1234567890)
    add(z, 'utonly.txt', b'ut', 0o100644, extra=padding + stamp)
    add(z, 'empty.txt', b'', 0o100644)
)");
  return folder + "/python.zip";
}

} // namespace pixlib::testing
