/*
 * Builds the JSON document from the same rows and flag tables as the HTML report. Each adapter
 * becomes an object with its identity, its capabilities and an array of capability words; numbers
 * come from a row's number, texts from its cell with the tags stripped.
 */
#include "report_json.h"

#include "flag_sections.h"
#include "report_fields.h"

#include <vexil_version.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vexil::adaptersheet {

namespace {

QJsonValue jsonValue(const ReportField& field)
{
    switch (field.kind) {
    case FieldKind::text:
        return QString::fromUtf8(cellText(field.cell));
    case FieldKind::count:
    case FieldKind::real:
        return field.number;
    }
    return QString::fromUtf8(cellText(field.cell));
}

// QJsonObject sorts its keys, so the row order of the list is not kept here; the arrays for
// adapters, words and flags do keep theirs.
QJsonObject fieldObject(const std::vector<ReportField>& fields)
{
    QJsonObject object;
    for (const ReportField& field : fields)
        object.insert(QString::fromLatin1(field.name), jsonValue(field));
    return object;
}

QJsonArray flagWords(const D3DCAPS8& caps)
{
    QJsonArray words;
    for (const FlagSection& section : flagSections()) {
        const DWORD word = caps.*section.word;
        QJsonArray set;
        for (const CapsFlag& flag : section.flags) {
            // All bits of the flag must be set, as in flagCell: a flag of 6 is not listed for a
            // word of 2.
            if ((word & flag.value) == flag.value)
                set.append(QString::fromLatin1(flag.name));
        }
        // The whole word goes in beside the names, so bits that no listed flag covers still show.
        words.append(QJsonObject{
            {"name", QString::fromLatin1(section.name)}, {"value", static_cast<double>(word)}, {"flags", set}});
    }
    return words;
}

}  // namespace

std::string reportJson(std::span<const AdapterRecord> adapters)
{
    QJsonArray list;
    for (const AdapterRecord& adapter : adapters) {
        list.append(QJsonObject{{"identity", fieldObject(identityFields(adapter.identifier))},
                                {"capabilities", fieldObject(capabilityFields(adapter.caps))},
                                {"capabilityWords", flagWords(adapter.caps)}});
    }
    const QJsonObject document{{"program", "AdapterSheet"}, {"version", VEXIL_VERSION_STRING}, {"adapters", list}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace vexil::adaptersheet
