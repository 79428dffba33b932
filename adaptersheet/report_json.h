#pragma once

// The report's records as one JSON document: per adapter, every identity and capability row with
// its value, and each capability word with the names of its flags that are set, in the report's
// order. The README shows the schema.

#include <vexil/d3d/caps.h>

#include <span>
#include <string>

namespace vexil::adaptersheet {

struct AdapterRecord {
    D3DADAPTER_IDENTIFIER8 identifier{};
    D3DCAPS8 caps{};
};

// The document, indented, UTF-8.
std::string reportJson(std::span<const AdapterRecord> adapters);

}  // namespace vexil::adaptersheet
