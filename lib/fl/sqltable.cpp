#include "fl/sqltable.h"

#include "text/stringf.h"

#include <sqlite3.h>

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

char *copyOfText(sqlite3_stmt *statement, int column) {
  const unsigned char *text = sqlite3_column_text(statement, column);
  if (!text)
    return nullptr;
  // Measured after the text is fetched: only then is it in UTF-8.
  const std::size_t length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  char *copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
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

  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < columns; ++i) {
      const int bytes = sqlite3_column_bytes(statement, i);
      std::int32_t candidate = 0;
      switch (type[i]) {
      case realColumn:
        realcols[slot[i]].push_back(static_cast<float>(sqlite3_column_double(statement, i)));
        candidate = bytes / 4 + 3;
        break;
      case textColumn:
        textcols[slot[i]].push_back(copyOfText(statement, i));
        candidate = bytes;
        break;
      case integerColumn:
        intcols[slot[i]].push_back(sqlite3_column_int(statement, i));
        candidate = bytes / 4 + 4;
        break;
      }
      if (candidate > width[i])
        width[i] = candidate;
    }
    ++nrows;
  }
  sqlite3_finalize(statement);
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
