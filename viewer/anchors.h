#pragma once

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace vexil::viewer {

// Keeps child widgets at fixed distances from the edges they are anchored to when the form
// changes size. A widget's anchors come from its dynamic property "anchors", a list such as
// "akLeft,akTop,akRight"; without one it keeps its place (left and top).
class Anchors {
public:
    // Records the anchored children of `form` and their geometry at the form's current size.
    void capture(QWidget* form);
    // Moves and stretches them for the form's new client size.
    void apply(QSize clientSize) const;

private:
    struct Anchored {
        QWidget* widget;
        QRect designed;
        bool left, top, right, bottom;
    };
    std::vector<Anchored> anchored_;
    QSize designedSize_;
};

}  // namespace vexil::viewer
