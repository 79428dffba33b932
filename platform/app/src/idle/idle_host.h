#pragma once

#include <vexil/app/application.h>

#include <chrono>
#include <memory>
#include <optional>

namespace vexil::app {

// What the idle driver needs of the application it drives, and no more: the driver knows
// nothing else of the application's state.
class IdleHost {
public:
    // Shared so that a handler may replace itself while it runs; empty when none is set.
    virtual std::shared_ptr<IdleHandler> idleHandler() const = 0;
    virtual bool inModalLoop() const = 0;
    // Whether the loop may sleep until a requested moment rather than turn.
    virtual bool sleepsUntilRequested() const = 0;
    // Calls the handler as the application's idle event, showing what it throws in the error box.
    // Returns the wake request it made, if any.
    virtual std::optional<std::chrono::nanoseconds> callIdle(IdleHandler& handler, bool& done) = 0;
    virtual void windowMinimized() = 0;
    virtual void windowRestored() = 0;

protected:
    ~IdleHost() = default;
};

}  // namespace vexil::app
