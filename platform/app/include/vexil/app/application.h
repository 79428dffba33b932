#pragma once

#include <vexil/app/messages.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace vexil::app {

// Called when the event queue has run empty. `done` comes preset to true; left true, the
// application waits for the next event, set false, it calls the handler again at once.
using IdleHandler = std::function<void(void* sender, bool& done)>;
using NotifyHandler = std::function<void()>;

// What the loop does with an idle handler's request to be called at a later moment
// (Application::wakeIdleAfter).
enum class IdleWaiting {
    // Wait for that moment or the next event, whichever comes first, then call the handler.
    sleep,
    // Ignore it: `done` alone decides, so a handler that leaves it false is called again at once
    // and the thread never waits. For measuring the two side by side; the programs leave `sleep`.
    busy,
};

class ApplicationPrivate;

// The one application object of a windowed program: title, message loop, idle processing,
// activation notifications, Terminate, the standard error box and owner-less message boxes.
// Backed by QApplication; a QApplication created elsewhere (a test's) is adopted as it is.
class Application {
public:
    static Application& instance();

    // Creates the QApplication when there is none yet. argc and argv must outlive the application.
    void initialize(int& argc, char** argv);
    bool initialized() const;
    // Destroys the QApplication that initialize() created; call before main returns.
    void shutdown();

    // The title captions plain message boxes and the error box; it defaults to the program
    // file's name without its extension.
    std::string title() const;
    void setTitle(const std::string& title);

    // Runs the message loop until terminate() or until the last window closes. Returns at once
    // when terminate() was asked before.
    int run();
    // Ends the message loop once the current event handler has returned.
    void terminate();
    bool terminated() const;
    // Forgets an earlier terminate(), so that tests can ask again whether it was called.
    void clearTerminated();

    // One handler slot; assigning replaces the handler before it.
    IdleHandler onIdle() const;
    void setOnIdle(IdleHandler handler);

    // Called by an idle handler during its pass: it next needs to run `delay` after the start of
    // this pass. Instead of calling it again at once (`done` left false) or at the next event
    // (`done` left true), the loop then waits until that moment or the next event, whichever
    // comes first; input, paint and resize events are handled as promptly as ever. The moment
    // may come a little early, never late. The shortest request of a pass counts.
    void wakeIdleAfter(std::chrono::nanoseconds delay);
    IdleWaiting idleWaiting() const;
    void setIdleWaiting(IdleWaiting waiting);

    NotifyHandler onActivate, onRestore, onMinimize;

    // The standard error box: the exception's message, captioned with the title, error icon.
    void showException(const std::exception& error);
    void showException(const std::string& message);

    // Shows the box through the presenter. Like every modal loop, it runs no idle processing.
    MessageAnswer messageBox(const MessageRequest& request);
    // Replaces the presenter (tests); nullptr puts the Qt one back. Returns the previous one.
    std::shared_ptr<MessagePresenter> setMessagePresenter(std::shared_ptr<MessagePresenter> presenter);

    // Held while a modal dialog or message box runs its own event loop: native modal loops do not
    // run the application's idle processing, so an idle handler that shows a box (an error box
    // for a failure it raised) cannot be entered again, and box on box, while the box is up.
    // The idle calls resume when the last scope ends.
    class ModalScope {
    public:
        ModalScope();
        ~ModalScope();
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;
    };
    bool inModalLoop() const;

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    Application();
    ~Application();
    friend class ApplicationPrivate;
    std::unique_ptr<ApplicationPrivate> d;
};

}  // namespace vexil::app
