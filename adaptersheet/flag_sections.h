#pragma once

// Which flags of which capability word the report lists, in the report's order.

#include <vexil/d3d/caps.h>

#include <span>

namespace vexil::adaptersheet {

struct CapsFlag {
    const char* name;
    DWORD value;
};

struct FlagSection {
    const char* name;
    DWORD D3DCAPS8::*word;
    std::span<const CapsFlag> flags;
};

std::span<const FlagSection> flagSections();

}  // namespace vexil::adaptersheet
