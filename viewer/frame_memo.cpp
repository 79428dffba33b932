/*
 * Each miss overwrites the remembered inputs, so asking twice for one shown frame answers true the
 * second time, drawn or not.
 */
#include "frame_memo.h"

namespace vexil::viewer {

bool FrameMemo::unchanged(const FrameInputs& inputs, bool shown)
{
    if (known_ && shown && inputs == last_)
        return true;
    known_ = shown;
    last_ = inputs;
    texture_ = shown ? d3d::ComPtr<IDirect3DTexture8>::share(inputs.texture) : nullptr;
    return false;
}

void FrameMemo::forget()
{
    known_ = false;
    texture_.reset();
}

}  // namespace vexil::viewer
