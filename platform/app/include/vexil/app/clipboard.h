#pragma once

// The desktop's clipboard behind a small interface (Qt's in qt_dialogs.h, a scripted one for tests in
// the test support library).

class QImage;

namespace vexil::app {

// What a clipboard that cannot be opened raises.
inline constexpr char cannotOpenClipboard[] = "Cannot open clipboard";

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces every earlier content with the image. Throws std::runtime_error(cannotOpenClipboard)
    // on failure.
    virtual void setImage(const QImage& image) = 0;
};

}  // namespace vexil::app
