#pragma once

// The report's records as one JSON document: per adapter, every identity and capability row with
// its value, the driver version's parts and the identifier as a UUID, and each capability word
// with the names of its flags that are set, in the report's order, and every flag's state.

#include "report_fields.h"

#include <span>
#include <string>

namespace vexil::adaptersheet {

// The document's `format`: a reader checks it; a change that a reader would misread gets a new
// number.
inline constexpr char jsonFormat[] = "vexil-adapters/1";

// The document, indented, UTF-8.
std::string reportJson(std::span<const AdapterRecord> adapters);

}  // namespace vexil::adaptersheet
