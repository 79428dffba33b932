#include <vexil/app/application.h>
#include <vexil/app/fonts.h>

#include "deadline_waker.h"
#include "qt_message_presenter.h"
#include "wake_lead.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace vexil::app {

namespace {

// Exceptions must not unwind through Qt's event loop: the standard error box shows them and
// the program carries on with the next event.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            Application::instance().showException(error);
        } catch (...) {
            Application::instance().showException(std::string("Unknown error"));
        }
        return false;
    }
};

}  // namespace

// Calls the idle handler whenever the event queue has run empty, and between calls waits for
// the next event or for the moment a handler asked to be woken at. Lives as a child of the
// QApplication, so it goes away with it (tests make several).
class IdleDriver : public QObject {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    IdleDriver(ApplicationPrivate& owner, QObject* parent);

    // Calls the handler at once: an event came, a handler was set or a modal loop ended.
    void arm();
    QTimer* timer() { return &timer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pass();
    void sleepUntil(TimePoint due);
    void woken();

    ApplicationPrivate& owner_;
    QTimer timer_;
    DeadlineWaker waker_;
    bool waiting_ = false;
    // The moment a handler asked to be called at. The waker rings the lead before it, and the
    // passes up to it only let the loop turn (handling events) without calling the handler.
    std::optional<TimePoint> due_;
    WakeLead lead_;

    static constexpr std::chrono::nanoseconds finalWait{20'000};
};

class ApplicationPrivate {
public:
    explicit ApplicationPrivate(Application& q) : q(q) {}

    IdleDriver* driver()
    {
        if (!driver_ && QCoreApplication::instance()) {
            driver_ = new IdleDriver(*this, QCoreApplication::instance());
            if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
                QObject::connect(gui, &QGuiApplication::applicationStateChanged, driver_,
                                 [this](Qt::ApplicationState state) {
                                     if (state == Qt::ApplicationActive && this->q.onActivate)
                                         this->q.onActivate();
                                 });
            }
        }
        return driver_;
    }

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

IdleDriver::IdleDriver(ApplicationPrivate& owner, QObject* parent)
    : QObject(parent), owner_(owner), waker_([this] { woken(); }, this)
{
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { pass(); });
    QCoreApplication::instance()->installEventFilter(this);
}

void IdleDriver::arm()
{
    waiting_ = false;
    due_.reset();
    waker_.disarm();
    if (owner_.idle && !timer_.isActive())
        timer_.start();
}

void IdleDriver::pass()
{
    std::shared_ptr<IdleHandler> handler = owner_.idle;
    if (!handler || !*handler) {
        timer_.stop();
        return;
    }
    if (owner_.modalDepth > 0) {
        // The end of the modal loop arms the idle calls again.
        timer_.stop();
        waker_.disarm();
        waiting_ = true;
        return;
    }
    TimePoint start = std::chrono::steady_clock::now();
    if (due_) {
        // The last few microseconds are waited out here: one more turn of the loop could take
        // longer than that, and the frame would come late by the difference.
        if (*due_ - start > finalWait)
            return;
        while (start < *due_)
            start = std::chrono::steady_clock::now();
        due_.reset();
    }
    owner_.wakeRequest.reset();
    bool done = true;
    try {
        (*handler)(&owner_.q, done);
    } catch (const std::exception& error) {
        owner_.q.showException(error);
    }
    const std::optional<std::chrono::nanoseconds> request = std::exchange(owner_.wakeRequest, std::nullopt);
    if (request && owner_.waiting == IdleWaiting::sleep) {
        // Measured from the start of the pass, which came before anything the handler read.
        sleepUntil(start + *request);
        return;
    }
    if (!done)
        return;
    timer_.stop();
    waiting_ = true;
}

void IdleDriver::sleepUntil(TimePoint due)
{
    due_ = due;
    const TimePoint now = std::chrono::steady_clock::now();
    const TimePoint ring = due - lead_.leadFor(due - now);
    // Too close to sleep: the passes turn the loop until the moment has come.
    if (ring <= now)
        return;
    timer_.stop();
    waiting_ = true;
    waker_.arm(ring);
}

void IdleDriver::woken()
{
    lead_.record(std::chrono::steady_clock::now() - waker_.deadline());
    if (!waiting_ || owner_.modalDepth > 0)
        return;
    waiting_ = false;
    if (owner_.idle && !timer_.isActive())
        timer_.start();
}

bool IdleDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &timer_ || waker_.owns(watched))
        return false;
    // Any other event ends a wait at once, also the last fraction before a requested moment.
    if ((waiting_ || due_) && owner_.modalDepth == 0)
        arm();
    if (event->type() == QEvent::WindowStateChange && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool was = change->oldState() & Qt::WindowMinimized;
        const bool is = static_cast<QWidget*>(watched)->windowState() & Qt::WindowMinimized;
        if (is && !was && owner_.q.onMinimize)
            owner_.q.onMinimize();
        else if (was && !is && owner_.q.onRestore)
            owner_.q.onRestore();
    }
    return false;
}

Application& Application::instance()
{
    static Application application;
    return application;
}

Application::Application() : d(std::make_unique<ApplicationPrivate>(*this)) {}
Application::~Application()
{
    // Qt cannot be torn down from a static destructor (its own statics are gone by then);
    // programs call shutdown() before main returns, anything else stays reachable until exit.
    static QApplication* volatile leftAtExit = nullptr;
    leftAtExit = d->ownedApp.release();
    (void)leftAtExit;
}

void Application::shutdown()
{
    d->ownedApp.reset();
}

void Application::initialize(int& argc, char** argv)
{
    if (!QCoreApplication::instance())
        d->ownedApp = std::make_unique<GuardedApplication>(argc, argv);
    installFontSubstitutions();
    d->driver();
}

bool Application::initialized() const
{
    return QCoreApplication::instance() != nullptr;
}

std::string Application::title() const
{
    if (d->titleSet || !QCoreApplication::instance())
        return d->title;
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

void Application::setTitle(const std::string& title)
{
    d->title = title;
    d->titleSet = true;
}

int Application::run()
{
    if (d->terminated || !QCoreApplication::instance())
        return 0;
    if (auto* driver = d->driver())
        driver->arm();
    d->running = true;
    const int result = QCoreApplication::exec();
    d->running = false;
    return result;
}

void Application::terminate()
{
    d->terminated = true;
    // Only a running message loop is told; Qt would otherwise make every event loop started
    // later return at once, and run() already returns at once when asked before.
    if (d->running && QCoreApplication::instance())
        QCoreApplication::exit(0);
}

void Application::clearTerminated()
{
    d->terminated = false;
}

bool Application::terminated() const
{
    return d->terminated;
}

IdleHandler Application::onIdle() const
{
    return d->idle ? *d->idle : IdleHandler{};
}

void Application::setOnIdle(IdleHandler handler)
{
    d->idle = handler ? std::make_shared<IdleHandler>(std::move(handler)) : nullptr;
    if (auto* driver = d->driver())
        driver->arm();
}

void Application::wakeIdleAfter(std::chrono::nanoseconds delay)
{
    delay = std::max(delay, std::chrono::nanoseconds(0));
    if (!d->wakeRequest || delay < *d->wakeRequest)
        d->wakeRequest = delay;
}

std::optional<std::chrono::nanoseconds> Application::takeIdleWakeRequest()
{
    return std::exchange(d->wakeRequest, std::nullopt);
}

IdleWaiting Application::idleWaiting() const
{
    return d->waiting;
}

void Application::setIdleWaiting(IdleWaiting waiting)
{
    d->waiting = waiting;
    if (auto* driver = d->driver())
        driver->arm();
}

void Application::showException(const std::exception& error)
{
    showException(std::string(error.what()));
}

void Application::showException(const std::string& message)
{
    messageBox({message, title(), MessageIcon::error, MessageButtons::ok, nullptr});
}

MessageAnswer Application::messageBox(const MessageRequest& request)
{
    if (!d->presenter)
        d->presenter = std::make_shared<QtMessagePresenter>();
    // Held, so that the presenter may be replaced while its box is up.
    std::shared_ptr<MessagePresenter> presenter = d->presenter;
    ModalScope modal;
    return presenter->show(request);
}

Application::ModalScope::ModalScope()
{
    ++Application::instance().d->modalDepth;
}

Application::ModalScope::~ModalScope()
{
    ApplicationPrivate& d = *Application::instance().d;
    if (--d.modalDepth == 0 && d.driver_)
        d.driver_->arm();
}

bool Application::inModalLoop() const
{
    return d->modalDepth > 0;
}

std::shared_ptr<MessagePresenter> Application::setMessagePresenter(std::shared_ptr<MessagePresenter> presenter)
{
    auto previous = std::move(d->presenter);
    d->presenter = std::move(presenter);
    return previous;
}

}  // namespace vexil::app
