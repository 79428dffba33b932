/*
 * Turns collected frames into an animation file. The file name's extension picks the encoder,
 * which reports back through a callback that drives a progress dialog and passes on its Cancel
 * button. The encoded bytes are held in memory and written only once encoding has ended without
 * cancel or error, so neither of those touches the target file.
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
    // Only the last extension counts: "walk.WebP" gives ".webp", while "walk.webp.gif" or a name
    // without an extension ends up as GIF.
    std::string extension = std::filesystem::path(fileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".webp" ? AnimationFormat::webp : AnimationFormat::gif;
}

bool exportAnimation(const AnimationFrames& animation, const std::string& fileName, QWidget* owner)
{
    app::Application& application = app::Application::instance();
    if (animation.frames.empty()) {
        application.showException(std::string("There are no frames to export"));
        return false;
    }
    const int total = int(animation.frames.size());
    QProgressDialog dialog(
        QStringLiteral("Exporting %1").arg(QString::fromStdString(std::filesystem::path(fileName).filename().string())),
        QStringLiteral("Cancel"), 0, total, owner);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    dialog.setAutoClose(false);
    const ExportProgress progress = [&dialog](int done, int) {
        dialog.setValue(done);
        // The encoder is called synchronously, so events are handled here to let a Cancel click
        // arrive before wasCanceled() is read.
        QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    };
    EncodedAnimation encoded;
    switch (formatOf(fileName)) {
    case AnimationFormat::gif:
        encoded = encodeGif(animation, progress);
        break;
    case AnimationFormat::webp:
        encoded = encodeWebp(animation, progress);
        break;
    }
    dialog.close();
    // The encoder's own flag decides, not the dialog's, since closing a QProgressDialog also
    // counts as cancelling it. A cancel returns false without an error box.
    if (encoded.cancelled)
        return false;
    if (!encoded.error.empty()) {
        application.showException(fileName + ": " + encoded.error);
        return false;
    }
    try {
        files::writeFileAtomically(fileName, encoded.bytes);
    } catch (const files::FileWriteError& error) {
        application.showException(std::string(error.what()));
        return false;
    }
    return true;
}

}  // namespace vexil::viewer
