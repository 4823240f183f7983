/*
 * Keeps the exit status of each input by its index and, when a JSON stream is given, writes one
 * JSON object line per report; exitStatus then sums the kept statuses up, all under one mutex.
 */
#include "results.h"

namespace {

const char *statusName(Result::Status status) {
  switch (status) {
  case Result::Made:
    return "made";
  case Result::Skipped:
    return "skipped";
  case Result::Failed:
    return "failed";
  case Result::Stopped:
    // Stopped, like any value outside the enum, reaches the return after the switch.
    break;
  }
  return "stopped";
}

} // namespace

Results::Results(std::size_t count, std::FILE *json) : exits_(count, 0), json_(json) {}

void Results::report(std::size_t index, const Result &result) {
  std::lock_guard<std::mutex> lock(mutex_);
  // at() throws for an index of count or more.
  exits_.at(index) = result.exit;
  if (!json_)
    return;
  std::vector<std::pair<std::string, JsonValue>> members{
      {"input", JsonValue::string(result.input)},   {"output", JsonValue::string(result.output)},
      {"status", JsonValue::string(statusName(result.status))}, {"exit", JsonValue::number(static_cast<long long>(result.exit))},
      {"message", JsonValue::string(result.message)}};
  // Further members follow the fixed five in their given order.
  members.insert(members.end(), result.more.begin(), result.more.end());
  const std::string line = jsonObject(members) + "\n";
  std::fwrite(line.data(), 1, line.size(), json_);
  std::fflush(json_);
}

int Results::exitStatus(int signal) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (signal)
    return 128 + signal;
  // The first nonzero status in index order wins: statuses {0, 65, 1} give 65.
  for (int exit : exits_)
    if (exit != 0)
      return exit;
  return 0;
}
