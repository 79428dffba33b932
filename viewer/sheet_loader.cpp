/*
 * Decodes on a worker thread and brings the result back through the window's event loop. start()
 * gives each job its own Running, shared with its thread, through which cancel() and the progress
 * timer reach the decode; the thread then posts to finished(), which runs the callback only for
 * the current job. A replaced job may still be winding down beside the new one, so threads_ can
 * hold several until joinEnded() collects them.
 */
#include "sheet_loader.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <atomic>

namespace vexil::viewer {

namespace {

// Below this a load just happens; above it the user sees how far it is and may cancel it.
constexpr int dialogDelayMs = 500;
constexpr int progressIntervalMs = 50;

}  // namespace

struct SheetLoader::Running {
    bitmap::DecodeControl control;
    std::atomic<bool> ended{false};
};

SheetLoader::SheetLoader(QWidget* window) : QObject(window), window_(window)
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
    // Covers replaced jobs too, since threads_ keeps each thread until it is joined; destroying a
    // joinable std::thread would terminate the program.
    for (auto& [running, thread] : threads_) {
        running->control.cancel();
        thread.join();
    }
}

void SheetLoader::start(kit::TextureJob job, const QString& label, Done done)
{
    if (running_)
        running_->control.cancel();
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
    std::thread thread([this, running, job = std::move(job)] {
        auto result = std::make_shared<kit::TextureJobResult>(kit::runTextureJob(job, running->control));
        // Set before posting, so that joinEnded() in finished() already sees this thread as ended;
        // its join then waits for the last few instructions at most.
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
