// The whole result of one SQLite query, read once into typed columns: the
// data source of the spreadsheet grid.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace pixlib {

/// One cell as `sqltable::get` hands it out. Only the member that fits the
/// column's type is filled; the others keep these defaults.
struct sqlvalue {
  std::int32_t ival = 0;
  bool bval = false;
  std::int64_t lval = 0;
  float fval = 0;
  const char *cval = "";
  /// The table's own text of a text cell (null for SQL NULL); valid while
  /// the table lives.
  const char *text = "";
  std::int64_t xval = 0;
  std::string sval;
};

/// The result of `sql` on `db`, read at construction and never changed.
/// Columns whose lower-cased declared type contains "bool" or "int" hold
/// 32-bit integers; else "real", "float" or "double" give floats; anything
/// else, and computed columns with no declared type, hold text.
class sqltable {
public:
  /// Codes of `type`.
  enum ColumnType : std::int32_t { integerColumn = 1, realColumn = 2, textColumn = 3 };

  std::vector<std::vector<std::int32_t>> intcols;
  std::vector<std::vector<float>> realcols;
  /// Owned zero-terminated copies; SQL NULL is a null pointer.
  std::vector<std::vector<char *>> textcols;
  /// By result column: its type code, ...
  std::vector<std::int32_t> type;
  /// ... the index of its values in intcols, realcols or textcols, ...
  std::vector<std::int32_t> slot;
  /// ... and its width in characters for the grid: the largest of the name's
  /// length and, by value, the text length (text), length / 4 + 4 (integer)
  /// or length / 4 + 3 (real).
  std::vector<std::int32_t> width;
  std::vector<std::string> names;
  /// Column name to index; of two columns with one name, the later one.
  std::unordered_map<std::string, std::int32_t> colindex;
  std::int32_t nrows = 0;

  /// Runs `sql` on `db`, which the caller keeps open meanwhile; other
  /// threads wait for the connection until all rows are read, as with
  /// sqlite3_exec. A statement that does not prepare gives an empty table; a
  /// step that fails keeps the rows read before it. Nothing is reported.
  sqltable(sqlite3 *db, const char *sql);
  ~sqltable();
  // The text copies have one owner.
  sqltable(const sqltable &) = delete;
  sqltable &operator=(const sqltable &) = delete;

  /// The cell at `col`, `row` (from 0), traced as "\ntype[col]: <code>" on the
  /// debug output; a fresh record for a cell outside the table.
  sqlvalue get(int col, int row);
  /// The same by column name. A name that is no column's is added to
  /// colindex as column 0, and so reads column 0.
  sqlvalue get(std::string name, int row);
  /// The cell as text: "%d", "%.1f" or the stored text (null for SQL NULL).
  /// `col` and `row` must lie inside the table. A number's text stays
  /// readable until the next call.
  const char *getAsChar(int col, int row);

private:
  std::string numberText_;
};

} // namespace pixlib
