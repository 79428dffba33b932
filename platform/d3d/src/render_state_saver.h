#pragma once

#include "device_services.h"

#include <array>
#include <cstddef>

namespace vexil::d3d {

// Notes the device's values of some render states and puts them back when it goes away, in the
// order they were named.
template <std::size_t N>
class RenderStateSaver {
public:
    RenderStateSaver(DeviceServices& device, const std::array<D3DRENDERSTATETYPE, N>& states) : device_(device)
    {
        for (std::size_t i = 0; i < N; ++i)
            saved_[i] = {states[i], device_.renderState(states[i])};
    }
    ~RenderStateSaver()
    {
        for (const Saved& state : saved_)
            device_.device().SetRenderState(state.type, state.value);
    }
    RenderStateSaver(const RenderStateSaver&) = delete;
    RenderStateSaver& operator=(const RenderStateSaver&) = delete;

private:
    struct Saved {
        D3DRENDERSTATETYPE type{};
        DWORD value = 0;
    };
    DeviceServices& device_;
    std::array<Saved, N> saved_{};
};

}  // namespace vexil::d3d
