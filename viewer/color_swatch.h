#pragma once

#include <QColor>
#include <QFrame>

#include <functional>

namespace vexil::viewer {

// A raised panel that shows a colour and reports clicks. The frame follows the palette; a line in
// the palette's text colour keeps a black swatch visible on a dark window.
class ColorSwatch : public QFrame {
public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

    std::function<void(QObject* Sender)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor color_;
};

}  // namespace vexil::viewer
