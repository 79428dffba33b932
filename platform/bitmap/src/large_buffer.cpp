/*
 * Hands out large memory blocks, from the heap when small and from anonymous mappings otherwise,
 * and wraps them in a move-only style owner. A block carries no mark of its origin: releaseLarge
 * repeats the size decision, so it must get the byte count that was allocated.
 */
#include <vexil/bitmap/large_buffer.h>

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <utility>

namespace vexil::bitmap {

namespace {

constexpr std::align_val_t heapAlignment{64};
constexpr std::size_t hugePage = std::size_t{2} << 20;
// Below this the heap is as fast, and huge pages would waste memory.
constexpr std::size_t mapThreshold = std::size_t{4} << 20;

}  // namespace

// Reports failure as null on both paths instead of throwing. Without `zeroed`, a heap block's
// contents are indeterminate.
void* allocateLarge(std::size_t bytes, bool zeroed)
{
    if (bytes == 0)
        bytes = 1;
    if (bytes < mapThreshold) {
        void* memory = ::operator new[](bytes, heapAlignment, std::nothrow);
        if (memory && zeroed)
            std::memset(memory, 0, bytes);
        return memory;
    }
    // Map a huge page more than needed, then give back the ends, so the block starts on a huge
    // page boundary. Fresh mappings are zero.
    const std::size_t length = (bytes + hugePage - 1) / hugePage * hugePage;
    // Catches wrap-around twice: in rounding up to whole huge pages, and in adding the extra page.
    if (length < bytes || length + hugePage < length)
        return nullptr;
    void* mapped = ::mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<std::uint8_t*>(mapped);
    // Bytes up to the next huge page boundary: a mapping at 5 MiB gives a head of 1 MiB and leaves
    // a tail of 1 MiB; an aligned one gives 0 and 2 MiB.
    const std::size_t head = (hugePage - reinterpret_cast<std::uintptr_t>(start) % hugePage) % hugePage;
    if (head != 0)
        ::munmap(start, head);
    const std::size_t tail = hugePage - head;
    if (tail != 0)
        ::munmap(start + head + length, tail);
#ifdef MADV_HUGEPAGE
    ::madvise(start + head, length, MADV_HUGEPAGE);  // a hint: without huge pages it still works
#endif
    return start + head;
}

void releaseLarge(void* data, std::size_t bytes) noexcept
{
    if (!data)
        return;
    if (bytes == 0)
        bytes = 1;
    // Threshold and rounding must stay the same as in allocateLarge; a 5 MiB block unmaps 6 MiB.
    if (bytes < mapThreshold)
        ::operator delete[](data, heapAlignment);
    else
        ::munmap(data, (bytes + hugePage - 1) / hugePage * hugePage);
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept
{
    // Without this test a self-move would free the block it is meant to keep.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

LargeBuffer::~LargeBuffer()
{
    release();
}

void LargeBuffer::release()
{
    releaseLarge(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

// On failure the returned buffer is empty. A request for 0 bytes yields a buffer of size 1.
LargeBuffer LargeBuffer::allocate(std::size_t bytes, Contents contents)
{
    LargeBuffer buffer;
    if (bytes == 0)
        bytes = 1;
    auto* memory = static_cast<std::uint8_t*>(allocateLarge(bytes, contents == Contents::zeroed));
    if (!memory)
        return buffer;
    buffer.data_ = memory;
    buffer.size_ = bytes;
    return buffer;
}

}  // namespace vexil::bitmap
