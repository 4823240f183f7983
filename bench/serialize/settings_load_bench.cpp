// Loading the converter's settings file (a list of folders in the text form)
// through serializeSaveLoad against Boost's own text archive reading the same
// file, for a good file and for one damaged by a single changed count.
#include "serialize/serialize.h"

#include <benchmark/benchmark.h>
#include <boost/archive/basic_archive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

std::string header() {
  return "22 serialization::archive " + std::to_string(boost::archive::BOOST_ARCHIVE_VERSION()) + " 0 0 ";
}

// Two short folders, and the same 47 bytes with the list's count turned
// into fifty million.
const std::string kGood = header() + "2 0 3 /p/ 3 /m/";
const std::string kDamaged = header() + "50000000 0 1 /";

std::string fileHolding(const char *name, const std::string &content) {
  std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/pixamp-bench-" + name +
                     "-" + std::to_string(::getpid()) + ".ini";
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

void viaLibrary(benchmark::State &state, const std::string &content) {
  const std::string path = fileHolding("library", content);
  for (auto _ : state) {
    Strings folders;
    try {
      pixlib::serializeSaveLoad(path, folders, false, false, false);
    } catch (const std::exception &) {
      folders.clear(); // what the converter does: the defaults follow
    }
    benchmark::DoNotOptimize(folders.data());
  }
  std::remove(path.c_str());
}

void viaBoost(benchmark::State &state, const std::string &content) {
  const std::string path = fileHolding("boost", content);
  for (auto _ : state) {
    Strings folders;
    try {
      std::ifstream in(path);
      boost::archive::text_iarchive archive(in, 0);
      archive >> folders;
    } catch (const std::exception &) {
      folders.clear();
    }
    benchmark::DoNotOptimize(folders.data());
  }
  std::remove(path.c_str());
}

long peakKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

} // namespace

BENCHMARK_CAPTURE(viaLibrary, good, kGood);
BENCHMARK_CAPTURE(viaBoost, good, kGood);
BENCHMARK_CAPTURE(viaLibrary, damaged, kDamaged);
// Last, so that the peak it causes is not charged to the others.
BENCHMARK_CAPTURE(viaBoost, damaged, kDamaged)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  std::printf("settings files of %zu (good) and %zu (damaged) bytes\n", kGood.size(), kDamaged.size());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("peak resident set of the whole run: %ld KiB\n", peakKiB());
  return 0;
}
