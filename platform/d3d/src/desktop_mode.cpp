#include "device_entry.h"

#include <QGuiApplication>
#include <QScreen>

namespace vexil::d3d {

HRESULT desktopDisplayMode(D3DDISPLAYMODE* mode)
{
    if (!mode)
        return D3DERR_INVALIDCALL;
    // Programs without a screen (console tools, tests without a Qt application) see a fixed mode.
    *mode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return D3D_OK;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return D3D_OK;
    const QSize size = screen->geometry().size();
    if (size.width() < 1 || size.height() < 1)
        return D3D_OK;
    const int rate = qRound(screen->refreshRate());
    *mode = {UINT(size.width()), UINT(size.height()), UINT(rate > 0 ? rate : 60),
             screen->depth() == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8};
    return D3D_OK;
}

}  // namespace vexil::d3d
