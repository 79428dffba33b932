#pragma once

// A holder of one counted reference, for any object with AddRef and Release: our own Direct3D
// objects on Linux and the system's COM objects in the Windows build alike.

#include <cstddef>
#include <utility>

namespace vexil::d3d {

// Holds one counted reference. adopt() takes over a reference the caller already owns (what a
// creation call hands out); reset() releases it.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : p_(other.p_)
    {
        if (p_)
            p_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }

    static ComPtr adopt(T* owned)
    {
        ComPtr result;
        result.p_ = owned;
        return result;
    }
    // Takes an extra reference to an object someone else holds.
    static ComPtr share(T* object)
    {
        if (object)
            object->AddRef();
        return adopt(object);
    }

    void reset()
    {
        if (T* old = std::exchange(p_, nullptr))
            old->Release();
    }
    // For creation calls with an out parameter: releases what is held and returns the slot.
    T** put()
    {
        reset();
        return &p_;
    }
    T* detach() { return std::exchange(p_, nullptr); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

}  // namespace vexil::d3d
