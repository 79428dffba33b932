#pragma once

#include <QObject>

#include <functional>

namespace vexil::app {

// A notify event: a callback that receives the object that raised it.
using TNotifyEvent = std::function<void(QObject* sender)>;

// A non-visual component: its owner deletes it (Qt parent ownership), and it is configured
// through properties. A component whose owner is being designed is itself being designed; in
// that state it must have no run-time effects (no clocks, no devices, no global handlers).
class TComponent : public QObject {
public:
    explicit TComponent(QObject* owner = nullptr);

    QObject* Owner() const { return parent(); }

    bool designing() const { return designing_; }
    // Sets the designing state of this component and of every component it owns.
    void setDesigning(bool designing);

private:
    bool designing_ = false;
};

}  // namespace vexil::app
