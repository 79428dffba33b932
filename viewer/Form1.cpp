#include "Form1.h"

#include "anchors.h"
#include "caption_fit.h"
#include "panel_functions.h"
#include "path_field.h"
#include "sheet_loader.h"
#include "ui_Form1.h"

#include <vexil/app/application.h>
#include <vexil/app/color.h>
#include <vexil/app/guarded.h>
#include <vexil/bitmap/picture_format.h>

#include <vexil_version.h>

#include <QCloseEvent>
#include <QEvent>
#include <QScreen>
#include <QTimer>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace vexil::viewer {

namespace {

kit::TColor toTColor(const QColor& color)
{
    return static_cast<kit::TColor>(app::Color::fromQColor(color).value());
}

}  // namespace

QString viewerCaption()
{
    return QStringLiteral("VexilAnimationViewer 1.1 by the Vexil team (%1)").arg(QStringLiteral(VEXIL_HOME_PAGE));
}

TForm1::TForm1(Services services, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()), anchors_(std::make_unique<Anchors>()), services_(services)
{
    ui_->setupUi(this);
    setWindowTitle(viewerCaption());
    Ui::TForm1& u = *ui_;
    u.Label1->setFields({u.SpinEdit1, u.SpinEdit2, u.SpinEdit3, u.SpinEdit4, u.SpinEdit5, u.SpinEdit6});
    fitCaptionWidth(u.Label2, u.Edit1, u.Panel2);
    fitCaptionWidth(u.CheckBox1, u.Panel2, u.Panel3);
    fitCaptionWidth(u.CheckBox2);
    applyPathFieldColors(u.Edit1);
    anchors_->capture(this);

    // The non-visual components with their stored settings.
    d3d::Direct3DApi& direct3d = services.direct3d;
    screen_ = new kit::TVexilScreen(this, direct3d);
    screen_->SetFullScreen(false);
    screen_->SetWidth(513);
    screen_->SetHeight(365);
    screen_->SetBpp(32);
    screen_->SetBBCount(0);
    screen_->SetZBuffer(false);

    imageList_ = new kit::TVexilImageList(this, direct3d);
    imageList_->SetVexilScreen(screen_);

    timer_ = new kit::TVexilTimer(this, services.clock);
    timer_->SetEnabled(false);
    timer_->SetTargetFPS(0);
    timer_->SetMinFPS(0);
    timer_->SetMaxFPS(0);
    timer_->SetFPSWarningFrames(0);
    timer_->SetOnTimer([this](QObject* sender) { VexilTimerTimer(sender); });

    // The form's filter first and selected; the second entry offers every picture type the
    // platform reads, the third a sheet's frame data, which loads the sheet it names.
    openDialog1_.filter = "Bitmaps (*.bmp)|*.bmp|All pictures|" + bitmap::picturePatterns() + "|Sheet data|*.json";
    openDialog1_.owner = this;

    loader_ = new SheetLoader(this);
    connectHandlers();
    functions_ = new PanelFunctions(*this);
}

TForm1::~TForm1()
{
    // A load still running stops first: its texture belongs to the screen's device.
    delete loader_;
    loader_ = nullptr;
    functions_->releaseDeviceObjects();
    FormDestroy(this);
    // The components go with the window: the timer gives up the idle handler, the image list
    // frees its (now empty) collection and its sprite, the screen its device.
    delete timer_;
    delete imageList_;
    delete screen_;
}

void TForm1::connectHandlers()
{
    // An error in a handler goes to the standard error box; the program carries on.
    using app::guarded;
    Ui::TForm1& u = *ui_;
    connect(u.Button1, &QPushButton::clicked, this, guarded(this, &TForm1::Button1Click, u.Button1));
    connect(u.Button2, &QPushButton::clicked, this, guarded(this, &TForm1::Button2Click, u.Button2));
    connect(u.Button3, &QPushButton::clicked, this, guarded(this, &TForm1::Button3Click, u.Button3));
    connect(u.Button4, &QPushButton::clicked, this, guarded(this, &TForm1::Button4Click, u.Button4));
    connect(u.Button5, &QPushButton::clicked, this, guarded(this, &TForm1::Button5Click, u.Button5));
    connect(u.Button6, &QPushButton::clicked, this, guarded(this, &TForm1::Button6Click, u.Button6));
    connect(u.CheckBox1, &QCheckBox::toggled, this, guarded(this, &TForm1::CheckBox1Click, u.CheckBox1));
    connect(u.CheckBox2, &QCheckBox::toggled, this, guarded(this, &TForm1::CheckBox2Click, u.CheckBox2));
    u.Panel2->OnClick = guarded(this, &TForm1::Panel2Click);
    u.Panel3->OnClick = guarded(this, &TForm1::Panel3Click);
    u.SpinEdit1->OnChange = guarded(this, &TForm1::SpinEdit1Change);
    u.SpinEdit2->OnChange = guarded(this, &TForm1::SpinEdit2Change);
    u.SpinEdit4->OnChange = guarded(this, &TForm1::SpinEdit4Change);
    u.SpinEdit5->OnChange = guarded(this, &TForm1::SpinEdit4Change);
}

kit::TImageListItem& TForm1::sheet()
{
    return *imageList_->ImageList().Items(0);
}

kit::TImageListItem* TForm1::sheetIfAny()
{
    return imageList_->ImageList().Count() > 0 ? &sheet() : nullptr;
}

void TForm1::WaitForLoad()
{
    loader_->waitUntilIdle();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownBefore_)
        return;
    shownBefore_ = true;
    if (!parentWidget()) {
        // Centred on the desktop when first shown.
        if (QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    // The platform's first resize event follows the show event, also when the show handler
    // failed; it is what gives the swap chain the size of the render area.
    app::guarded(this, &TForm1::FormShow, this)();
    if (closeRequested_)
        QTimer::singleShot(0, this, &QWidget::close);
    else
        app::guarded(this, &TForm1::FormResize, this)();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    anchors_->apply(size());
    app::guarded(this, &TForm1::FormResize, this)();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program.
    QWidget::closeEvent(event);
    app::Application::instance().terminate();
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The path field's colours follow the desktop's when its theme changes.
    if (event->type() == QEvent::PaletteChange)
        applyPathFieldColors(ui_->Edit1);
}

void TForm1::FormShow(QObject*)
{
    if (playback_.Started)
        return;
    playback_.Started = true;
    screen_->SetWindowHandle(ui_->Panel1);
    screen_->Initialize();
    imageList_->Initialize();
    // The sheet loads on the worker; sheetLoaded takes the start-up on from there.
    if (!services_.startFile.empty()) {
        // Shown and remembered as a full path, like a file chosen in the dialog.
        const std::filesystem::path file = std::filesystem::absolute(services_.startFile).lexically_normal();
        openDialog1_.initialFolder = file.parent_path().string();
        loadSheet(file.string(), LoadOrigin::startFile);
        return;
    }
    askForStartSheet();
}

void TForm1::askForStartSheet()
{
    const std::optional<std::string> chosen = services_.openDialog.execute(openDialog1_);
    if (!chosen) {
        endForNoSheet();
        return;
    }
    openDialog1_.initialFolder = std::filesystem::path(*chosen).parent_path().string();
    loadSheet(*chosen, LoadOrigin::startDialog);
}

void TForm1::endForNoSheet()
{
    // No sheet: the window closes and, as the main window, ends the program.
    closeRequested_ = true;
    timer_->SetEnabled(false);  // a resize may have started it meanwhile
    app::Application::instance().terminate();
    QTimer::singleShot(0, this, &QWidget::close);
}

void TForm1::startTimer()
{
    setRateFromField();
    timer_->SetEnabled(true);
}

void TForm1::setRateFromField()
{
    const std::int32_t rate = ui_->SpinEdit4->value();
    timer_->SetMaxFPS(rate);
    timer_->SetMinFPS(rate);
    timer_->SetTargetFPS(rate);
}

void TForm1::FormResize(QObject*)
{
    // A size change reported before the show handler initialised the screen has nothing to resize.
    if (!screen_->Initialized())
        return;
    timer_->SetEnabled(false);
    screen_->SetWidth(ui_->Panel1->width());
    screen_->SetHeight(ui_->Panel1->height());
    screen_->ResetSwapChain();
    timer_->SetEnabled(true);
}

void TForm1::FormDestroy(QObject*)
{
    if (imageList_ && imageList_->ImageList().Count() > 0)
        imageList_->ImageList().Delete(0);
}

void TForm1::Button1Click(QObject*)
{
    const std::optional<std::string> chosen = services_.openDialog.execute(openDialog1_);
    if (!chosen)
        return;
    openSheet(*chosen);
}

void TForm1::openSheet(const std::string& fileName)
{
    openDialog1_.initialFolder = std::filesystem::path(fileName).parent_path().string();
    loadSheet(fileName, LoadOrigin::button);
}

D3DCOLOR TForm1::requestedColorKey() const
{
    if (!ui_->CheckBox1->isChecked())
        return 0;
    return app::Color(std::uint32_t(toTColor(ui_->Panel3->color()))).toD3D(0xFF);
}

void TForm1::loadSheet(const std::string& requested, LoadOrigin origin)
{
    // A sheet's metadata file loads the sheet it names.
    std::string fileName = requested;
    if (const std::optional<std::string> refused = functions_->sheetFunctions().resolveSheet(fileName)) {
        app::Application::instance().showException(*refused);
        if (origin != LoadOrigin::button)
            askForStartSheet();
        return;
    }
    ui_->Edit1->setText(QString::fromStdString(fileName));
    kit::TextureJob job;
    job.fileName = fileName;
    job.device = d3d::ComPtr<IDirect3DDevice8>::share(screen_->Device());
    job.direct3d = &imageList_->direct3d();
    job.colorKey = requestedColorKey();
    const D3DCOLOR key = job.colorKey;
    loadingSheet_ = true;
    const QString label =
        QStringLiteral("Loading %1").arg(QString::fromStdString(std::filesystem::path(fileName).filename().string()));
    loader_->start(std::move(job), label, [this, fileName, key, origin](kit::TextureJobResult& result) {
        loadingSheet_ = false;
        app::guarded([&] { sheetLoaded(result, fileName, key, origin); })();
    });
}

void TForm1::sheetLoaded(kit::TextureJobResult& result, const std::string& fileName, D3DCOLOR colorKey,
                         LoadOrigin origin)
{
    kit::TImageListCollection& items = imageList_->ImageList();
    const bool starting = origin != LoadOrigin::button;
    if (result.cancelled) {
        // As if no file had been chosen: the sheet on show stays, and so does its path.
        ui_->Edit1->setText(QString::fromStdString(shownPath_));
        if (starting)
            askForStartSheet();
        return;
    }
    if (!result.error.empty()) {
        // The old sheet stays; a window that has none keeps an item without a picture.
        if (items.Count() == 0)
            items.Add();
        if (origin == LoadOrigin::startFile) {
            ui_->Edit1->clear();
            items.Clear();
        }
        app::Application::instance().showException(result.error);
        // A start file that failed is followed by the dialog; a chosen one skips the rest of the
        // start-up.
        if (origin == LoadOrigin::startFile)
            askForStartSheet();
        return;
    }
    items.Clear();
    kit::TImageListItem& item = *items.Add();
    item.SetPicture(result.picture);
    // Both are still 0 on the new item, so the tile becomes the whole picture.
    item.SetTileHeight(item.ImageHeight());
    item.SetTileWidth(item.ImageWidth());
    item.SetTransparent(ui_->CheckBox1->isChecked());
    item.SetTransparentColor(toTColor(ui_->Panel3->color()));
    item.AdoptTexture(result.picture, std::move(result.texture));
    shownPath_ = fileName;
    functions_->sheetShown(fileName);
    ui_->SpinEdit1->setValue(item.TileWidth());
    ui_->SpinEdit2->setValue(item.TileHeight());
    playback_.loaded();
    // The box shows what playback does: a new sheet stands still.
    ui_->CheckBox2->setChecked(false);
    // The transparency controls changed while the sheet loaded.
    if (item.ColorKey() != colorKey)
        rebuildTexture();
    if (starting && services_.startSheetShown)
        services_.startSheetShown(*this);
    if (starting)
        startTimer();
    // The new sheet is shown as soon as its texture is ready, not only at the timer's next tick.
    else if (timer_->Enabled())
        DrawImage(playback_.FrameIndex);
}

void TForm1::rebuildTexture()
{
    kit::TImageListItem* item = sheetIfAny();
    // A sheet still loading takes the controls' key when it ends; an item without a picture
    // has no texture to rebuild.
    if (!item || loadingSheet_ || item->Picture().Empty())
        return;
    kit::TextureJob job;
    job.fileName = shownPath_;
    job.picture = item->Picture();
    job.device = d3d::ComPtr<IDirect3DDevice8>::share(screen_->Device());
    job.direct3d = &imageList_->direct3d();
    job.colorKey = item->ColorKey();
    const D3DCOLOR key = job.colorKey;
    const QString label = QStringLiteral("Rebuilding %1")
                              .arg(QString::fromStdString(std::filesystem::path(shownPath_).filename().string()));
    loader_->start(std::move(job), label, [this, item, key](kit::TextureJobResult& result) {
        // The item may have gone with a later load, or its key changed again meanwhile.
        if (result.cancelled || sheetIfAny() != item || item->ColorKey() != key)
            return;
        if (!result.error.empty()) {
            app::Application::instance().showException(result.error);
            return;
        }
        item->AdoptTexture(result.picture, std::move(result.texture));
    });
}

void TForm1::Button2Click(QObject*)
{
    playback_.animation();
}

void TForm1::Button3Click(QObject*)
{
    playback_.first();
}

void TForm1::Button4Click(QObject*)
{
    playback_.previous();
}

void TForm1::Button5Click(QObject*)
{
    playback_.next(ui_->SpinEdit3->value());
}

void TForm1::Button6Click(QObject*)
{
    playback_.last(ui_->SpinEdit3->value());
}

void TForm1::CheckBox1Click(QObject*)
{
    if (kit::TImageListItem* item = sheetIfAny()) {
        item->SetTransparent(ui_->CheckBox1->isChecked());
        rebuildTexture();
    }
}

void TForm1::CheckBox2Click(QObject*)
{
    playback_.loopClicked(ui_->CheckBox2->isChecked());
}

void TForm1::Panel2Click(QObject*)
{
    const app::ColorRequest request{app::Color::fromQColor(ui_->Panel2->color()), this};
    if (const std::optional<app::Color> chosen = services_.colorDialog.execute(request))
        ui_->Panel2->setColor(chosen->toQColor());
}

void TForm1::Panel3Click(QObject*)
{
    if (!ui_->CheckBox1->isChecked())
        return;
    const app::ColorRequest request{app::Color::fromQColor(ui_->Panel3->color()), this};
    const std::optional<app::Color> chosen = services_.colorDialog.execute(request);
    if (!chosen)
        return;
    ui_->Panel3->setColor(chosen->toQColor());
    if (kit::TImageListItem* item = sheetIfAny()) {
        item->SetTransparentColor(toTColor(ui_->Panel3->color()));
        rebuildTexture();
    }
}

void TForm1::SpinEdit1Change(QObject*)
{
    if (kit::TImageListItem* item = sheetIfAny())
        item->SetTileWidth(ui_->SpinEdit1->value());
}

void TForm1::SpinEdit2Change(QObject*)
{
    if (kit::TImageListItem* item = sheetIfAny())
        item->SetTileHeight(ui_->SpinEdit2->value());
}

void TForm1::SpinEdit4Change(QObject*)
{
    timer_->SetEnabled(false);
    setRateFromField();
    timer_->SetEnabled(true);
}

void TForm1::VexilTimerTimer(QObject*)
{
    if (!functions_->tick(playback_, ui_->SpinEdit3->value()))
        playback_.tick(ui_->SpinEdit3->value(), ui_->CheckBox2->isChecked());
    DrawImage(playback_.FrameIndex);
}

void TForm1::DrawImage(std::int32_t FrameIndex)
{
    // The panel shows this very frame already: nothing to draw, present or send to the display.
    if (functions_->frameUnchanged(FrameIndex)) {
        functions_->frameDrawn(FrameIndex);
        return;
    }
    const QColor background = ui_->Panel2->color();
    screen_->BeginScene();
    screen_->Clear(background.red(), background.green(), background.blue(), 255);
    functions_->drawBackdrop();
    imageList_->BeginDraw();
    // Only a window whose start-up found no sheet has no item to draw.
    if (imageList_->ImageList().Count() > 0)
        functions_->drawSheet(sheet(), ui_->SpinEdit5->value(), ui_->SpinEdit6->value(), FrameIndex);
    imageList_->EndDraw();
    screen_->EndScene();
    functions_->frameDrawn(FrameIndex);
}

}  // namespace vexil::viewer
