#pragma once

// Memory for a whole picture, file image or texture. A big block comes straight from the system,
// already zeroed, and in huge pages where the system offers them: filling a 1 GiB texture then
// costs a few hundred page faults instead of a quarter million. Small blocks come from the heap.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vexil::bitmap {

// The same memory for any owner: a block of `bytes`, 64-byte aligned, or nullptr when there is
// none. `zeroed` asks for zeros (a big block has them anyway); releaseLarge takes the same byte
// count back.
void* allocateLarge(std::size_t bytes, bool zeroed = false);
void releaseLarge(void* data, std::size_t bytes) noexcept;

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
};

// The same memory for a std::vector of pixels, such as a presented frame. Elements that a resize
// adds without a value are left unset, since their owner writes every one of them: a
// value-initialising resize would touch a new frame's every page once more.
template <typename T>
struct LargeAllocator {
    using value_type = T;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* data = allocateLarge(n * sizeof(T));
        if (!data)
            throw std::bad_alloc();
        return static_cast<T*>(data);
    }
    void deallocate(T* data, std::size_t n) noexcept { releaseLarge(data, n * sizeof(T)); }

    template <typename U>
    void construct(U* at) noexcept(noexcept(::new (static_cast<void*>(at)) U))
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace vexil::bitmap
