// Console output of Google Benchmark plus, at the end, one Markdown table per
// group: the throughput of each contender and its ratio to a baseline that
// ran in the same program. Benchmarks are named "<group>/<row>/<contender>"
// and report their bytes with SetBytesProcessed.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace pixbench {

// Collects the bytes-per-second of every usable run, keyed by group, row and contender, while the
// console output goes on as usual; the tables are printed only once everything has run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  // Colour codes are used only when stdout is a terminal, so output piped to a file stays plain.
  explicit RatioReporter(std::string baseline)
      : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular),
        baseline_(std::move(baseline)) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      // Of the aggregates, only the median is kept. Mean and standard deviation would otherwise be
      // counted as extra speeds. Plain iteration runs are kept so that a benchmark without
      // repetitions still has a speed. Runs that failed are skipped.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || !(run.run_type == Run::RT_Iteration || median))
        continue;
      // A benchmark that never called SetBytesProcessed has no such counter and so does not appear
      // in any table.
      const auto bytes = run.counters.find("bytes_per_second");
      if (bytes == run.counters.end())
        continue;
      const std::string name = run.run_name.function_name;
      // "download/1000000 bytes/httpget" splits into group "download", row "1000000 bytes" and
      // contender "httpget". A name with no slash or only one slash is skipped. Any slashes
      // between the first and the last stay inside the row.
      const std::size_t last = name.rfind('/');
      const std::size_t first = name.find('/');
      if (first == std::string::npos || first == last)
        continue;
      Group &group = groupNamed(name.substr(0, first));
      const std::string row = name.substr(first + 1, last - first - 1);
      const std::string contender = name.substr(last + 1);
      // The order in which rows and contenders are first seen fixes the order of the table's rows
      // and columns.
      addOnce(group.rows, row);
      addOnce(group.contenders, contender);
      (median ? group.medians : group.speeds)[row][contender].push_back(bytes->second.value);
    }
  }

  // The tables come after the console reporter's own final output.
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Group &group : groups_)
      printTable(group);
  }

private:
  struct Group {
    std::string name;
    std::vector<std::string> rows, contenders;
    using Speeds = std::map<std::string, std::map<std::string, std::vector<double>>>;
    Speeds speeds;  // each run
    Speeds medians; // the median of repeated runs, when asked for
  };

  static void addOnce(std::vector<std::string> &list, const std::string &item) {
    if (std::find(list.begin(), list.end(), item) == list.end())
      list.push_back(item);
  }

  Group &groupNamed(const std::string &name) {
    for (Group &group : groups_)
      if (group.name == name)
        return group;
    groups_.push_back(Group{name, {}, {}, {}, {}});
    return groups_.back();
  }

  // The median of the repetitions, or 0 when the contender did not run.
  static double speedOf(const Group &group, const std::string &row, const std::string &contender) {
    // If any median was recorded in the group, medians are used for every row of the group and
    // plain runs are ignored.
    const Group::Speeds &source = group.medians.empty() ? group.speeds : group.medians;
    const auto r = source.find(row);
    if (r == source.end())
      return 0;
    const auto c = r->second.find(contender);
    if (c == r->second.end() || c->second.empty())
      return 0;
    std::vector<double> values = c->second;
    std::sort(values.begin(), values.end());
    // This is the upper median. For four values it takes index 2, the third smallest; for five
    // values it takes the middle one.
    return values[values.size() / 2];
  }

  void printTable(const Group &group) const {
    std::printf("\n%s: GB/s (speed relative to %s)\n\n| |", group.name.c_str(), baseline_.c_str());
    for (const std::string &contender : group.contenders)
      std::printf(" %s |", contender.c_str());
    std::printf("\n|");
    // The `<=` writes one separator for each contender plus one for the leading row-name column.
    for (std::size_t i = 0; i <= group.contenders.size(); ++i)
      std::printf("---|");
    std::printf("\n");
    for (const std::string &row : group.rows) {
      std::printf("| %s |", row.c_str());
      // A base of 0 means the baseline did not run in this row, so speeds are printed without a
      // ratio.
      const double base = speedOf(group, row, baseline_);
      for (const std::string &contender : group.contenders) {
        const double speed = speedOf(group, row, contender);
        // For example, a speed of 2.4e9 against a base of 1.2e9 prints " 2.40 (2.00x) |". The
        // baseline's own cell always shows 1.00x.
        if (speed <= 0)
          std::printf(" - |");
        else if (base > 0)
          std::printf(" %.2f (%.2fx) |", speed / 1e9, speed / base);
        else
          std::printf(" %.2f |", speed / 1e9);
      }
      std::printf("\n");
    }
    std::fflush(stdout);
  }

  // This is matched against the contender part of each name, not against the whole benchmark name.
  std::string baseline_;
  std::vector<Group> groups_;
};

} // namespace pixbench
