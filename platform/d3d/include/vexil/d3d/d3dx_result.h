#pragma once

// The D3DX calls in the form that says why they fail: a Result whose error holds the HRESULT
// the D3DX call returns and the reason for a person. The D3DX entry points keep their HRESULT;
// callers that show a reason call these.

#include <vexil/d3d/device.h>
#include <vexil/result.h>

#include <string>

namespace vexil::bitmap {
class DecodeControl;
}

namespace vexil::d3d {

struct D3DXFailure {
    HRESULT code = E_FAIL;
    std::string reason;  // empty where the call knows no more than its code
};

// A texture made from file bytes, and the size of the picture in it.
struct FileTexture {
    ComPtr<IDirect3DTexture8> texture;
    UINT width = 0;
    UINT height = 0;
};

using FileTextureResult = Result<FileTexture, D3DXFailure>;

// D3DXCreateTextureFromFileInMemoryEx as the image list calls it (size, levels and format from
// the data, usage 0, managed pool, no filter), for a decode on a worker thread: `control` (may
// be nullptr) sees its progress and can cancel it. The picture's size comes from the same decode
// that fills the texture. Creating textures from several threads at once is safe; the code
// E_OUTOFMEMORY says that memory ran out.
FileTextureResult createTextureFromFileWatched(IDirect3DDevice8* device, const void* data, UINT size, D3DCOLOR colorKey,
                                               bitmap::DecodeControl* control);

}  // namespace vexil::d3d
