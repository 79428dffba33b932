#pragma once

// The viewer's one window: a sprite sheet loaded into an image list and drawn, one frame per
// timer tick, on a screen that presents into Panel1.

#include "playback.h"

#include <vexil/app/clock.h>
#include <vexil/app/dialogs.h>
#include <vexil/kit/VexilImageList.h>
#include <vexil/kit/VexilScreen.h>
#include <vexil/kit/VexilTimer.h>

#include <QWidget>

#include <memory>
#include <string>

namespace Ui {
class TForm1;
}

namespace vexil::viewer {

class Anchors;

// What the window takes from outside: main() gives the desktop's dialogs and the file named on the
// command line, tests scripted dialogs and a clock of their own.
struct ViewerServices {
    app::OpenFileDialog& openDialog;
    app::ColorDialog& colorDialog;
    app::Clock* clock = nullptr;  // nullptr: the system clock
    std::string startFile{};      // loaded at start-up in place of the first open dialog; empty: none
};

class TForm1 : public QWidget {
public:
    explicit TForm1(ViewerServices services, QWidget* parent = nullptr);
    ~TForm1() override;

    // Event handlers.
    void FormShow(QObject* Sender);
    void FormResize(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);
    void Button6Click(QObject* Sender);
    void CheckBox1Click(QObject* Sender);
    void CheckBox2Click(QObject* Sender);
    void Panel2Click(QObject* Sender);
    void Panel3Click(QObject* Sender);
    void SpinEdit1Change(QObject* Sender);
    void SpinEdit2Change(QObject* Sender);
    void SpinEdit4Change(QObject* Sender);
    void VexilTimerTimer(QObject* Sender);

    // One frame: clear to the background colour, draw the frame's tile at (X, Y), present.
    void DrawImage(std::int32_t FrameIndex);

    Ui::TForm1& ui() { return *ui_; }
    kit::TVexilScreen& VexilScreen() { return *screen_; }
    kit::TVexilImageList& VexilImageList() { return *imageList_; }
    kit::TVexilTimer& VexilTimer() { return *timer_; }
    // The file-open dialog's settings.
    const app::OpenFileRequest& OpenDialog1() const { return openDialog1_; }
    const Playback& playback() const { return playback_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    kit::TImageListItem& sheet();
    // Button1Click after the dialog: show the path, load the sheet into a new item 0 and set the
    // tiles as the loaded picture gives them. A file that is no picture raises the platform's error.
    void loadSheet(const std::string& fileName);
    // The sheet named on the command line; false (after the error box) when it could not be loaded.
    bool loadStartFile();
    void connectHandlers();

    std::unique_ptr<Ui::TForm1> ui_;
    std::unique_ptr<Anchors> anchors_;
    ViewerServices services_;
    app::OpenFileRequest openDialog1_;  // its initial folder is the one last used in this run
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
