#include "fl/sqltable.h"

#include "text/stringf.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace pixlib {
namespace {

sqltable::ColumnType typeOfDeclared(const char *declared) {
  const std::string lowered = toLower(declared ? declared : "expression");
  if (containsAny(lowered, {"bool", "int"}, false))
    return sqltable::integerColumn;
  if (containsAny(lowered, {"real", "float", "double"}, false))
    return sqltable::realColumn;
  return sqltable::textColumn;
}

// 10^0 to 10^19, all that an unsigned 64-bit integer holds.
constexpr auto kPowersOfTen64 = [] {
  std::array<unsigned long long, 20> powers{};
  unsigned long long power = 1;
  for (unsigned long long &p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// Bytes of the text SQLite makes of an integer.
int integerTextLength(sqlite3_int64 value) {
  const unsigned long long magnitude = value < 0 ? 0 - static_cast<unsigned long long>(value) : value;
  int digits = 1;
  while (digits < 20 && magnitude >= kPowersOfTen64[digits])
    ++digits;
  return digits + (value < 0 ? 1 : 0);
}

// `mantissa` * 2^binaryExponent * 10^decimalShift as a whole number and
// the fraction left over, remainder / denominator, computed exactly.
struct Scaled {
  unsigned __int128 whole, remainder, denominator;
};

Scaled scaleExactly(std::uint64_t mantissa, int binaryExponent, int decimalShift) {
  unsigned __int128 numerator = mantissa, denominator = 1;
  for (int shift = decimalShift; shift > 0; shift -= 19)
    numerator *= kPowersOfTen64[std::min(shift, 19)];
  if (decimalShift < 0)
    denominator = kPowersOfTen64[-decimalShift];
  if (binaryExponent >= 0)
    numerator <<= binaryExponent;
  else
    denominator <<= -binaryExponent;
  if (decimalShift >= 0 && binaryExponent < 0) // the common case: a power of two below
    return {numerator >> -binaryExponent, numerator & (denominator - 1), denominator};
  return {numerator / denominator, numerator % denominator, denominator};
}

// Bytes of the text SQLite makes of a real, worked out here because having
// SQLite format a real costs more than reading the rest of the row. SQLite
// writes 15 significant digits without trailing zeros but with at least one
// digit after the point, in exponent form ("1.5e+20", "1.0e-05") below 1e-4
// and from 1e15 up. The digits are rounded exactly here, while SQLite rounds
// with long double arithmetic that strays by a few hundred-thousandths of a
// unit of the 15th digit: for a value that close to half-way, -1 leaves the
// answer to SQLite, as it does for magnitudes outside 1e-7 to 1e22.
int realTextLength(double value) {
  if (value == 0)
    return 3; // "0.0", for -0.0 too
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-7 && magnitude < 1e22))
    return -1;
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const std::uint64_t mantissa = (bits & ((1ULL << 52) - 1)) | 1ULL << 52;
  const int binaryExponent = static_cast<int>(bits >> 52) - 1075; // of the whole-number mantissa
  // floor(log10) of the magnitude, or one less: 1233 / 4096 is just below log10(2).
  int exponent = ((binaryExponent + 52) * 1233) >> 12;
  // The 15 leading digits, from 1e14 up to 1e15, and what is left over.
  Scaled digits = scaleExactly(mantissa, binaryExponent, 14 - exponent);
  if (digits.whole >= kPowersOfTen64[15])
    digits = scaleExactly(mantissa, binaryExponent, 14 - ++exponent);
  const unsigned __int128 twice = 2 * digits.remainder;
  const unsigned __int128 offHalf = twice > digits.denominator ? twice - digits.denominator : digits.denominator - twice;
  if (offHalf * 128 < digits.denominator) // within a 256th of a unit of half-way
    return -1;
  auto rounded = static_cast<std::uint64_t>(digits.whole) + (twice > digits.denominator ? 1 : 0);
  if (rounded == kPowersOfTen64[15]) {
    rounded /= 10;
    ++exponent;
  }
  int significant = 15;
  for (int zeros : {8, 4, 2, 1}) // short values end in many zeros
    if (rounded % kPowersOfTen64[zeros] == 0) {
      rounded /= kPowersOfTen64[zeros];
      significant -= zeros;
    }
  const int sign = value < 0 ? 1 : 0;
  if (exponent < -4 || exponent > 14) // d.ddd, then e, the exponent's sign and two digits
    return sign + 2 + std::max(1, significant - 1) + 4;
  if (exponent < 0) // 0.000ddd
    return sign + 2 + (-exponent - 1) + significant;
  return sign + (exponent + 1) + 1 + std::max(1, significant - exponent - 1);
}

// A copy up to the first zero byte, where every reader of the copy stops.
char *copyOfText(const unsigned char *text) {
  if (!text)
    return nullptr;
  const std::size_t size = std::strlen(reinterpret_cast<const char *>(text)) + 1;
  char *copy = new char[size];
  std::memcpy(copy, text, size);
  return copy;
}

// Where one result column's values and width go while the rows are read.
struct Destination {
  sqltable::ColumnType type;
  std::vector<std::int32_t> *ints;
  std::vector<float> *reals;
  std::vector<char *> *texts;
  std::int32_t *width;
};

// Appends one value of the current row to `to`, widening the column as the
// value's text needs. Numbers of the column's own kind are measured here;
// any other value (NULL, text, a number of the other kind) by SQLite. The
// caller holds the connection's mutex, which makes `cell` safe to read.
void readValue(sqlite3_value *cell, Destination &to) {
  std::int32_t candidate = 0;
  switch (to.type) {
  case sqltable::integerColumn:
    if (sqlite3_value_type(cell) == SQLITE_INTEGER) {
      const sqlite3_int64 value = sqlite3_value_int64(cell);
      to.ints->push_back(static_cast<std::int32_t>(value)); // as sqlite3_value_int cuts it
      candidate = integerTextLength(value) / 4 + 4;
    } else {
      const int bytes = sqlite3_value_bytes(cell);
      to.ints->push_back(sqlite3_value_int(cell));
      candidate = bytes / 4 + 4;
    }
    break;
  case sqltable::realColumn:
    if (sqlite3_value_type(cell) == SQLITE_FLOAT) {
      const double value = sqlite3_value_double(cell);
      int bytes = realTextLength(value);
      if (bytes < 0)
        bytes = sqlite3_value_bytes(cell);
      to.reals->push_back(static_cast<float>(value));
      candidate = bytes / 4 + 3;
    } else {
      const int bytes = sqlite3_value_bytes(cell);
      to.reals->push_back(static_cast<float>(sqlite3_value_double(cell)));
      candidate = bytes / 4 + 3;
    }
    break;
  case sqltable::textColumn:
    candidate = sqlite3_value_bytes(cell);
    to.texts->push_back(copyOfText(sqlite3_value_text(cell)));
    break;
  }
  if (candidate > *to.width)
    *to.width = candidate;
}

} // namespace

sqltable::sqltable(sqlite3 *db, const char *sql) {
  sqlite3_stmt *statement = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  const int columns = sqlite3_column_count(statement);
  for (int i = 0; i < columns; ++i) {
    std::string name = sqlite3_column_name(statement, i);
    width.push_back(static_cast<std::int32_t>(name.size()));
    colindex[name] = i;
    names.push_back(std::move(name));
    const ColumnType code = typeOfDeclared(sqlite3_column_decltype(statement, i));
    type.push_back(code);
    switch (code) {
    case integerColumn:
      slot.push_back(static_cast<std::int32_t>(intcols.size()));
      intcols.emplace_back();
      break;
    case realColumn:
      slot.push_back(static_cast<std::int32_t>(realcols.size()));
      realcols.emplace_back();
      break;
    case textColumn:
      slot.push_back(static_cast<std::int32_t>(textcols.size()));
      textcols.emplace_back();
      break;
    }
  }

  // The containers are all made: pointers into them hold from here on.
  std::vector<Destination> destinations;
  for (int i = 0; i < columns; ++i) {
    Destination to{static_cast<ColumnType>(type[i]), nullptr, nullptr, nullptr, &width[i]};
    if (to.type == integerColumn)
      to.ints = &intcols[slot[i]];
    else if (to.type == realColumn)
      to.reals = &realcols[slot[i]];
    else
      to.texts = &textcols[slot[i]];
    destinations.push_back(to);
  }
  // Held for the whole read, as sqlite3_exec holds it. The column values
  // may then be read with the sqlite3_value_ calls, which unlike the
  // sqlite3_column_ ones do not each take the mutex: one locking call per
  // value, where telling its kind and reading it would take two or three.
  // Null unless the connection is serialized.
  sqlite3_mutex *connection = db ? sqlite3_db_mutex(db) : nullptr;
  sqlite3_mutex_enter(connection);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < columns; ++i)
      readValue(sqlite3_column_value(statement, i), destinations[i]);
    ++nrows;
  }
  sqlite3_finalize(statement);
  sqlite3_mutex_leave(connection);
}

sqltable::~sqltable() {
  for (std::vector<char *> &column : textcols)
    for (char *text : column)
      delete[] text;
}

sqlvalue sqltable::get(int col, int row) {
  const bool inside = col >= 0 && col < static_cast<int>(names.size());
  dbg("\n");
  dbg("type[col]");
  dbg(": ");
  dbg(inside ? type[col] : 0); // no type code is 0
  sqlvalue value;
  if (!inside || row < 0 || row >= nrows)
    return value;
  switch (type[col]) {
  case integerColumn:
    value.ival = intcols[slot[col]][row];
    break;
  case realColumn:
    value.fval = realcols[slot[col]][row];
    break;
  case textColumn:
    value.text = textcols[slot[col]][row];
    break;
  }
  return value;
}

sqlvalue sqltable::get(std::string name, int row) { return get(colindex[name], row); }

const char *sqltable::getAsChar(int col, int row) {
  switch (type[col]) {
  case integerColumn:
    numberText_ = std::to_string(intcols[slot[col]][row]);
    return numberText_.c_str();
  case realColumn:
    numberText_ = to_string(realcols[slot[col]][row], "%.1f");
    return numberText_.c_str();
  default:
    return textcols[slot[col]][row];
  }
}

} // namespace pixlib
