/*
 * Runs the registered Google Benchmark cases with added default flags and judges each case against
 * the goals set for it. The goals sit in one map keyed by case name, which can be filled before
 * main starts and is read only when the run is over. During the run ReportRuns reduces the reports
 * to one figure per case and side; Finalize then joins those figures with the goals into rows,
 * prints them and can append them to a file. initialize has to come before runAll.
 */
#include "peer_ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace vexil::bench {

namespace {

struct Goal {
    std::map<std::string, double> minimumRatios;  // by side, "" for every other
    double maximumSeconds = 0;                    // 0: none
};

std::map<std::string, Goal>& goals()
{
    // Built on first use, because setGoal can be called while another source file's globals are
    // being initialised, when a plain global map here might not exist yet.
    static std::map<std::string, Goal> all;
    return all;
}

// The least ratio a case is held to against `side`; 0: none.
double minimumRatio(const std::string& caseName, const std::string& side)
{
    const auto goal = goals().find(caseName);
    if (goal == goals().end())
        return 0;
    const auto& ratios = goal->second.minimumRatios;
    // A goal for this very side wins over the one stored without a side name. With 0.25 set for
    // the case and 0.5 for pixman, pixman is held to 0.5 and the other sides to 0.25.
    auto it = ratios.find(side);
    if (it == ratios.end())
        it = ratios.find("");
    return it == ratios.end() ? 0 : it->second;
}

// The defaults, given before the program's own arguments so that those win.
constexpr const char* defaultFlags[] = {
    "--benchmark_min_warmup_time=0.1",
    "--benchmark_repetitions=5",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_display_aggregates_only=true",
};

}  // namespace

void setGoal(const std::string& caseName, double minimum, const std::string& side)
{
    goals()[caseName].minimumRatios[side] = minimum;
}

void setTimeGoal(const std::string& caseName, double seconds)
{
    goals()[caseName].maximumSeconds = seconds;
}

bool initialize(int argc, char** argv)
{
    // Google Benchmark keeps pointers into the array it is given: it lives as long as the program.
    static std::vector<char*> arguments;
    // At least one slot is copied even when argc is 0, so that begin() + 1 below stays valid.
    arguments.assign(argv, argv + std::max(argc, 1));
    arguments.insert(arguments.begin() + 1, const_cast<char**>(std::begin(defaultFlags)),
                     const_cast<char**>(std::end(defaultFlags)));
    // Counted before the closing null pointer is added, since argc leaves it out too. data() is
    // taken only after that push, which may move the array.
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    // Initialize has taken the flags it knows out of the array and lowered count, so what is left
    // after the program name is unknown.
    return !benchmark::ReportUnrecognizedArguments(count, arguments.data());
}

int runAll()
{
    PeerRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace vexil::bench

namespace {

std::string formatFigure(double rate, double seconds)
{
    char text[32];
    if (rate > 0)
        std::snprintf(text, sizeof text, "%.0f Mpix/s", rate);
    else if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    return text;
}

// One row of the table: a case, ours, one other side, the ratio, the goal and whether it is met.
struct Row {
    std::string caseName, ours, side, figure, ratio, goal, verdict;
};

// Aligned for the console, or separated by '|' for tools/bench.sh.
void printRows(std::FILE* out, const std::vector<Row>& rows, bool aligned)
{
    // One width for each cell below, in the same order. A negative width aligns left, and 0 pads
    // nothing.
    static const int widths[] = {-32, 14, -10, 14, 11, -10, -4};
    for (const Row& row : rows) {
        const std::string* cells[] = {&row.caseName, &row.ours, &row.side,   &row.figure,
                                      &row.ratio,    &row.goal, &row.verdict};
        for (std::size_t i = 0; i < std::size(cells); ++i) {
            const int width = aligned ? widths[i] : 0;
            std::fprintf(out, "%s%*s", i == 0 ? "" : aligned ? " " : "|", width, cells[i]->c_str());
        }
        std::fputc('\n', out);
    }
}

}  // namespace

PeerRatioReporter::PeerRatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void PeerRatioReporter::ReportRuns(const std::vector<Run>& reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        // With repetitions the median stands for the case; without, the single run.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // A failed run leaves no figure, so its side does not appear in the table.
        if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median))
            continue;
        if (run.run_type == Run::RT_Iteration && run.repetitions > 1)
            continue;
        const std::string& name = run.run_name.function_name;
        // The last slash splits the name, so a case name may hold slashes itself. A name without
        // one stays out of the table.
        const auto slash = name.rfind('/');
        if (slash == std::string::npos)
            continue;
        const std::string caseName = name.substr(0, slash);
        const std::string side = name.substr(slash + 1);
        if (std::find(cases_.begin(), cases_.end(), caseName) == cases_.end())
            cases_.push_back(caseName);
        Figure figure;
        if (auto counter = run.counters.find("Mpix/s"); counter != run.counters.end())
            figure.rate = counter->second.value;
        const double time = run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
        // The adjusted time is in the benchmark's own unit: 150 at kMillisecond is divided by 1000
        // and kept as 0.15 s, so sides with different units still compare.
        figure.seconds = time / benchmark::GetTimeUnitMultiplier(run.time_unit);
        figures_[caseName][side] = figure;
    }
}

void PeerRatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    if (cases_.empty())
        return;
    std::vector<Row> rows;
    // Interleaved runs come in any order: the table lists the cases by name.
    std::sort(cases_.begin(), cases_.end());
    for (const std::string& caseName : cases_) {
        const auto& sides = figures_[caseName];
        const auto ours = sides.find("ours");
        // Without our side there is no ratio to form, as when a filter runs only a peer.
        if (ours == sides.end())
            continue;
        const auto goal = vexil::bench::goals().find(caseName);
        const std::string oursText = formatFigure(ours->second.rate, ours->second.seconds);
        char text[32];
        if (sides.size() == 1) {
            Row row{caseName, oursText, "", "", "", "", ""};
            if (goal != vexil::bench::goals().end() && goal->second.maximumSeconds > 0) {
                // The goal is in seconds, so the time replaces any Mpix/s figure in this row.
                row.ours = formatFigure(0, ours->second.seconds);
                row.goal = "< " + formatFigure(0, goal->second.maximumSeconds);
                row.verdict = ours->second.seconds < goal->second.maximumSeconds ? "met" : "MISS";
            }
            rows.push_back(row);
            continue;
        }
        for (const auto& [side, figure] : sides) {
            if (side == "ours")
                continue;
            // Above 1 means ours is faster either way: rates divide ours by theirs, times divide
            // theirs by ours. A floor of 100 us against 400 us for ours gives 0.25. Times are used
            // unless both sides have a rate.
            const double ratio = figure.rate > 0 && ours->second.rate > 0 ? ours->second.rate / figure.rate
                                                                          : figure.seconds / ours->second.seconds;
            std::snprintf(text, sizeof text, "%.2fx", ratio);
            Row row{caseName, oursText, side, formatFigure(figure.rate, figure.seconds), text, "", ""};
            if (const double minimum = vexil::bench::minimumRatio(caseName, side); minimum > 0) {
                std::snprintf(text, sizeof text, ">= %.2fx", minimum);
                row.goal = text;
                // The unrounded ratio is compared, so 0.331 misses a goal of one third although
                // both print as 0.33x.
                row.verdict = ratio >= minimum ? "met" : "MISS";
            } else if (goal != vexil::bench::goals().end() && goal->second.maximumSeconds > 0) {
                // A time goal of ours, shown beside the floor.
                row.goal = "< " + formatFigure(0, goal->second.maximumSeconds);
                row.verdict = ours->second.seconds < goal->second.maximumSeconds ? "met" : "MISS";
            }
            rows.push_back(row);
        }
    }
    std::printf("\n");
    printRows(stdout, {{"case", "ours", "other", "figure", "ours/other", "goal", ""}}, true);
    printRows(stdout, rows, true);
    // Appending lets several programs add to one file, and the heading row stays out of it.
    if (const char* path = std::getenv("VEXIL_BENCH_SUMMARY"); path && *path) {
        if (std::FILE* out = std::fopen(path, "a")) {
            printRows(out, rows, false);
            std::fclose(out);
        }
    }
}
