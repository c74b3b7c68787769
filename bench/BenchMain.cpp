// The main of the benchmark programs. A benchmark that did not do its work says so with
// state.SkipWithError; the program then ends non-zero, so figures that measured nothing are
// never taken for results.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

class FailureCountingReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.error_occurred) ++failures;
    ConsoleReporter::ReportRuns(runs);
  }
  int failures = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FailureCountingReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                         : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.failures > 0) {
    std::fprintf(stderr, "%d benchmark run(s) did not do their work\n", reporter.failures);
    return 1;
  }
  return 0;
}
