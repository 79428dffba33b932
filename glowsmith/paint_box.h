#pragma once

#include <QWidget>

#include <functional>

class QPainter;

namespace vexil::glowsmith {

// A control that draws nothing itself: its owner paints on its canvas from the paint handler.
class PaintBox : public QWidget {
public:
    explicit PaintBox(QWidget* parent = nullptr);

    std::function<void(QObject* sender)> OnPaint;

    // Valid only while OnPaint runs; nullptr otherwise.
    QPainter* canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainter* canvas_ = nullptr;
};

}  // namespace vexil::glowsmith
