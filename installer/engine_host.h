#pragma once

#include <string>

namespace vexil::installer {

// What a run needs of the window: the two folder fields, the log and the busy cursor.
class EngineHost {
public:
    virtual ~EngineHost() = default;
    virtual std::string vexilFolder() const = 0;    // the text of edVexil
    virtual std::string directXFolder() const = 0;  // the text of edDirectX
    // Empties the log and switches it from the centred welcome text to left-justified lines.
    virtual void clearLog() = 0;
    virtual void appendLog(const std::string& line) = 0;
    virtual void setBusy(bool busy) = 0;
};

}  // namespace vexil::installer
