#pragma once

// The viewer's dialogs behind small interfaces, so that tests can answer them.

#include <QColor>

#include <memory>
#include <string>

class QWidget;

namespace vexil::viewer {

// A file-open dialog. Filter uses the "Description|pattern" pairs of the form file.
class OpenDialog {
public:
    virtual ~OpenDialog() = default;
    // Shows the dialog; true when a file was chosen (then in FileName).
    virtual bool Execute() = 0;

    std::string Filter;
    std::string FileName;
};

// A colour dialog, preset to Color and leaving the choice there.
class ColorDialog {
public:
    virtual ~ColorDialog() = default;
    virtual bool Execute() = 0;

    QColor Color;
};

struct ViewerDialogs {
    std::unique_ptr<OpenDialog> open;
    std::unique_ptr<ColorDialog> color;
};

// The Qt dialogs, modal over `parent`; they run no idle processing while they are up.
ViewerDialogs qtDialogs(QWidget* parent = nullptr);

}  // namespace vexil::viewer
