/*
 * Runs a windowed program's event loop on top of Qt and keeps its idle calls, error boxes and
 * shutdown in order. State sits in ApplicationPrivate, which Application and its modal scopes
 * share. Changes that can make idle calls due again, such as a new handler, a new waiting mode or
 * the end of the last modal scope, arm the idle driver. Exceptions from event and idle handlers
 * end in showException(), which goes through messageBox() and so counts as a modal loop itself.
 * Call initialize() before run(), and shutdown() before main returns.
 */
#include <vexil/app/application.h>
#include <vexil/app/fonts.h>

#include "application_private.h"
#include "qt_message_presenter.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <exception>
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
        // An event whose handler threw is reported to Qt as not handled.
        return false;
    }
};

}  // namespace

// Creates the driver on first use, and gives null while no Qt application exists, so callers test
// the result. A handler set before initialize() is merely stored; initialize() then makes the
// driver.
IdleDriver* ApplicationPrivate::driver()
{
    if (!driver_ && QCoreApplication::instance()) {
        driver_ = new IdleDriver(*this, QCoreApplication::instance());
        if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QObject::connect(gui, &QGuiApplication::applicationStateChanged, driver_,
                             [this](Qt::ApplicationState state) {
                                 // onActivate is looked up at each state change, so a handler
                                 // assigned after the connection was made still gets called.
                                 if (state == Qt::ApplicationActive && this->q.onActivate)
                                     this->q.onActivate();
                             });
        }
    }
    return driver_;
}

std::optional<std::chrono::nanoseconds> ApplicationPrivate::callIdle(IdleHandler& handler, bool& done)
{
    // A request left from outside this pass must not count for it.
    wakeRequest.reset();
    try {
        handler(&q, done);
    } catch (const std::exception& error) {
        q.showException(error);
    }
    // Hands over the pass's request and leaves none behind. A request made before the handler
    // threw still counts.
    return std::exchange(wakeRequest, std::nullopt);
}

void ApplicationPrivate::windowMinimized()
{
    if (q.onMinimize)
        q.onMinimize();
}

void ApplicationPrivate::windowRestored()
{
    if (q.onRestore)
        q.onRestore();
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
    // release() gives up ownership without running the QApplication destructor; after shutdown()
    // the pointer is already null.
    leftAtExit = d->ownedApp.release();
    (void)leftAtExit;
}

void Application::shutdown()
{
    // An adopted QApplication was never put in ownedApp, so this leaves it alone.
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
    // A title set to empty text still counts as set. Otherwise only the last suffix goes:
    // "glow.v2.exe" gives "glow.v2".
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
    // The flag outlasts the loop: after terminate(), further runs return 0 until
    // clearTerminated().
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
    // An empty handler is stored as null, which onIdle() turns back into an empty one.
    d->idle = handler ? std::make_shared<IdleHandler>(std::move(handler)) : nullptr;
    if (auto* driver = d->driver())
        driver->arm();
}

void Application::wakeIdleAfter(std::chrono::nanoseconds delay)
{
    // Negative delays become zero. Requests of 5, 2 and 8 ms in one pass leave 2 ms.
    delay = std::max(delay, std::chrono::nanoseconds(0));
    if (!d->wakeRequest || delay < *d->wakeRequest)
        d->wakeRequest = delay;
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
    // Ends when show() returns or throws, so the depth is restored either way.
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
    // Scopes nest: a box over a dialog takes the depth from 1 to 2 and back, and only the dialog's
    // end, at 0, arms the driver. Reading driver_ directly avoids creating one here.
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
