#pragma once

// The report's records as one JSON document: per adapter, every identity and capability row with
// its value, and each capability word with the names of its flags that are set, in the report's
// order. The README shows the schema.

#include "report_fields.h"

#include <span>
#include <string>

namespace vexil::adaptersheet {

// The document, indented, UTF-8.
std::string reportJson(std::span<const AdapterRecord> adapters);

}  // namespace vexil::adaptersheet
