#pragma once

// The value cells of the report: one "<td>...</td>" line per value, rendered from the record's
// fields. Record text is copied in as data; numbers go through fixed formats only.

#include <vexil/d3d/caps.h>

#include <string>

namespace vexil::adaptersheet {

std::string textCell(const char (&field)[MAX_DEVICE_IDENTIFIER_STRING]);
std::string countCell(DWORD value);
std::string realCell(float value);
std::string driverVersionCell(const LARGE_INTEGER& version);
std::string identifierCell(const GUID& guid);
std::string whqlCell(DWORD level);
std::string deviceTypeCell(D3DDEVTYPE type);
std::string shaderVersionCell(DWORD version);
std::string flagCell(DWORD word, DWORD flag);

}  // namespace vexil::adaptersheet
