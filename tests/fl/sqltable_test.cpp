// The query result model on real SQLite databases kept in a temporary folder.
#include "fl/sqltable.h"

#include "stdout_capture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace pixlib {
namespace {

using testing_support::StdoutCapture;
using testing_support::TempDir;

// An SQLite file of its own, open for the test's length.
class Database {
public:
  // Each Database makes its own temporary folder and opens test.db in it.
  Database() { open(); }
  // After an explicit close, this passes a null handle, which sqlite3_close accepts as a no-op.
  ~Database() { close(); }

  void exec(const std::string &sql) {
    char *error = nullptr;
    // sqlite3_exec allocates the error text; it is copied, then freed with sqlite3_free.
    const int result = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    // A fatal assertion in a helper returns from exec only, not from the calling test.
    ASSERT_EQ(result, SQLITE_OK) << message << "\n" << sql;
  }
  sqlite3 *handle() const { return db_; }
  // What sqlite3_close says: busy when a statement was left unfinalized.
  int close() {
    const int result = sqlite3_close(db_);
    db_ = nullptr;
    return result;
  }

private:
  void open() { sqlite3_open((dir_ / "test.db").c_str(), &db_); }

  // Declared before db_, so the folder is removed after the destructor has closed the file.
  TempDir dir_;
  sqlite3 *db_ = nullptr;
};

// The values of a default sqlvalue: zero numbers, false, and non-null empty strings. get returns
// these for cells it cannot read.
void expectFresh(const sqlvalue &v) {
  EXPECT_EQ(v.ival, 0);
  EXPECT_FALSE(v.bval);
  EXPECT_EQ(v.lval, 0);
  EXPECT_EQ(v.fval, 0.0f);
  ASSERT_NE(v.cval, nullptr);
  EXPECT_STREQ(v.cval, "");
  ASSERT_NE(v.text, nullptr);
  EXPECT_STREQ(v.text, "");
  EXPECT_EQ(v.xval, 0);
  EXPECT_EQ(v.sval, "");
}

// Tells a null pointer from "" in messages.
std::string textOrNull(const char *text) { return text ? "\"" + std::string(text) + "\"" : "null"; }


// A copy would free the same texts twice.
static_assert(!std::is_copy_constructible_v<sqltable> && !std::is_copy_assignable_v<sqltable>);

TEST(SqlTable, DeclaredTypeChoosesHowAColumnIsKept) {
  struct Case {
    const char *declared;
    std::int32_t code;
    const char *shown; // the value 12 as getAsChar gives it back
  };
  // Integer columns show 12 plainly and real ones as "12.0"; every other type, NUMERIC, DATE, BLOB
  // and none included, keeps SQLite's text "12".
  const Case cases[] = {
      {"INTEGER", sqltable::integerColumn, "12"},
      {"BIGINT", sqltable::integerColumn, "12"},
      {"BOOLEAN", sqltable::integerColumn, "12"},
      {"POINT", sqltable::integerColumn, "12"},
      {"tinyint", sqltable::integerColumn, "12"},
      {"DOUBLE PRECISION", sqltable::realColumn, "12.0"},
      {"FLOAT", sqltable::realColumn, "12.0"},
      {"Real", sqltable::realColumn, "12.0"},
      {"FLOATING POINT", sqltable::integerColumn, "12"}, // "int" is looked for first
      {"NUMERIC", sqltable::textColumn, "12"},
      {"DATE", sqltable::textColumn, "12"},
      {"VARCHAR(20)", sqltable::textColumn, "12"},
      {"BLOB", sqltable::textColumn, "12"},
      {"", sqltable::textColumn, "12"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.declared);
    Database db;
    db.exec(std::string("CREATE TABLE t(v ") + c.declared + "); INSERT INTO t VALUES (12)");
    sqltable table(db.handle(), "SELECT v FROM t");
    ASSERT_EQ(table.type, std::vector<std::int32_t>{c.code});
    // A lone column is the first of its kind, so its slot is 0.
    EXPECT_EQ(table.slot, std::vector<std::int32_t>{0});
    EXPECT_EQ(table.intcols.size(), c.code == sqltable::integerColumn ? 1u : 0u);
    EXPECT_EQ(table.realcols.size(), c.code == sqltable::realColumn ? 1u : 0u);
    EXPECT_EQ(table.textcols.size(), c.code == sqltable::textColumn ? 1u : 0u);
    ASSERT_EQ(table.nrows, 1);
    EXPECT_STREQ(table.getAsChar(0, 0), c.shown);
    const sqlvalue v = table.get(0, 0);
    // Only the field for the column's kind is filled; the rest keep their fresh values, text being
    // "".
    EXPECT_EQ(v.ival, c.code == sqltable::integerColumn ? 12 : 0);
    EXPECT_EQ(v.fval, c.code == sqltable::realColumn ? 12.0f : 0.0f);
    EXPECT_EQ(textOrNull(v.text), c.code == sqltable::textColumn ? "\"12\"" : "\"\"");
  }
}

TEST(SqlTable, ComputedColumnsAreTextEvenWhenNumbers) {
  Database db;
  db.exec("CREATE TABLE t(id INTEGER, r REAL); INSERT INTO t VALUES (1, 0.5), (2, 1.5), (3, 2.5)");
  // Aggregates and expressions have no declared type, so their columns are text even when every
  // value is a number.
  sqltable table(db.handle(), "SELECT count(*), max(id), sum(r), 1 + 1 AS two FROM t");
  EXPECT_EQ(table.type, (std::vector<std::int32_t>(4, sqltable::textColumn)));
  EXPECT_EQ(table.slot, (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(table.names, (std::vector<std::string>{"count(*)", "max(id)", "sum(r)", "two"}));
  ASSERT_EQ(table.nrows, 1);
  EXPECT_STREQ(table.get(0, 0).text, "3");
  EXPECT_STREQ(table.get(1, 0).text, "3");
  // 0.5 + 1.5 + 2.5.
  EXPECT_STREQ(table.get(2, 0).text, "4.5");
  EXPECT_STREQ(table.getAsChar(3, 0), "2");
}

TEST(SqlTable, ColumnsOfEachKindFindTheirValuesThroughSlot) {
  Database db;
  db.exec("CREATE TABLE t(a INTEGER, b TEXT, c REAL, d INT, e TEXT, f DOUBLE);"
          "INSERT INTO t VALUES (1, 'one', 1.5, -10, 'uno', -0.25), (2, 'two', 2.5, -20, 'dos', 1e6)");
  sqltable table(db.handle(), "SELECT * FROM t");
  EXPECT_EQ(table.type, (std::vector<std::int32_t>{1, 3, 2, 1, 3, 2}));
  // slot indexes a column's own kind: a and d are intcols 0 and 1, b and e textcols 0 and 1, c and
  // f realcols 0 and 1.
  EXPECT_EQ(table.slot, (std::vector<std::int32_t>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(table.intcols, (std::vector<std::vector<std::int32_t>>{{1, 2}, {-10, -20}}));
  EXPECT_EQ(table.realcols, (std::vector<std::vector<float>>{{1.5f, 2.5f}, {-0.25f, 1e6f}}));
  ASSERT_EQ(table.textcols.size(), 2u);
  EXPECT_STREQ(table.textcols[1][0], "uno");
  // -0.25 shows as "-0.2" because "%.1f" rounds the exact tie to even; 1e6 is written in full.
  const std::vector<std::vector<std::string>> shown = {{"1", "one", "1.5", "-10", "uno", "-0.2"},
                                                       {"2", "two", "2.5", "-20", "dos", "1000000.0"}};
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 6; ++col)
      EXPECT_EQ(textOrNull(table.getAsChar(col, row)), "\"" + shown[row][col] + "\"") << col << "," << row;
  EXPECT_EQ(table.get("d", 1).ival, -20);
  EXPECT_EQ(table.get("f", 0).fval, -0.25f);
  EXPECT_STREQ(table.get("e", 1).text, "dos");
}

TEST(SqlTable, RealsAreNarrowedAndShownWithOneDecimal) {
  struct Case {
    const char *literal;
    float stored;
    const char *shown;
  };
  // 16777217 is 2^24 + 1, which a float cannot hold, so 16777216 is stored.
  const Case cases[] = {
      {"7", 7.0f, "7.0"},
      {"0.1", 0.1f, "0.1"},
      {"-3.25", -3.25f, "-3.2"}, // "%.1f" of the float; ties go to even
      {"16777217", 16777216.0f, "16777216.0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.literal);
    Database db;
    db.exec(std::string("CREATE TABLE t(r FLOAT); INSERT INTO t VALUES (") + c.literal + ")");
    sqltable table(db.handle(), "SELECT r FROM t");
    ASSERT_EQ(table.nrows, 1);
    EXPECT_EQ(table.get(0, 0).fval, c.stored);
    EXPECT_STREQ(table.getAsChar(0, 0), c.shown);
  }
}

TEST(SqlTable, NullReadsAsZeroOrNullText) {
  Database db;
  db.exec("CREATE TABLE t(i INTEGER, r REAL, s TEXT, d DATE); INSERT INTO t VALUES (NULL, NULL, NULL, NULL)");
  sqltable table(db.handle(), "SELECT * FROM t");
  ASSERT_EQ(table.nrows, 1);
  // An integer NULL reads as 0, a real one as 0.0, and a text NULL as a null pointer from get,
  // getAsChar and textcols alike.
  EXPECT_EQ(table.get(0, 0).ival, 0);
  EXPECT_STREQ(table.getAsChar(0, 0), "0");
  EXPECT_EQ(table.get(1, 0).fval, 0.0f);
  EXPECT_STREQ(table.getAsChar(1, 0), "0.0");
  for (int col : {2, 3}) {
    EXPECT_EQ(table.get(col, 0).text, nullptr);
    EXPECT_EQ(table.getAsChar(col, 0), nullptr);
    EXPECT_EQ(table.textcols[table.slot[col]][0], nullptr);
  }
  // NULL has no text: each column is as wide as its name, or 3 and 4 for numbers.
  EXPECT_EQ(table.width, (std::vector<std::int32_t>{4, 3, 1, 1}));
}

TEST(SqlTable, WidthIsTheLargestOfNameAndValueCandidates) {
  struct Case {
    const char *what;
    const char *column; // name and declared type
    std::vector<const char *> values;
    std::int32_t width;
  };
  // A value's text of L bytes gives L / 4 + 4 in integer columns and L / 4 + 3 in real ones, text
  // counts its L bytes, and the name's length wins when larger. "123456" gives 6 / 4 + 4 = 5,
  // "1234.5678" gives 9 / 4 + 3 = 5, and 19 bytes of text in a real column give 4 + 3 = 7.
  const Case cases[] = {
      {"integers of 1 and 6 characters", "id INTEGER", {"7", "123456"}, 5},
      {"a long name over small integers", "a_long_name INTEGER", {"1", "22"}, 11},
      {"a negative integer counts its sign", "n INTEGER", {"-12345678"}, 6},
      {"eight letters", "t TEXT", {"'abcdefgh'"}, 8},
      {"text counts bytes, not letters", "t TEXT", {"'Привет'"}, 12},
      {"a number in a text column", "t TEXT", {"123"}, 3},
      {"the empty text", "tt TEXT", {"''"}, 2},
      {"a real of 3 characters", "r REAL", {"0.1"}, 3},
      {"a real of 9 characters", "r REAL", {"1234.5678"}, 5},
      {"a whole real is written 7.0", "r REAL", {"7", "1"}, 3},
      {"text in a real column", "r REAL", {"'a word of twenty ch'"}, 7},
      {"widest of several", "t TEXT", {"'ab'", "'abcdef'", "'abc'"}, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Database db;
    db.exec(std::string("CREATE TABLE t(") + c.column + ")");
    for (const char *value : c.values)
      db.exec(std::string("INSERT INTO t VALUES (") + value + ")");
    sqltable table(db.handle(), "SELECT * FROM t");
    ASSERT_EQ(table.nrows, static_cast<std::int32_t>(c.values.size()));
    EXPECT_EQ(table.width, std::vector<std::int32_t>{c.width});
  }
}

// The widths of numbers are worked out without asking SQLite for their text
// where that is safe; they must still be what SQLite's text gives.
TEST(SqlTable, NumberWidthsFollowSqlitesOwnText) {
  // Integers at every power of ten, both sides of it, and the 32- and 64-bit limits, where the
  // digit count changes.
  std::vector<sqlite3_int64> integers = {0, 1, -1, 9, 10, -10, 99, 100, 999, 1000, 9999, 10000, -9999, 123456789,
                                         INT64_MAX, INT64_MIN, INT64_MIN + 1, 2147483647, -2147483648LL};
  for (sqlite3_int64 power = 10; power <= INT64_MAX / 10; power *= 10)
    integers.insert(integers.end(), {power - 1, power, -power, -power + 1});
  std::vector<double> reals = {0.0, -0.0, 0.1, 0.5, 1.0 / 3, 2.0 / 3, -123.45, 7, 100, 1e-4, 1e-5, 1.25e-7,
                               1e-8, 9.99e-9, 1e14, 99999999999999.95, 1e15, 999999999999999.5, 1e21, 9.999e21,
                               1e22, 1e23, 1e100, -1e-100, 5e-324, 1.7976931348623157e308, 1234567890123455.0,
                               0.1234567890123455, HUGE_VAL, -HUGE_VAL};
  for (int e = -10; e <= 24; ++e) {
    const double power = std::pow(10.0, e);
    // Each power of ten, its two neighbouring doubles and its negation.
    reals.insert(reals.end(), {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL), -power});
  }
  // A fixed seed gives the same values in every run.
  std::mt19937_64 random(20261213);
  for (int i = 0; i < 3000; ++i) {
    // 53 random bits, so the conversion to double below is exact.
    const std::int64_t mantissa = static_cast<std::int64_t>(random() >> 11);
    // Shifting by 0 to 63 bits spreads magnitudes from full 64-bit values down to 0 or -1.
    integers.push_back(static_cast<sqlite3_int64>(random()) >> (random() % 64));
    // Any magnitude, short decimals, and values half-way between two 15-digit ones.
    reals.push_back(std::ldexp(static_cast<double>(mantissa), static_cast<int>(random() % 150) - 110));
    reals.push_back(static_cast<double>(random() % 100000000) / std::pow(10.0, random() % 10));
    // For example, 123456789012345 with "5e-3" appended reads as 123456789012345.5e-3, 16 digits
    // ending in 5.
    reals.push_back(std::strtod((std::to_string(100000000000000 + random() % 900000000000000) + "5e" +
                                 std::to_string(static_cast<int>(random() % 34) - 25))
                                    .c_str(),
                                nullptr));
  }
  Database db;
  db.exec("CREATE TABLE t(i INTEGER, r REAL)");
  // One transaction commits all the inserts at once.
  db.exec("BEGIN");
  sqlite3_stmt *insert = nullptr;
  sqlite3_prepare_v2(db.handle(), "INSERT INTO t VALUES (?, ?)", -1, &insert, nullptr);
  // The shorter list repeats from its start, so every integer and every real is stored.
  const std::size_t rows = std::max(integers.size(), reals.size());
  for (std::size_t row = 0; row < rows; ++row) {
    sqlite3_bind_int64(insert, 1, integers[row % integers.size()]);
    sqlite3_bind_double(insert, 2, reals[row % reals.size()]);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  db.exec("COMMIT");

  sqlite3_stmt *lengths = nullptr;
  // The lengths of SQLite's own text for each value give the expected widths.
  sqlite3_prepare_v2(db.handle(), "SELECT rowid, i, length(CAST(i AS TEXT)), r, length(CAST(r AS TEXT)) FROM t", -1,
                     &lengths, nullptr);
  int mismatches = 0;
  // Stops after ten mismatches to keep the failure output short.
  while (sqlite3_step(lengths) == SQLITE_ROW && mismatches < 10) {
    const std::string row = std::to_string(sqlite3_column_int64(lengths, 0));
    // The columns are named i and r, one character, so the number candidate, at least 3, always
    // decides.
    const std::vector<std::int32_t> expected = {sqlite3_column_int(lengths, 2) / 4 + 4,
                                                sqlite3_column_int(lengths, 4) / 4 + 3};
    // One table per row, so each width comes from that row's values only.
    sqltable table(db.handle(), ("SELECT i, r FROM t WHERE rowid = " + row).c_str());
    if (table.width != expected) {
      ++mismatches;
      ADD_FAILURE() << "integer " << sqlite3_column_text(lengths, 1) << ", real " << sqlite3_column_text(lengths, 3)
                    << ": widths " << table.width[0] << ", " << table.width[1] << " instead of " << expected[0] << ", "
                    << expected[1];
    }
  }
  sqlite3_finalize(lengths);
}

TEST(SqlTable, GetByNameAndByIndex) {
  Database db;
  db.exec("CREATE TABLE t(id INTEGER, name TEXT); INSERT INTO t VALUES (10, 'ten'), (20, 'twenty')");
  sqltable table(db.handle(), "SELECT id, name, id * 2 AS name FROM t");
  // Of two columns called name, the later one is the one found.
  EXPECT_EQ(table.colindex.at("name"), 2);
  // Row 1's id * 2 is 40, and as a computed column it reads as text.
  EXPECT_STREQ(table.get("name", 1).text, "40");
  EXPECT_EQ(table.get("id", 1).ival, 20);

  // An unknown name reads column 0 and stays in the map as column 0.
  EXPECT_EQ(table.get("missing", 1).ival, 20);
  EXPECT_EQ(table.get("missing", 0).ival, 10);
  EXPECT_EQ(table.colindex.at("missing"), 0);
  // The map gains "missing", but names does not grow.
  EXPECT_EQ(table.names.size(), 3u);
}

TEST(SqlTable, CellsOutsideTheTableReadAsFreshRecords) {
  Database db;
  db.exec("CREATE TABLE t(i INTEGER, r REAL, s TEXT); INSERT INTO t VALUES (5, 2.5, 'x'), (6, 3.5, 'y')");
  sqltable table(db.handle(), "SELECT * FROM t");
  // Negative indexes, and ones at the column count (3) or the row count (2).
  const std::pair<int, int> outside[] = {{-1, 0}, {3, 0}, {0, -1}, {1, 2}, {2, 2}, {1000, 1000}};
  for (auto [col, row] : outside) {
    SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
    expectFresh(table.get(col, row));
  }
  expectFresh(table.get("s", 2));
  // A default-made sqlvalue is the reference for the checks above.
  expectFresh(sqlvalue{});
}

TEST(SqlTable, GetTracesTheColumnType) {
  Database db;
  db.exec("CREATE TABLE t(i INTEGER, r REAL, s TEXT); INSERT INTO t VALUES (5, 2.5, 'x')");
  sqltable table(db.handle(), "SELECT * FROM t");
  StdoutCapture capture;
  table.get(2, 0);
  table.get(0, 0);
  table.get("r", 7);
  // Each get prints its column's type code before reading, even for row 7, outside the table.
  EXPECT_EQ(capture.text(), "\ntype[col]: 3\ntype[col]: 1\ntype[col]: 2");
}

TEST(SqlTable, ZeroRowsKeepTheColumns) {
  Database db;
  db.exec("CREATE TABLE t(id INTEGER, price REAL, label TEXT)");
  sqltable table(db.handle(), "SELECT * FROM t");
  EXPECT_EQ(table.nrows, 0);
  EXPECT_EQ(table.names, (std::vector<std::string>{"id", "price", "label"}));
  EXPECT_EQ(table.type, (std::vector<std::int32_t>{1, 2, 3}));
  // With no rows, widths come from the names alone: "id" 2, "price" 5, "label" 5.
  EXPECT_EQ(table.width, (std::vector<std::int32_t>{2, 5, 5}));
  // One empty vector for the one column of each kind.
  EXPECT_EQ(table.intcols, std::vector<std::vector<std::int32_t>>(1));
  EXPECT_EQ(table.realcols, std::vector<std::vector<float>>(1));
  EXPECT_EQ(table.textcols, std::vector<std::vector<char *>>(1));
  for (int col = 0; col < 3; ++col)
    expectFresh(table.get(col, 0));
}

TEST(SqlTable, AStatementThatDoesNotPrepareGivesAnEmptyTable) {
  // A syntax error, an unknown table, an unknown column and an empty statement.
  const char *statements[] = {"SELEC 1", "SELECT * FROM no_such_table", "SELECT no_such_column FROM t", ""};
  for (const char *sql : statements) {
    SCOPED_TRACE(sql);
    Database db;
    db.exec("CREATE TABLE t(id INTEGER); INSERT INTO t VALUES (1)");
    sqltable table(db.handle(), sql);
    EXPECT_EQ(table.nrows, 0);
    EXPECT_TRUE(table.names.empty());
    EXPECT_TRUE(table.type.empty());
    EXPECT_TRUE(table.slot.empty());
    EXPECT_TRUE(table.width.empty());
    EXPECT_TRUE(table.colindex.empty());
    EXPECT_TRUE(table.intcols.empty() && table.realcols.empty() && table.textcols.empty());
    expectFresh(table.get(0, 0));
    expectFresh(table.get("id", 0));
    // close succeeding shows that no prepared statement was left open.
    EXPECT_EQ(db.close(), SQLITE_OK);
  }
}

TEST(SqlTable, AFailingStepKeepsTheRowsBeforeIt) {
  Database db;
  db.exec("CREATE TABLE t(x INTEGER); INSERT INTO t VALUES (1), (2), (3), (4)");
  // abs() of the smallest 64-bit integer fails with an overflow at the third row.
  sqltable table(db.handle(),
                 "SELECT x, CASE WHEN x = 3 THEN abs(x - 3 - 9223372036854775807 - 1) ELSE x END AS y FROM t");
  // Rows 1 and 2 are kept; the error at row 3 ends reading.
  EXPECT_EQ(table.nrows, 2);
  // y is computed, so it is text, and intcols holds only x.
  EXPECT_EQ(table.intcols, (std::vector<std::vector<std::int32_t>>{{1, 2}}));
  ASSERT_EQ(table.textcols.size(), 1u);
  ASSERT_EQ(table.textcols[0].size(), 2u);
  EXPECT_STREQ(table.textcols[0][1], "2");
  EXPECT_EQ(db.close(), SQLITE_OK) << "the statement is finalized";
}

TEST(SqlTable, OutlivesTheStatementAndTheConnection) {
  auto db = std::make_unique<Database>();
  // b is declared BLOB, so it becomes a text column.
  db->exec("CREATE TABLE t(s TEXT, b BLOB); INSERT INTO t VALUES ('first', 'bytes'), ('second', NULL)");
  sqltable table(db->handle(), "SELECT * FROM t");
  // The connection closes cleanly before any read, and the reads below still succeed from the
  // table's own copies.
  EXPECT_EQ(db->close(), SQLITE_OK);
  db.reset();
  EXPECT_STREQ(table.get(0, 0).text, "first");
  EXPECT_STREQ(table.getAsChar(0, 1), "second");
  EXPECT_STREQ(table.get("b", 0).text, "bytes");
  EXPECT_EQ(table.get("b", 1).text, nullptr);
}

TEST(SqlTable, NumberTextStaysUntilTheNextCall) {
  Database db;
  db.exec("CREATE TABLE t(i INTEGER, r REAL); INSERT INTO t VALUES (42, 1.25)");
  sqltable table(db.handle(), "SELECT * FROM t");
  const char *integer = table.getAsChar(0, 0);
  // A get in between leaves the text from getAsChar as it was.
  table.get(0, 0);
  EXPECT_STREQ(integer, "42");
  const char *real = table.getAsChar(1, 0);
  // "%.1f" rounds the tie 1.25 to even.
  EXPECT_STREQ(real, "1.2");
}

TEST(SqlTable, ReadsEveryRowOfALargeResult) {
  constexpr int kRows = 100000;
  Database db;
  db.exec("CREATE TABLE big(id INTEGER, half REAL, label TEXT)");
  // A recursive CTE counts 1 to kRows and inserts i, i * 0.5 and "row i".
  db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
          ") INSERT INTO big SELECT i, i * 0.5, 'row ' || i FROM n");
  sqltable table(db.handle(), "SELECT * FROM big");
  ASSERT_EQ(table.nrows, kRows);
  ASSERT_EQ(table.intcols.size(), 1u);
  ASSERT_EQ(table.realcols.size(), 1u);
  ASSERT_EQ(table.textcols.size(), 1u);
  ASSERT_EQ(table.intcols[0].size(), static_cast<std::size_t>(kRows));
  ASSERT_EQ(table.realcols[0].size(), static_cast<std::size_t>(kRows));
  ASSERT_EQ(table.textcols[0].size(), static_cast<std::size_t>(kRows));
  for (int row = 0; row < kRows; ++row) {
    const int i = row + 1;
    // The real is compared after narrowing to float, as the table keeps it; the loop stops at the
    // first wrong row.
    if (table.intcols[0][row] != i || table.realcols[0][row] != static_cast<float>(i * 0.5) ||
        textOrNull(table.textcols[0][row]) != "\"row " + std::to_string(i) + "\"") {
      ADD_FAILURE() << "row " << row << ": " << table.intcols[0][row] << " " << table.realcols[0][row] << " "
                    << textOrNull(table.textcols[0][row]);
      break;
    }
  }
  // "100000" is 6 characters, "50000.0" 7 and "row 100000" 10.
  EXPECT_EQ(table.width, (std::vector<std::int32_t>{5, 4, 10}));
}

} // namespace
} // namespace pixlib
