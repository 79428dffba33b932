#pragma once

// Loading a sheet, or rebuilding its texture, off the window's thread: the file is read and its
// headers checked (TPicture), then its pixels are decoded once, straight into a texture for the
// screen's device with the item's colour key. The window's thread then hands both to the item
// (TImageListItem::AdoptTexture), so the window keeps drawing the old sheet until the new one
// is ready.

#include <vexil/bitmap/decode_control.h>
#include <vexil/bitmap/tpicture.h>
#include <vexil/d3d/device.h>
#include <vexil/d3d/direct3d_api.h>

#include <string>

namespace vexil::kit {

struct TextureJob {
    // The sheet's path, named in messages, and read first when `picture` holds no graphic;
    // otherwise `picture` is decoded again (a rebuild with another colour key).
    std::string fileName;
    bitmap::TPicture picture;
    d3d::ComPtr<IDirect3DDevice8> device;  // a reference of the job's own, taken on the window's thread
    D3DCOLOR colorKey = 0;
    d3d::Direct3DApi* direct3d = nullptr;  // the image list's; must be set
};

struct TextureJobResult {
    bitmap::TPicture picture;
    d3d::ComPtr<IDirect3DTexture8> texture;
    bool cancelled = false;
    // Why the job failed, as the error box shows it; empty on success and when cancelled.
    std::string error;
};

// Runs the job on the calling thread. Never throws: a file that cannot be read or decoded, or
// memory that runs out, gives its message in `error`. The read and the decode look at the control
// every few rows or megabytes; a job cancelled at any point returns `cancelled` and holds nothing
// (no picture, no texture).
TextureJobResult runTextureJob(const TextureJob& job, bitmap::DecodeControl& control);

// "Not enough memory to load <file> (<w> × <h>)".
std::string notEnoughMemoryMessage(const std::string& fileName, int width, int height);

}  // namespace vexil::kit
