// Building an sqltable over a million rows of three columns against the
// least any reader of the same query must do: a plain sqlite3_step loop that
// copies the same values into the same kinds of vectors (32-bit integers,
// floats, owned text copies), the baseline. A second plain loop holds the
// connection's mutex throughout and reads as sqltable reads, to show what
// that alone is worth. All run on one in-memory database made at start, and
// all free what they copied inside the timed loop.
#include "fl/sqltable.h"
#include "ratio_reporter.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr int kRows = 1000000;

// One shape of result: the columns' declared types and how a row's values
// are made from its number i.
struct Shape {
  const char *name;
  const char *columns;
  const char *values;
};

const Shape kShapes[] = {
    {"integer real text", "a INTEGER, b REAL, c TEXT", "i, (i * 7919 % 100000) / 100.0, 'item ' || i"},
    {"integer real text, full-precision reals", "a INTEGER, b REAL, c TEXT", "i, i / 7.0, 'item ' || i"},
    {"three integers", "a INTEGER, b INTEGER, c INTEGER", "i, i * 3, -i"},
    {"three texts", "a TEXT, b TEXT, c TEXT", "'a' || i, 'item number ' || i, printf('%08x', i)"},
};

sqlite3 *database() {
  static sqlite3 *db = [] {
    sqlite3 *made = nullptr;
    sqlite3_open(":memory:", &made);
    return made;
  }();
  return db;
}

void exec(const std::string &sql) {
  char *error = nullptr;
  if (sqlite3_exec(database(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n%s\n", error ? error : "", sql.c_str());
    std::exit(1);
  }
}

std::string tableOf(int shape) { return "shape" + std::to_string(shape); }

void makeTable(int shape) {
  const Shape &s = kShapes[shape];
  exec("CREATE TABLE " + tableOf(shape) + "(" + s.columns + ")");
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
       ") INSERT INTO " + tableOf(shape) + " SELECT " + s.values + " FROM n");
}

// What the copied values of one shape weigh: 4 bytes a number, a text's
// bytes and its terminator.
std::int64_t payloadBytes(int shape) {
  static std::int64_t bytes[std::size(kShapes)] = {};
  if (bytes[shape] == 0) {
    const pixlib::sqltable table(database(), ("SELECT * FROM " + tableOf(shape)).c_str());
    const auto numberColumns = static_cast<std::int64_t>(table.intcols.size() + table.realcols.size());
    bytes[shape] = std::int64_t{4} * table.nrows * numberColumns;
    for (const auto &column : table.textcols)
      for (const char *text : column)
        bytes[shape] += text ? static_cast<std::int64_t>(std::strlen(text)) + 1 : 0;
  }
  return bytes[shape];
}

// One value of the current row as the plain loop reads it: with the
// sqlite3_column_ calls, each of which takes the connection's mutex, or,
// while the loop holds that mutex throughout, with the sqlite3_value_ calls
// on sqlite3_column_value, as sqltable reads.
struct ColumnCell {
  ColumnCell(sqlite3_stmt *statement, int i) : statement(statement), i(i) {}
  int integer() const { return sqlite3_column_int(statement, i); }
  double real() const { return sqlite3_column_double(statement, i); }
  const unsigned char *text() const { return sqlite3_column_text(statement, i); }
  int bytes() const { return sqlite3_column_bytes(statement, i); }
  sqlite3_stmt *statement;
  int i;
};

struct ValueCell {
  ValueCell(sqlite3_stmt *statement, int i) : value(sqlite3_column_value(statement, i)) {}
  int integer() const { return sqlite3_value_int(value); }
  double real() const { return sqlite3_value_double(value); }
  const unsigned char *text() const { return sqlite3_value_text(value); }
  int bytes() const { return sqlite3_value_bytes(value); }
  sqlite3_value *value;
};

// The plain loop: the same typed copies, with the kinds decided as
// sqltable decides them, but no widths, names or lookups.
struct PlainCopy {
  std::vector<std::vector<std::int32_t>> ints;
  std::vector<std::vector<float>> reals;
  std::vector<std::vector<char *>> texts;
  int rows = 0;

  template <class Cell> void read(sqlite3 *db, const char *sql, const std::vector<std::int32_t> &kinds) {
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::vector<std::size_t> slots;
    for (std::int32_t kind : kinds) {
      if (kind == pixlib::sqltable::integerColumn) {
        slots.push_back(ints.size());
        ints.emplace_back();
      } else if (kind == pixlib::sqltable::realColumn) {
        slots.push_back(reals.size());
        reals.emplace_back();
      } else {
        slots.push_back(texts.size());
        texts.emplace_back();
      }
    }
    sqlite3_mutex *mutex = std::is_same_v<Cell, ValueCell> ? sqlite3_db_mutex(db) : nullptr;
    sqlite3_mutex_enter(mutex);
    const int columns = static_cast<int>(kinds.size());
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int i = 0; i < columns; ++i) {
        const Cell cell(statement, i);
        if (kinds[i] == pixlib::sqltable::integerColumn) {
          ints[slots[i]].push_back(cell.integer());
        } else if (kinds[i] == pixlib::sqltable::realColumn) {
          reals[slots[i]].push_back(static_cast<float>(cell.real()));
        } else {
          const unsigned char *text = cell.text();
          char *copy = nullptr;
          if (text) {
            const std::size_t size = static_cast<std::size_t>(cell.bytes()) + 1;
            copy = new char[size];
            std::memcpy(copy, text, size);
          }
          texts[slots[i]].push_back(copy);
        }
      }
      ++rows;
    }
    sqlite3_finalize(statement);
    sqlite3_mutex_leave(mutex);
  }
  ~PlainCopy() {
    for (auto &column : texts)
      for (char *text : column)
        delete[] text;
  }
};

std::string selectAll(int shape) { return "SELECT * FROM " + tableOf(shape); }

void runSqltable(benchmark::State &state, int shape) {
  const std::string sql = selectAll(shape);
  for (auto _ : state) {
    pixlib::sqltable table(database(), sql.c_str());
    benchmark::DoNotOptimize(table.width.data());
    if (table.nrows != kRows) {
      state.SkipWithError("not every row was read");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * payloadBytes(shape));
}

template <class Cell> void runPlainCopy(benchmark::State &state, int shape) {
  const std::string sql = selectAll(shape);
  const std::vector<std::int32_t> kinds = pixlib::sqltable(database(), (sql + " LIMIT 0").c_str()).type;
  for (auto _ : state) {
    PlainCopy copy;
    copy.read<Cell>(database(), sql.c_str(), kinds);
    benchmark::DoNotOptimize(copy.rows);
    if (copy.rows != kRows) {
      state.SkipWithError("not every row was read");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * payloadBytes(shape));
}

} // namespace

int main(int argc, char **argv) {
  for (int shape = 0; shape < static_cast<int>(std::size(kShapes)); ++shape) {
    makeTable(shape);
    const std::string row = std::string("load/") + kShapes[shape].name;
    benchmark::RegisterBenchmark((row + "/sqlite3_step copy").c_str(),
                                 [shape](benchmark::State &state) { runPlainCopy<ColumnCell>(state, shape); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((row + "/sqlite3_step copy, mutex held").c_str(),
                                 [shape](benchmark::State &state) { runPlainCopy<ValueCell>(state, shape); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((row + "/sqltable").c_str(),
                                 [shape](benchmark::State &state) { runSqltable(state, shape); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  pixbench::RatioReporter reporter("sqlite3_step copy");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  sqlite3_close(database());
}
