#include "peer_ratio_reporter.h"

#include <algorithm>
#include <cstdio>

void PeerRatioReporter::ReportRuns(const std::vector<Run>& reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        // With repetitions the median stands for the case; without, the single run.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median))
            continue;
        const std::string& name = run.run_name.function_name;
        const auto slash = name.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string caseName = name.substr(0, slash);
        const std::string library = name.substr(slash + 1);
        if (std::find(cases_.begin(), cases_.end(), caseName) == cases_.end())
            cases_.push_back(caseName);
        Figure figure;
        if (auto counter = run.counters.find("Mpix/s"); counter != run.counters.end())
            figure.rate = counter->second.value;
        figure.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        auto& slot = figures_[caseName];
        if (median || !slot.contains(library) || run.repetitions <= 1)
            slot[library] = figure;
    }
}

void PeerRatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    if (cases_.empty())
        return;
    std::printf("\n%-28s %-8s %14s %14s\n", "case", "library", "figure", "ours / peer");
    for (const std::string& caseName : cases_) {
        const auto& libraries = figures_[caseName];
        const auto ours = libraries.find("ours");
        for (const auto& [library, figure] : libraries) {
            char value[32];
            if (figure.rate > 0)
                std::snprintf(value, sizeof value, "%.0f Mpix/s", figure.rate);
            else
                std::snprintf(value, sizeof value, "%.2f ms", figure.seconds * 1e3);
            if (library == "ours" || ours == libraries.end()) {
                std::printf("%-28s %-8s %14s %14s\n", caseName.c_str(), library.c_str(), value, "");
                continue;
            }
            const double ratio = figure.rate > 0 ? ours->second.rate / figure.rate
                                                 : figure.seconds / ours->second.seconds;
            std::printf("%-28s %-8s %14s %13.2fx\n", caseName.c_str(), library.c_str(), value, ratio);
        }
    }
}
