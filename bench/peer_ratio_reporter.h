#pragma once

// The common way a benchmark program runs and reports. Benchmarks are named "<case>/<side>",
// our own side being "ours" and the others peers (another library doing the same work) or floors
// (the least any way of doing it costs). After Google Benchmark's own table comes one table of
// each case: ours, each other side, the ratio and the goal the case is held to. A case's figure is
// its "Mpix/s" counter when it has one, else its time per iteration (real time where the
// benchmark asks for it, else CPU time); the ratio says how many times faster ours is (above 1:
// faster). With repetitions, the figures are medians, and beside each ratio stands its least and
// greatest over the repetitions (the n-th repetition of ours against the n-th of the other side;
// random interleaving shuffles them all, so a pair shares no moment, only the run's load). A
// goal is "met" when even the least ratio reaches it, "MISS" when even the greatest does not, and
// "within noise" between.
// The rows also go to the file named by VEXIL_BENCH_SUMMARY, where tools/bench.sh gathers every
// program's rows into one table.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vexil::bench {

// Holds a case to a goal: ours at least `minimum` times as fast as the other side named, or as
// each other side without a goal of its own when none is named.
void setGoal(const std::string& caseName, double minimum, const std::string& side = {});
// Holds a case to a goal: ours within `seconds` per iteration (beside its other sides, if any).
void setTimeGoal(const std::string& caseName, double seconds);

// Prints, beside ours against `side`, the same ratio per thread: ours divided by the `threads` it
// ran on, as the row `row` (which setGoal can hold to a goal of its own).
void setPerThread(const std::string& caseName, const std::string& side, int threads, const std::string& row);

// Runs a benchmark whose figures spread widely from run to run 15 times instead of five, unless
// the arguments fix the number of repetitions. Give it both sides of a case, so that each
// repetition has its pair.
benchmark::internal::Benchmark* repeatMore(benchmark::internal::Benchmark* benchmark);

// Initialises Google Benchmark with this project's defaults before the flags given (which win):
// a warm-up of 0.1 s that is not counted, five repetitions of every benchmark that does not fix
// its own (15 of those given to repeatMore), interleaved at random so that both sides of a case
// meet the same load, and only their aggregates on the console. False, with a message, when an argument is not a flag of Google
// Benchmark. Every benchmark must be time-based (no fixed iteration count): the warm-up of
// Google Benchmark 1.7 runs a fixed-count benchmark for as many iterations as fit in its time.
[[nodiscard]] bool initialize(int argc, char** argv);

// Runs every registered benchmark with the reporter below and shuts Google Benchmark down; the
// program's exit code (initialize must have succeeded).
int runAll();

}  // namespace vexil::bench

class PeerRatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    PeerRatioReporter();
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

    struct Figure {
        double rate = 0;     // Mpix/s, 0 when the case has none
        double seconds = 0;  // per iteration
    };
    struct Side {
        Figure median;                               // or the single run's
        std::map<std::int64_t, Figure> repetitions;  // by repetition index
    };

private:
    std::vector<std::string> cases_;
    std::map<std::string, std::map<std::string, Side>> figures_;  // case -> side -> figures
};
