#pragma once

// The desktop services as Qt provides them; a program's main() hands them to its window.

#include <vexil/app/clipboard.h>
#include <vexil/app/dialogs.h>

namespace vexil::app {

class QtOpenFileDialog : public OpenFileDialog {
public:
    std::optional<std::string> execute(const OpenFileRequest& request) override;
};

class QtSaveFileDialog : public SaveFileDialog {
public:
    std::optional<SaveFileChoice> choose(const SaveFileRequest& request) override;
};

class QtColorDialog : public ColorDialog {
public:
    std::optional<Color> execute(const ColorRequest& request) override;
};

class QtClipboard : public Clipboard {
public:
    void setImage(const QImage& image) override;
};

}  // namespace vexil::app
