#pragma once

#include "engine_host.h"

#include <string>
#include <vector>

// The window's part of a run, recorded.
class FakeHost : public vexil::installer::EngineHost {
public:
    std::string vexil, directX;
    std::vector<std::string> log{"Welcome"};
    int clears = 0;
    bool busy = false;
    int busyCalls = 0;

    std::string vexilFolder() const override { return vexil; }
    std::string directXFolder() const override { return directX; }
    void clearLog() override
    {
        log.clear();
        ++clears;
    }
    void appendLog(const std::string& line) override { log.push_back(line); }
    void setBusy(bool on) override
    {
        busy = on;
        ++busyCalls;
    }
};
