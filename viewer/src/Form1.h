#pragma once

// The viewer's one window: a sprite sheet loaded into an image list and drawn, one frame per
// timer tick, on a screen that presents into Panel1.

#include "Dialogs.h"
#include "Playback.h"

#include <vexil/app/clock.h>
#include <vexil/kit/VexilImageList.h>
#include <vexil/kit/VexilScreen.h>
#include <vexil/kit/VexilTimer.h>

#include <QWidget>

#include <memory>

namespace Ui {
class Form1;
}

namespace vexil::viewer {

class Anchors;

// What the window takes from outside; tests give scripted dialogs and a clock of their own.
struct ViewerServices {
    ViewerDialogs dialogs;
    app::Clock* clock = nullptr;  // nullptr: the system clock
};

class TForm1 : public QWidget {
public:
    explicit TForm1(ViewerServices services = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // Event handlers.
    void FormShow();
    void FormResize();
    void FormDestroy();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void Panel2Click();
    void Panel3Click();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void SpinEdit4Change();
    void VexilTimerTimer(QObject* sender);

    // One frame: clear to the background colour, draw the frame's tile at (X, Y), present.
    void DrawImage(std::int32_t FrameIndex);

    Ui::Form1& ui() { return *ui_; }
    kit::TVexilScreen& VexilScreen() { return *screen_; }
    kit::TVexilImageList& VexilImageList() { return *imageList_; }
    kit::TVexilTimer& VexilTimer() { return *timer_; }
    OpenDialog& OpenDialog1() { return *dialogs_.open; }
    ColorDialog& ColorDialog1() { return *dialogs_.color; }
    const Playback& playback() const { return playback_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    kit::TImageListItem& sheet();
    void connectHandlers();

    std::unique_ptr<Ui::Form1> ui_;
    std::unique_ptr<Anchors> anchors_;
    ViewerDialogs dialogs_;
    // Components, owned by the window (Qt children), created in this order.
    kit::TVexilScreen* screen_;
    kit::TVexilImageList* imageList_;
    kit::TVexilTimer* timer_;
    Playback playback_;
    bool shownBefore_ = false;
    bool closeRequested_ = false;
};

// The caption: the program, its version, its makers and its home page.
QString viewerCaption();

}  // namespace vexil::viewer
