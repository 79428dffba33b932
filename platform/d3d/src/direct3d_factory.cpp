/*
 * Keeps one process-wide factory, createSoftwareDirect3D until another is set, and calls it for
 * every Direct3DCreate8.
 */
#include <vexil/d3d/factory.h>

#include <utility>

namespace vexil::d3d {
namespace {

Direct3DFactory& currentFactory()
{
    static Direct3DFactory factory = createSoftwareDirect3D;
    return factory;
}

}  // namespace

Direct3DFactory setDirect3DFactory(Direct3DFactory factory)
{
    // An empty factory selects the default, so currentFactory() stays callable.
    if (!factory)
        factory = createSoftwareDirect3D;
    return std::exchange(currentFactory(), std::move(factory));
}

}  // namespace vexil::d3d

IDirect3D8* Direct3DCreate8(UINT SDKVersion)
{
    return vexil::d3d::currentFactory()(SDKVersion);
}
