/*
 * Turns what minizip reports about an entry into a ZIPENTRY record. fillEntryRecord cleans the
 * stored name, maps the host's external attributes and converts the DOS local date and time
 * through splitDos, isValid and mktime. A "UT" extra-field block can then replace single times.
 * dosdatetime2filetime shares the validation but counts days itself as UTC. Every time passes
 * through timet2filetime, and an invalid or failed conversion gives 0.
 */
#include "unzip/zipentry.h"

#include "little_endian.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace pixlib {

namespace {

// This is the FILETIME of 1970-01-01 UTC, so a Unix time only needs scaling and shifting.
constexpr std::int64_t kFileTimeOfUnixEpoch = 116444736000000000;
constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;

struct DosFields {
  int year, month, day, hour, minute, second;
};

// The date holds 7 bits of years since 1980, 4 of month and 5 of day. The time holds 5 bits of
// hour, 6 of minute and 5 of half-seconds. For example, date 23137 and time 25541 give 2025-03-01
// 12:30:10. Nothing is checked here.
DosFields splitDos(unsigned short date, unsigned short time) {
  return {(date >> 9) + 1980, (date >> 5) & 15, date & 31,
          time >> 11,         (time >> 5) & 63, (time & 31) * 2};
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool isValid(const DosFields &f) {
  static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The bit widths allow minute 63 and second 62, so these bounds matter. The year needs no check
  // because it always lies in 1980..2107.
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.hour > 23 || f.minute > 59 || f.second > 59)
    return false;
  int days = kDaysInMonth[f.month - 1] + (f.month == 2 && isLeapYear(f.year) ? 1 : 0);
  return f.day <= days;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(int year, int month, int day) {
  // Counting from March puts the leap day last. For 1970-01-01 this gives year 1969, era 4,
  // yearOfEra 369, dayOfYear 306 and dayOfEra 135080, and 4 * 146097 + 135080 - 719468 = 0.
  year -= month <= 2;
  const int era = year / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

} // namespace

FILETIME timet2filetime(std::int64_t t) {
  return static_cast<FILETIME>(t * kFileTimeUnitsPerSecond + kFileTimeOfUnixEpoch);
}

FILETIME dosdatetime2filetime(unsigned short dosdate, unsigned short dostime) {
  const DosFields f = splitDos(dosdate, dostime);
  if (!isValid(f))
    return 0;
  const std::int64_t seconds =
      daysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
  return timet2filetime(seconds);
}

namespace detail {

FILETIME dosLocalToFileTime(unsigned short dosdate, unsigned short dostime) {
  const DosFields f = splitDos(dosdate, dostime);
  if (!isValid(f))
    return 0;
  std::tm fields{};
  fields.tm_year = f.year - 1900;
  fields.tm_mon = f.month - 1;
  fields.tm_mday = f.day;
  fields.tm_hour = f.hour;
  fields.tm_min = f.minute;
  fields.tm_sec = f.second;
  // Let the C library decide on daylight saving for that date, so a summer
  // time read in winter is not an hour off.
  fields.tm_isdst = -1;
  const std::time_t t = std::mktime(&fields);
  // A DOS year is at least 1980, so -1 can only mean that mktime failed, never a real instant.
  return t == static_cast<std::time_t>(-1) ? 0 : timet2filetime(t);
}

std::string cleanEntryName(std::string name) {
  static const char *const kSteps[] = {"\\..\\", "\\../", "/../", "/..\\"};
  // The loop repeats because a cut can expose a new drive prefix or separator. For example,
  // "C:\a\..\b" loses "C:", then "\", then "a\..\", and ends as "b".
  for (;;) {
    while (!name.empty()) {
      if (name.size() >= 2 && name[1] == ':')
        name.erase(0, 2);
      else if (name[0] == '/' || name[0] == '\\')
        name.erase(0, 1);
      else
        break;
    }
    bool cut = false;
    // The steps are tried in listed order, and the first one found anywhere in the name cuts, not
    // the earliest position.
    for (const char *step : kSteps) {
      const std::size_t at = name.find(step);
      if (at != std::string::npos) {
        name.erase(0, at + std::strlen(step));
        cut = true;
        break;
      }
    }
    if (!cut)
      return name;
  }
}

bool hasParentStep(const std::string &name) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find_first_of("/\\", start);
    // Each segment between separators is compared with "..". "a/../b" gives true, while "a..b" and
    // the empty name give false.
    if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
      return true;
    if (end == std::string::npos)
      return false;
    start = end + 1;
  }
}

std::uint32_t entryAttributes(unsigned host, std::uint32_t external) {
  if (host == 0 || host == 7 || host == 11 || host == 14)
    return external & (ZipAttrDirectory | ZipAttrArchive | ZipAttrHidden | ZipAttrReadOnly | ZipAttrSystem);
  // Other hosts keep a Unix mode in the high half. 040000 marks a directory, and a missing
  // owner-write bit 0200 makes the entry read-only. For example, 0x41ED0000 (mode 040755) gives
  // Directory | Archive.
  const std::uint32_t mode = external >> 16;
  std::uint32_t attributes = ZipAttrArchive;
  if (mode & 040000)
    attributes |= ZipAttrDirectory;
  if (!(mode & 0200))
    attributes |= ZipAttrReadOnly;
  return attributes;
}

void applyExtendedTimestamp(const unsigned char *extra, std::size_t size, ZIPENTRY *ze) {
  constexpr std::uint16_t kExtendedTimestampId = 0x5455; // "UT" read little-endian
  std::size_t pos = 0;
  // Each block is a 2-byte id, a 2-byte size and its data, with dataEnd clamped to the buffer. A
  // block is read only if at least one byte follows its header.
  while (pos + 5 <= size) {
    const std::uint16_t id = le16(extra + pos);
    const std::size_t dataStart = pos + 4;
    const std::size_t dataEnd = std::min(size, dataStart + le16(extra + pos + 2));
    if (id == kExtendedTimestampId) {
      if (dataStart == dataEnd)
        return;
      // Flag bits 0, 1 and 2 announce the modify, access and create times, each a signed 32-bit
      // Unix time. A truncated time stops the parse, and earlier times stay applied.
      const unsigned flags = extra[dataStart];
      FILETIME *const targets[] = {&ze->modify_time, &ze->access_time, &ze->create_time};
      std::size_t at = dataStart + 1;
      for (unsigned bit = 0; bit < 3; ++bit) {
        if (!(flags & (1u << bit)))
          continue;
        if (dataEnd - at < 4)
          return;
        *targets[bit] = timet2filetime(static_cast<std::int32_t>(le32(extra + at)));
        at += 4;
      }
      return;
    }
    pos = dataStart + le16(extra + pos + 2);
  }
}

void fillEntryRecord(std::int32_t index, const StoredEntry &stored, ZIPENTRY *ze) {
  *ze = ZIPENTRY{};
  ze->index = index;
  const std::string name = cleanEntryName(stored.name);
  const std::size_t kept = std::min(name.size(), sizeof ze->name - 1);
  std::memcpy(ze->name, name.data(), kept);
  ze->name[kept] = '\0';
  ze->attributes = entryAttributes(stored.host, stored.external_attributes);
  ze->packed_size = stored.packed_size;
  ze->size = stored.size;
  const FILETIME dosTime = dosLocalToFileTime(static_cast<unsigned short>(stored.dos_datetime >> 16),
                                              static_cast<unsigned short>(stored.dos_datetime & 0xffff));
  // The DOS time fills all three times first, so the extended timestamp read afterwards wins for
  // each time it holds.
  ze->access_time = ze->create_time = ze->modify_time = dosTime;
  if (stored.local_extra != nullptr)
    applyExtendedTimestamp(stored.local_extra, stored.local_extra_size, ze);
}

} // namespace detail
} // namespace pixlib
