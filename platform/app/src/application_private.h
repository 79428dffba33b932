#pragma once

#include <vexil/app/application.h>

#include "idle/idle_driver.h"

#include <QApplication>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vexil::app {

// What the application object keeps, shared with its idle driver.
class ApplicationPrivate final : public IdleHost {
public:
    explicit ApplicationPrivate(Application& q) : q(q) {}

    std::shared_ptr<IdleHandler> idleHandler() const override { return idle; }
    bool inModalLoop() const override { return modalDepth > 0; }
    bool sleepsUntilRequested() const override { return waiting == IdleWaiting::sleep; }
    std::optional<std::chrono::nanoseconds> callIdle(IdleHandler& handler, bool& done) override;
    void windowMinimized() override;
    void windowRestored() override;

    // Made with the first QApplication seen, and again after one is destroyed and another made.
    IdleDriver* driver();

    Application& q;
    std::unique_ptr<QApplication> ownedApp;
    std::string title;
    bool titleSet = false;
    bool terminated = false;
    int modalDepth = 0;
    bool running = false;
    IdleWaiting waiting = IdleWaiting::sleep;
    std::optional<std::chrono::nanoseconds> wakeRequest;
    // Shared so that a handler may replace itself while it runs.
    std::shared_ptr<IdleHandler> idle;
    QPointer<IdleDriver> driver_;
    std::shared_ptr<MessagePresenter> presenter;
};

}  // namespace vexil::app
