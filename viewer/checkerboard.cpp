/*
 * Paints the checkerboard with two clears, the whole target in the light colour and then a list of
 * dark squares over it.
 */
#include "checkerboard.h"

#include <vector>

namespace vexil::viewer {

void clearToCheckerboard(IDirect3DDevice8* device, int width, int height)
{
    if (!device || width <= 0 || height <= 0)
        return;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, checkerLight, 1.0f, 0);
    // The dark squares in one call.
    std::vector<D3DRECT> dark;
    dark.reserve(std::size_t(width / checkerSize + 1) * std::size_t(height / checkerSize + 1) / 2 + 1);
    // Even rows start one square in, odd rows at 0: for width 20, dark squares begin at 8, then at
    // 0 and 16.
    for (int y = 0, row = 0; y < height; y += checkerSize, ++row)
        for (int x = (1 - row % 2) * checkerSize; x < width; x += 2 * checkerSize)
            dark.push_back({LONG(x), LONG(y), LONG(x + checkerSize), LONG(y + checkerSize)});
    device->Clear(DWORD(dark.size()), dark.data(), D3DCLEAR_TARGET, checkerDark, 1.0f, 0);
}

}  // namespace vexil::viewer
