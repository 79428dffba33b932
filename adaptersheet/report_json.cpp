#include "report_json.h"

#include "flag_sections.h"
#include "json_value.h"
#include "report_fields.h"

#include <vexil_version.h>

#include <cstdio>

namespace vexil::adaptersheet {

namespace {

using Array = JsonValue::Array;
using Object = JsonValue::Object;

JsonValue jsonValue(const ReportField& field)
{
    switch (field.kind) {
    case FieldKind::text:
        return std::string(cellText(field.cell));
    case FieldKind::count:
    case FieldKind::real:
        return field.number;
    }
    return std::string(cellText(field.cell));
}

Object fieldObject(const std::vector<ReportField>& fields)
{
    Object object;
    for (const ReportField& field : fields)
        object.emplace(field.name, jsonValue(field));
    return object;
}

// The driver version's four 16-bit parts, most significant first, as the report's cell joins them.
Array driverVersionParts(const LARGE_INTEGER& version)
{
    const auto high = static_cast<DWORD>(version.HighPart);
    const DWORD low = version.LowPart;
    return {double(high >> 16), double(high & 0xFFFF), double(low >> 16), double(low & 0xFFFF)};
}

// The GUID in its usual hexadecimal form, 8-4-4-4-12 digits: Data1, Data2, Data3, then the eight
// Data4 bytes in their order.
std::string uuidText(const GUID& guid)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(guid.Data1), unsigned(guid.Data2), unsigned(guid.Data3),
                  unsigned(guid.Data4[0]), unsigned(guid.Data4[1]), unsigned(guid.Data4[2]), unsigned(guid.Data4[3]),
                  unsigned(guid.Data4[4]), unsigned(guid.Data4[5]), unsigned(guid.Data4[6]), unsigned(guid.Data4[7]));
    return text;
}

Object identityObject(const D3DADAPTER_IDENTIFIER8& identifier)
{
    Object identity = fieldObject(identityFields(identifier));
    identity.emplace("DriverVersionParts", driverVersionParts(identifier.DriverVersion));
    identity.emplace("DeviceIdentifierUuid", uuidText(identifier.DeviceIdentifier));
    return identity;
}

Array flagWords(const D3DCAPS8& caps)
{
    Array words;
    for (const FlagSection& section : flagSections()) {
        const DWORD word = caps.*section.word;
        Array set;
        Object every;
        for (const CapsFlag& flag : section.flags) {
            // A flag row's "Yes" and "No".
            const bool isSet = (word & flag.value) == flag.value;
            if (isSet)
                set.emplace_back(flag.name);
            every.emplace(flag.name, isSet);
        }
        words.emplace_back(Object{{"name", section.name},
                                  {"value", static_cast<double>(word)},
                                  {"flags", std::move(set)},
                                  {"flagsSet", std::move(every)}});
    }
    return words;
}

}  // namespace

std::string reportJson(std::span<const AdapterRecord> adapters)
{
    Array list;
    for (const AdapterRecord& adapter : adapters) {
        list.emplace_back(Object{{"identity", identityObject(adapter.identifier)},
                                 {"capabilities", fieldObject(capabilityFields(adapter.caps))},
                                 {"capabilityWords", flagWords(adapter.caps)}});
    }
    const JsonValue document = Object{{"format", jsonFormat},
                                      {"program", "AdapterSheet"},
                                      {"version", VEXIL_VERSION_STRING},
                                      {"adapters", std::move(list)}};
    return document.toJson();
}

}  // namespace vexil::adaptersheet
