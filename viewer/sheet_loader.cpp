#include "sheet_loader.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vexil::viewer {

namespace {

// Below this a load just happens; above it the user sees how far it is and may cancel it.
constexpr int dialogDelayMs = 500;
constexpr int progressIntervalMs = 50;

}  // namespace

struct SheetLoader::Running {
    bitmap::DecodeControl control;
    std::atomic<bool> ended{false};
    // Set once the job has let go of its memory (a cancelled one holds nothing after that).
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;

    void release()
    {
        const std::lock_guard lock(mutex);
        done = true;
        released.notify_all();
    }
    void waitReleased()
    {
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return done; });
    }
};

SheetLoader::SheetLoader(QWidget* window, Runner runner) : QObject(window), window_(window), runner_(std::move(runner))
{
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(progressIntervalMs);
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        if (dialog_ && running_)
            dialog_->setValue(running_->control.permille());
    });
}

SheetLoader::~SheetLoader()
{
    closeDialog();
    // The results still queued for this object are never delivered: no job waits for them.
    for (auto& [running, thread] : threads_) {
        running->control.cancel();
        running->release();
    }
    for (auto& [running, thread] : threads_)
        thread.join();
}

void SheetLoader::start(kit::TextureJob job, const QString& label, Done done)
{
    // One load at a time: the running one is cancelled, and the new one starts its work once the
    // old has let go of its memory (within a chunk or a few rows), so the two never add up.
    std::shared_ptr<Running> previous = running_;
    if (previous)
        previous->control.cancel();
    joinEnded();
    auto running = std::make_shared<Running>();
    running_ = running;
    done_ = std::move(done);

    closeDialog();
    dialog_ = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 1000, window_);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setWindowTitle(window_->windowTitle());
    dialog_->setMinimumDuration(dialogDelayMs);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setValue(0);
    connect(dialog_, &QProgressDialog::canceled, this, &SheetLoader::cancel);
    progressTimer_->start();

    // The thread posts its result to this object's thread; the destructor joins it first, so
    // `this` outlives it.
    std::thread thread([this, running, previous, job = std::move(job)] {
        if (previous)
            previous->waitReleased();
        // A job cancelled while it waited never begins.
        kit::TextureJobResult outcome;
        outcome.cancelled = true;
        if (!running->control.cancelled())
            outcome = runner_(job, running->control);
        if (outcome.cancelled)
            running->release();  // it holds nothing
        // A finished job's texture is let go of when its result is: adopted by the window, or
        // dropped there as stale.
        std::shared_ptr<kit::TextureJobResult> result(new kit::TextureJobResult(std::move(outcome)),
                                                      [running](kit::TextureJobResult* gone) {
                                                          delete gone;
                                                          running->release();
                                                      });
        running->ended.store(true);
        QMetaObject::invokeMethod(
            this, [this, running, result] { finished(running, result); }, Qt::QueuedConnection);
    });
    threads_.emplace_back(running, std::move(thread));
}

void SheetLoader::cancel()
{
    if (running_)
        running_->control.cancel();
}

int SheetLoader::permille() const
{
    return running_ ? running_->control.permille() : 0;
}

void SheetLoader::waitUntilIdle()
{
    while (busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

void SheetLoader::finished(const std::shared_ptr<Running>& running, std::shared_ptr<kit::TextureJobResult> result)
{
    joinEnded();
    if (running != running_)
        return;  // replaced by a later job: its texture goes with `result`
    running_.reset();
    closeDialog();
    // Moved out, with running_ already cleared, so that the callback may itself call start()
    // without its new job being overwritten.
    Done done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(*result);
}

void SheetLoader::closeDialog()
{
    progressTimer_->stop();
    if (dialog_) {
        // Closing a QProgressDialog emits canceled; still connected, it would cancel the new job
        // when start() clears away the old dialog.
        dialog_->disconnect(this);
        dialog_->close();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
}

void SheetLoader::joinEnded()
{
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->first->ended.load()) {
            it->second.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vexil::viewer
