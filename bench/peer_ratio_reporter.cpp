#include "peer_ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace vexil::bench {

namespace {

struct PerThread {
    std::string side;
    int threads = 1;
    std::string row;
};

struct Goal {
    std::map<std::string, double> minimumRatios;  // by side, "" for every other
    double maximumSeconds = 0;                    // 0: none
    std::vector<PerThread> perThread;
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

std::vector<benchmark::internal::Benchmark*>& repeatedMore()
{
    static std::vector<benchmark::internal::Benchmark*> all;
    return all;
}

constexpr int moreRepetitions = 15;

// The defaults, given before the program's own arguments so that those win. Every repetition
// reaches the reporter (it needs each for the spread of a ratio); the console shows only the
// aggregates unless the arguments say otherwise.
constexpr const char* defaultFlags[] = {
    "--benchmark_min_warmup_time=0.1",
    "--benchmark_repetitions=5",
    "--benchmark_enable_random_interleaving=true",
};

// Whether the console shows every repetition: only when an argument asks for it.
bool& consoleShowsRepetitions()
{
    static bool shows = false;
    return shows;
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

void setGoal(const std::string& caseName, double minimum, const std::string& side)
{
    goals()[caseName].minimumRatios[side] = minimum;
}

void setTimeGoal(const std::string& caseName, double seconds)
{
    goals()[caseName].maximumSeconds = seconds;
}

void setPerThread(const std::string& caseName, const std::string& side, int threads, const std::string& row)
{
    goals()[caseName].perThread.push_back({side, std::max(threads, 1), row});
}

benchmark::internal::Benchmark* repeatMore(benchmark::internal::Benchmark* benchmark)
{
    repeatedMore().push_back(benchmark);
    return benchmark;
}

bool initialize(int argc, char** argv)
{
    // Google Benchmark keeps pointers into the array it is given: it lives as long as the program.
    static std::vector<char*> arguments;
    arguments.assign(argv, argv + std::max(argc, 1));
    bool repetitionsGiven = false;
    bool aggregatesAsked = false;
    for (int i = 1; i < argc; ++i) {
        repetitionsGiven |= startsWith(argv[i], "--benchmark_repetitions");
        aggregatesAsked |= startsWith(argv[i], "--benchmark_display_aggregates_only") ||
                           startsWith(argv[i], "--benchmark_report_aggregates_only");
    }
    consoleShowsRepetitions() = aggregatesAsked;
    arguments.insert(arguments.begin() + 1, const_cast<char**>(std::begin(defaultFlags)),
                     const_cast<char**>(std::end(defaultFlags)));
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (!repetitionsGiven)
        for (benchmark::internal::Benchmark* benchmark : repeatedMore())
            benchmark->Repetitions(moreRepetitions);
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
    if (rate >= 10)
        std::snprintf(text, sizeof text, "%.0f Mpix/s", rate);
    else if (rate > 0)
        std::snprintf(text, sizeof text, "%.3g Mpix/s", rate);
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
    static const int widths[] = {-32, 14, -17, 14, 20, -10, -4};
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

// How many times faster ours is: by rate where both have one, else by time.
double ratioOf(const PeerRatioReporter::Figure& ours, const PeerRatioReporter::Figure& other)
{
    return other.rate > 0 && ours.rate > 0 ? ours.rate / other.rate : other.seconds / ours.seconds;
}

struct Range {
    double least, greatest;
};

// The least and greatest of a quantity over the repetitions both sides ran; none without two.
template <class Value>
std::optional<Range> rangeOver(const std::map<std::int64_t, PeerRatioReporter::Figure>& ours,
                               const std::map<std::int64_t, PeerRatioReporter::Figure>* other, Value value)
{
    std::optional<Range> range;
    int count = 0;
    for (const auto& [index, figure] : ours) {
        const PeerRatioReporter::Figure* paired = nullptr;
        if (other) {
            const auto it = other->find(index);
            if (it == other->end())
                continue;
            paired = &it->second;
        }
        const double v = value(figure, paired);
        range = range ? Range{std::min(range->least, v), std::max(range->greatest, v)} : Range{v, v};
        ++count;
    }
    return count >= 2 ? range : std::nullopt;
}

// "met" when even the worst repetition reaches the goal, "MISS" when even the best does not, and
// "within noise" between. `reaches` says whether a value reaches it; without repetitions, the
// median decides alone.
template <class Reaches>
std::string verdictOf(double median, const std::optional<Range>& range, Reaches reaches)
{
    if (!range)
        return reaches(median) ? "met" : "MISS";
    const bool least = reaches(range->least), greatest = reaches(range->greatest);
    if (least && greatest)
        return "met";
    if (!least && !greatest)
        return "MISS";
    return "within noise";
}

std::string ratioText(double ratio, const std::optional<Range>& range)
{
    char text[48];
    if (range)
        std::snprintf(text, sizeof text, "%.2fx %.2f-%.2f", ratio, range->least, range->greatest);
    else
        std::snprintf(text, sizeof text, "%.2fx", ratio);
    return text;
}

}  // namespace

PeerRatioReporter::PeerRatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void PeerRatioReporter::ReportRuns(const std::vector<Run>& reports)
{
    // The repetitions come first and then their aggregates; the console shows the repetitions
    // only where no aggregates follow (a single run, or all but one failed) or where asked.
    std::size_t good = 0;
    for (const Run& run : reports)
        good += run.run_type == Run::RT_Iteration && !run.error_occurred;
    const bool aggregatesFollow = !reports.empty() && reports.front().run_type == Run::RT_Iteration &&
                                  reports.front().repetitions > 1 && good >= 2;
    if (!aggregatesFollow || vexil::bench::consoleShowsRepetitions())
        ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median))
            continue;
        const std::string& name = run.run_name.function_name;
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
        figure.seconds = time / benchmark::GetTimeUnitMultiplier(run.time_unit);
        Side& figures = figures_[caseName][side];
        // With repetitions the median stands for the case; without, the single run.
        if (median || run.repetitions <= 1)
            figures.median = figure;
        if (run.run_type == Run::RT_Iteration && run.repetitions > 1)
            figures.repetitions[run.repetition_index] = figure;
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
        const auto oursIt = sides.find("ours");
        if (oursIt == sides.end())
            continue;
        const Side& ours = oursIt->second;
        const auto goal = vexil::bench::goals().find(caseName);
        const double maximumSeconds = goal != vexil::bench::goals().end() ? goal->second.maximumSeconds : 0;
        const std::string oursText = formatFigure(ours.median.rate, ours.median.seconds);
        // A time goal of ours, by its own spread.
        const auto timeVerdict = [&](Row& row) {
            row.goal = "< " + formatFigure(0, maximumSeconds);
            const auto range = rangeOver(ours.repetitions, nullptr,
                                         [](const Figure& figure, const Figure*) { return figure.seconds; });
            row.verdict = verdictOf(ours.median.seconds, range, [&](double s) { return s < maximumSeconds; });
        };
        if (sides.size() == 1) {
            Row row{caseName, oursText, "", "", "", "", ""};
            if (maximumSeconds > 0) {
                row.ours = formatFigure(0, ours.median.seconds);
                timeVerdict(row);
            }
            rows.push_back(row);
            continue;
        }
        // Each other side, then its per-thread rows.
        const auto addRow = [&](const std::string& rowName, const Side& other, int threads) {
            const double ratio = ratioOf(ours.median, other.median) / threads;
            auto range = rangeOver(ours.repetitions, &other.repetitions,
                                   [&](const Figure& o, const Figure* p) { return ratioOf(o, *p) / threads; });
            Row row{caseName,
                    oursText,
                    rowName,
                    formatFigure(other.median.rate, other.median.seconds),
                    ratioText(ratio, range),
                    "",
                    ""};
            if (const double minimum = vexil::bench::minimumRatio(caseName, rowName); minimum > 0) {
                char text[32];
                std::snprintf(text, sizeof text, ">= %.2fx", minimum);
                row.goal = text;
                row.verdict = verdictOf(ratio, range, [&](double r) { return r >= minimum; });
            } else if (maximumSeconds > 0 && threads == 1) {
                // A time goal of ours, shown beside the floor.
                timeVerdict(row);
            }
            rows.push_back(row);
        };
        for (const auto& [side, other] : sides) {
            if (side == "ours")
                continue;
            addRow(side, other, 1);
            if (goal == vexil::bench::goals().end())
                continue;
            for (const auto& perThread : goal->second.perThread)
                if (perThread.side == side)
                    addRow(perThread.row, other, perThread.threads);
        }
    }
    std::printf("\n");
    printRows(stdout, {{"case", "ours", "other", "figure", "ours/other", "goal", ""}}, true);
    printRows(stdout, rows, true);
    if (const char* path = std::getenv("VEXIL_BENCH_SUMMARY"); path && *path) {
        if (std::FILE* out = std::fopen(path, "a")) {
            printRows(out, rows, false);
            std::fclose(out);
        }
    }
}
