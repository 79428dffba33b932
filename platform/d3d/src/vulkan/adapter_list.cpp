#include "adapter_list.h"

#include <limits>

namespace vexil::d3d::vulkan {

const std::vector<DeviceProperties>& AdapterList::devices()
{
    if (!devices_) {
        devices_ = source_ ? source_() : std::vector<DeviceProperties>{};
        // Adapter 0 is the software device; the ordinals of the rest must fit a UINT.
        if (devices_->size() > std::numeric_limits<UINT>::max() - 1u)
            devices_->resize(std::numeric_limits<UINT>::max() - 1u);
    }
    return *devices_;
}

UINT AdapterList::count()
{
    return static_cast<UINT>(devices().size());
}

const DeviceProperties* AdapterList::device(UINT index)
{
    const auto& list = devices();
    return index < list.size() ? &list[index] : nullptr;
}

}  // namespace vexil::d3d::vulkan
