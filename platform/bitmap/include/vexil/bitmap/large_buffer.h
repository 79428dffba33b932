#pragma once

// Memory for a whole picture, file image or texture. A big block comes straight from the system,
// already zeroed, and in huge pages where the system offers them: filling a 1 GiB texture then
// costs a few hundred page faults instead of a quarter million. Small blocks come from the heap.

#include <cstddef>
#include <cstdint>

namespace vexil::bitmap {

class LargeBuffer {
public:
    enum class Contents { zeroed, uninitialised };

    LargeBuffer() = default;
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;
    ~LargeBuffer();

    // An empty buffer (data() == nullptr) when there is no memory; 64-byte aligned otherwise.
    static LargeBuffer allocate(std::size_t bytes, Contents contents);

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    void release();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // bytes mapped from the system, 0 for a heap block
};

}  // namespace vexil::bitmap
