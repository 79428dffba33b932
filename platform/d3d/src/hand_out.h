#pragma once

#include <vexil/d3d/types.h>

namespace vexil::d3d {

// The Get... calls' contract: the caller receives a counted reference to `object` through `out`.
// D3DERR_INVALIDCALL, handing out nothing, for a missing slot or object.
template <class Interface, class Object>
HRESULT handOut(Object* object, Interface** out)
{
    if (!out || !object)
        return D3DERR_INVALIDCALL;
    object->AddRef();
    *out = object;
    return D3D_OK;
}

}  // namespace vexil::d3d
