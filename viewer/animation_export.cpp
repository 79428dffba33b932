/*
 * Encodes collected frames as a GIF or WebP file and tells the user how it went. exportAnimation
 * puts a progress dialog around writeAnimation, which hands the frames to the encoder for the
 * format and writes the file only once the encoding has neither been cancelled nor failed. The
 * dialog and the encoder meet in the progress callback: it moves the bar, lets pending events in
 * and carries a Cancel back as false.
 */
#include "animation_export.h"

#include "gif_encoder.h"
#include "webp_encoder.h"

#include <vexil/app/application.h>
#include <vexil/files/atomic_file.h>

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vexil::viewer {

AnimationFormat formatOf(const std::string& fileName)
{
    // A name that is nothing but ".webp" has no extension by the rules of std::filesystem, so it
    // counts as a GIF.
    std::string extension = std::filesystem::path(fileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".webp" ? AnimationFormat::webp : AnimationFormat::gif;
}

WriteOutcome writeAnimation(const AnimationFrames& animation, const std::string& fileName, AnimationFormat format,
                            const ExportProgress& progress)
{
    WriteOutcome outcome;
    // collectFrames also gives no frames when the texture can't be read or the frames would be too
    // large, so those cases end here too.
    if (animation.frames.empty()) {
        outcome.error = "There are no frames to export";
        return outcome;
    }
    EncodedAnimation encoded;
    switch (format) {
    case AnimationFormat::gif:
        encoded = encodeGif(animation, progress);
        break;
    case AnimationFormat::webp:
        encoded = encodeWebp(animation, progress);
        break;
    }
    // Cancel is looked at before the error, so a cancelled export carries no error text and
    // exportAnimation shows no box for it.
    if (encoded.cancelled) {
        outcome.cancelled = true;
        return outcome;
    }
    if (!encoded.error.empty()) {
        outcome.error = fileName + ": " + encoded.error;
        return outcome;
    }
    outcome.droppedFrames = encoded.droppedFrames;
    if (const Result<void, files::FileFailure> written = files::writeFileAtomically(fileName, encoded.bytes);
        !written.ok)
        outcome.error = written.error.text();
    return outcome;
}

std::string droppedFramesText(const std::string& fileName, int dropped, int total)
{
    return fileName + ": " + std::to_string(dropped) + " of " + std::to_string(total) +
           " frames were left out, evenly: a GIF shows a frame for 2 hundredths of a second at least "
           "(WebP keeps every frame)";
}

bool exportAnimation(const AnimationFrames& animation, const std::string& fileName, AnimationFormat format,
                     QWidget* owner)
{
    const int total = int(animation.frames.size());
    QProgressDialog dialog(
        QStringLiteral("Exporting %1").arg(QString::fromStdString(std::filesystem::path(fileName).filename().string())),
        QStringLiteral("Cancel"), 0, total, owner);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    // On reaching its maximum the dialog would hide itself; it has to stay until writeAnimation
    // has returned, file written or not.
    dialog.setAutoClose(false);
    const ExportProgress progress = [&dialog](int done, int) {
        dialog.setValue(done);
        // A click on Cancel is delivered only when events run, so this must come before
        // wasCanceled is read.
        QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    };
    const WriteOutcome outcome = writeAnimation(animation, fileName, format, progress);
    // Closing a QProgressDialog counts as cancelling it, so this waits until the outcome is
    // settled. It also clears the way for the boxes below.
    dialog.close();
    if (!outcome.error.empty())
        app::Application::instance().showException(outcome.error);
    if (outcome.written() && outcome.droppedFrames > 0) {
        app::MessageRequest request;
        request.text = droppedFramesText(fileName, outcome.droppedFrames, total);
        request.caption = "Export animation";
        request.icon = app::MessageIcon::information;
        request.owner = owner;
        app::Application::instance().messageBox(request);
    }
    return outcome.written();
}

}  // namespace vexil::viewer
