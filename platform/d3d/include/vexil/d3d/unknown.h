#pragma once

// Counted references: every Direct3D object starts with one reference, AddRef adds one,
// Release drops one and deletes the object at zero. Tests read the number of live objects
// to see that a tool released all it created. Counting is safe from several threads.

#include <vexil/d3d/types.h>

#include <atomic>
#include <utility>

namespace vexil::d3d {

class Unknown {
public:
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    virtual ULONG AddRef() { return ++references_; }
    virtual ULONG Release()
    {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // Objects created and not yet deleted, across all kinds.
    static long liveObjects() { return live_.load(); }

protected:
    Unknown() { ++live_; }
    virtual ~Unknown() { --live_; }

private:
    // Atomic: a texture made on a worker thread takes a reference to the device the window's
    // thread draws with.
    std::atomic<ULONG> references_{1};
    static inline std::atomic<long> live_{0};
};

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
