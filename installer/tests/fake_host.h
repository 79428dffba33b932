#pragma once

#include "engine_host.h"

#include <functional>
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
    // Called with each line as it is logged: what happens in the world while a run goes on.
    std::function<void(const std::string&)> onLog;

    std::string vexilFolder() const override { return vexil; }
    std::string directXFolder() const override { return directX; }
    void clearLog() override
    {
        log.clear();
        ++clears;
    }
    void appendLog(const std::string& line) override
    {
        log.push_back(line);
        if (onLog)
            onLog(line);
    }
    void setBusy(bool on) override
    {
        busy = on;
        ++busyCalls;
    }
};
