#pragma once

// Runs the window's texture jobs (loading a sheet, rebuilding its texture with another colour
// key) on a worker thread, one at a time, so that the window keeps repainting and drawing frames
// while a big sheet decodes. A job that takes longer than half a second shows a small progress
// dialog with Cancel.

#include <vexil/kit/texture_job.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QProgressDialog;
class QTimer;
class QWidget;

namespace vexil::viewer {

class SheetLoader : public QObject {
public:
    using Done = std::function<void(kit::TextureJobResult&)>;
    // What runs a job on its thread: kit::runTextureJob, or a test's stand-in.
    using Runner = std::function<kit::TextureJobResult(const kit::TextureJob&, bitmap::DecodeControl&)>;

    // The progress dialog is window-modal on `window`.
    explicit SheetLoader(QWidget* window, Runner runner = kit::runTextureJob);
    // Cancels the running job and waits for its thread: the decode stops within a few rows and
    // frees what it allocated.
    ~SheetLoader() override;

    // Starts `job` on a new thread; `label` is the progress dialog's text. A job still running is
    // cancelled and its `done` never runs; the new job begins once the old one has let go of its
    // memory, so two loads never hold theirs at once. `done` runs on the window's thread when the job ends,
    // also when it was cancelled (result.cancelled).
    void start(kit::TextureJob job, const QString& label, Done done);
    // Cancels the running job; its `done` follows once the thread has stopped.
    void cancel();
    [[nodiscard]] bool busy() const { return running_ != nullptr; }
    // The running job's share done, 0 to 1000; 0 when none runs.
    [[nodiscard]] int permille() const;
    // Processes the window's events until no job runs.
    void waitUntilIdle();

private:
    struct Running;
    void finished(const std::shared_ptr<Running>& running, std::shared_ptr<kit::TextureJobResult> result);
    void closeDialog();
    void joinEnded();

    QWidget* window_;
    Runner runner_;
    std::shared_ptr<Running> running_;
    Done done_;
    std::vector<std::pair<std::shared_ptr<Running>, std::thread>> threads_;
    QProgressDialog* dialog_ = nullptr;
    QTimer* progressTimer_ = nullptr;
};

}  // namespace vexil::viewer
