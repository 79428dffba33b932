#pragma once

// The viewer's one window: a sprite sheet loaded into an image list and drawn, one frame per
// timer tick, on a screen that presents into Panel1.

#include "playback.h"

#include <vexil/app/clock.h>
#include <vexil/app/dialogs.h>
#include <vexil/kit/VexilImageList.h>
#include <vexil/kit/VexilScreen.h>
#include <vexil/kit/VexilTimer.h>
#include <vexil/kit/texture_job.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TForm1;
}

namespace vexil::viewer {

class TForm1;
class Anchors;
class PanelFunctions;
class SheetLoader;

// What the window takes from outside: main() gives the desktop's dialogs and the file named on the
// command line, tests scripted dialogs and a clock of their own.
struct Services {
    app::OpenFileDialog& openDialog;
    app::ColorDialog& colorDialog;
    app::SaveFileDialog& saveDialog;  // "Export animation…"
    d3d::Direct3DApi& direct3d;       // the screen's and the image list's
    app::Clock& clock;                // the frame timer's
    std::string startFile{};          // loaded at start-up in place of the first open dialog; empty: none
    std::function<void(TForm1&)> startSheetShown{};  // once the start-up's sheet is on show
};

class TForm1 : public QWidget {
public:
    explicit TForm1(Services services, QWidget* parent = nullptr);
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
    Playback& playback() { return playback_; }
    // Loading and rebuilding run on a worker thread; these let tests (and a user's Cancel) in.
    SheetLoader& Loader() { return *loader_; }
    // Processes events until no load or rebuild runs.
    void WaitForLoad();
    // Loads `fileName` as "Load Image" does once its dialog has given it (a dropped file).
    void openSheet(const std::string& fileName);
    const Services& services() const { return services_; }
    // The render panel's context menu and what it does.
    PanelFunctions& Functions() { return *functions_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Where a load was started from: the start-up's steps go on when it ends.
    enum class LoadOrigin { startFile, startDialog, button };

    kit::TImageListItem& sheet();
    // Item 0, or nullptr while the first sheet is still loading.
    kit::TImageListItem* sheetIfAny();
    // Button1Click after the dialog: show the path and start loading the sheet on the worker;
    // the old sheet stays on show until sheetLoaded.
    void loadSheet(const std::string& fileName, LoadOrigin origin);
    // The load has ended: a new item 0 with the tiles as the loaded picture gives them, or the
    // error box and the old sheet.
    void sheetLoaded(kit::TextureJobResult& result, const std::string& fileName, D3DCOLOR colorKey, LoadOrigin origin);
    // Rebuilds item 0's texture with its current colour key on the worker.
    void rebuildTexture();
    // The colour key the transparency controls ask for.
    D3DCOLOR requestedColorKey() const;
    // The start-up's first dialog; cancelled, the program ends.
    void askForStartSheet();
    void endForNoSheet();
    void startTimer();
    // The timer's target, minimum and maximum rate all follow the rate field.
    void setRateFromField();
    void connectHandlers();

    std::unique_ptr<Ui::TForm1> ui_;
    std::unique_ptr<Anchors> anchors_;
    Services services_;
    app::OpenFileRequest openDialog1_;  // its initial folder is the one last used in this run
    // Components, owned by the window (Qt children), created in this order.
    kit::TVexilScreen* screen_;
    kit::TVexilImageList* imageList_;
    kit::TVexilTimer* timer_;
    Playback playback_;
    SheetLoader* loader_;
    PanelFunctions* functions_;
    bool loadingSheet_ = false;  // a sheet load (not a rebuild) runs
    std::string shownPath_;      // the path of the sheet on show
    bool shownBefore_ = false;
    bool closeRequested_ = false;
};

// The caption: the program, its version, its makers and its home page.
QString viewerCaption();

}  // namespace vexil::viewer
