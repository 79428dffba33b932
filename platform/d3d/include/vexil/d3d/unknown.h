#pragma once

// Counted references: every Direct3D object starts with one reference, AddRef adds one,
// Release drops one and deletes the object at zero. Tests read the number of live objects
// to see that a tool released all it created. Counting is safe from several threads.

#include <vexil/d3d/com_ptr.h>
#include <vexil/d3d/types.h>

#include <atomic>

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

}  // namespace vexil::d3d
