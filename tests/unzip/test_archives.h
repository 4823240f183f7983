// The archives the reader tests open, made at test time by Info-ZIP `zip`
// and by Python's `zipfile`.
#pragma once

#include <cstdint>
#include <string>

namespace pixlib::testing {

/// Time zone in force while the archives are made and read: three hours east
/// of UTC, no daylight saving, so DOS local times are told from UTC ones.
inline constexpr const char *kTestZone = "PXT-3";

/// Times of Info-ZIP's dir/deflated.txt (Unix seconds, stored in its
/// extended timestamp as modification and access time).
inline constexpr std::int64_t kDeflatedModified = 1600000000;
inline constexpr std::int64_t kDeflatedAccessed = 1500000000;

/// Python's entries carry the DOS time 2020-05-17 13:45:30 (local), which is
/// this Unix time in kTestZone.
inline constexpr std::int64_t kPythonDosTime = 1589712330;
/// utonly.txt's extended timestamp (modification time only).
inline constexpr std::int64_t kUtOnlyModified = 1234567890;

inline constexpr const char *kPassword = "secret";

/// The 40000-byte content of Python's big.bin.
std::string bigContent();
/// The 5000-byte content of Info-ZIP's dir/deflated.txt.
std::string deflatedContent();

/// Makes `infozip.zip` in `folder`: dir/ (folder), dir/deflated.txt,
/// dir/sub/, readonly.txt (mode 0444), stored.txt (stored), and the
/// encrypted secret.txt (deflated) and secret_stored.txt (stored). Beside
/// it, `streamed.zip` holds secret.txt encrypted as zip writes it to a pipe:
/// sizes after the data, so the password check byte comes from the time.
std::string makeInfoZipArchive(const std::string &folder);

/// Makes `python.zip` in `folder`: big.bin, mode644.txt, mode444.txt,
/// folder/, dosattr.txt (DOS host, attributes 0x21), utonly.txt (a 300-byte
/// unknown extra block, then a timestamp with the modification time only)
/// and empty.txt (0 bytes).
std::string makePythonArchive(const std::string &folder);

} // namespace pixlib::testing
