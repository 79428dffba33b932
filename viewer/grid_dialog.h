#pragma once

// "Grid…": tile width and height (the window's own fields), margin (empty pixels before the
// first tile, left and top) and spacing (empty pixels between tiles). Every change applies at once.

#include <QDialog>

#include <functional>

class QSpinBox;

namespace vexil::viewer {

struct GridValues {
    int tileWidth = 1, tileHeight = 1, margin = 0, spacing = 0;
    bool operator==(const GridValues&) const = default;
};

class GridDialog : public QDialog {
public:
    GridDialog(QWidget* parent, std::function<void(const GridValues&)> applied);

    // Shows `values` without applying them (the window's fields changed).
    void showValues(const GridValues& values);
    GridValues values() const;

    QSpinBox* tileWidthField() const { return tileWidth_; }
    QSpinBox* tileHeightField() const { return tileHeight_; }
    QSpinBox* marginField() const { return margin_; }
    QSpinBox* spacingField() const { return spacing_; }

private:
    void changed();

    std::function<void(const GridValues&)> applied_;
    QSpinBox* tileWidth_;
    QSpinBox* tileHeight_;
    QSpinBox* margin_;
    QSpinBox* spacing_;
    bool showing_ = false;  // values set by the program, not typed
};

}  // namespace vexil::viewer
