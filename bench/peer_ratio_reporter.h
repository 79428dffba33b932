#pragma once

// Console output of Google Benchmark plus, at the end, a table of each case against its peers.
// Benchmarks are named "<case>/<library>", our own library being "ours". A case's figure is its
// "Mpix/s" counter when it has one, else its time per iteration; the ratio says how many times
// faster ours is (above 1: faster).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class PeerRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    struct Figure {
        double rate = 0;     // Mpix/s, 0 when the case has none
        double seconds = 0;  // per iteration
    };
    std::vector<std::string> cases_;
    std::map<std::string, std::map<std::string, Figure>> figures_;  // case -> library -> figure
};
