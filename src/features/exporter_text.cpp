// The delimited text exporter.
#include "features/exporter_text.h"

#include "features/transfer_properties.h"
#include "fields/i_field_ex.h"
#include "storage/volume/make_file_iterator.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"

namespace orx {

namespace {

bool IsUtf16Name(String const& e) {
    return e.caseCompare(String("UTF-16")) == 0 || e.caseCompare(String("UTF16")) == 0;
}

}  // namespace

I_Exporter* CreateTextExporter(smart_ptr<I_TableEx> const& table, smart_ptr<I_FileIterator> const& iterator,
                               smart_ptr<I_PropertyContainer const> const& properties) {
    return new Exporter_Text(table, iterator, properties);
}

Exporter_Text::Exporter_Text(smart_ptr<I_TableEx> table, smart_ptr<I_FileIterator> iterator,
                             smart_ptr<I_PropertyContainer const> const& properties)
    : mIterator(std::move(iterator)), mTable(std::move(table)) {
    if (properties) ProcessProperties(*properties);
    for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
        I_FieldEx* f = mTable->get_FieldEx(i);
        std::uint32_t type = f ? f->get_Type() : 0;
        mQuoted.push_back(type == kTypeString || type == kTypeVarChar || type == kTypeText);
    }
}

Exporter_Text::~Exporter_Text() = default;

void* Exporter_Text::QueryInterface(unsigned int iid) const {
    return iid == I_Exporter::kIID ? static_cast<I_Exporter*>(const_cast<Exporter_Text*>(this)) : nullptr;
}

void Exporter_Text::ProcessProperties(I_PropertyContainer const& props) {
    if (ReadTextProperty(props, "FieldDelimiter", mFieldDelimiter) && mFieldDelimiter.isEmpty())
        mFieldDelimiter = String(",");
    if (ReadTextProperty(props, "RecordDelimiter", mRecordDelimiter) && mRecordDelimiter.isEmpty())
        mRecordDelimiter = String("\n");
    ReadTextProperty(props, "Encoding", mEncoding);
    ReadBoolProperty(props, "HasColumnHeader", mHasColumnHeader);
}

void Exporter_Text::PrepareToExport() {
    // Without a name the text is UTF-8, so no mark; a UTF-16 name in any
    // case writes the units as they are behind their mark, since a UTF-16
    // converter would put a mark of its own before every line.
    TextEncoder::Form form = mEncoding.isEmpty()     ? TextEncoder::kUtf8
                             : IsUtf16Name(mEncoding) ? TextEncoder::kUtf16LittleEndian
                                                      : TextEncoder::kNamed;
    mEncoder = std::make_unique<TextEncoder>(form, mEncoding, "Export encoding");
    if (!mEncoding.isEmpty()) WriteUnicodeSignature(mEncoding, mIterator);
    if (mHasColumnHeader) WriteColNames();
}

void Exporter_Text::EndLine() {
    std::size_t n = static_cast<std::size_t>(mFieldDelimiter.length());
    if (mLine.size() >= n && !mQuoted.empty()) mLine.resize(mLine.size() - n);
    mLine.append(mRecordDelimiter.c_str(), static_cast<std::size_t>(mRecordDelimiter.length()));
    Write();
}

void Exporter_Text::WriteColNames() {
    mLine.clear();
    for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
        I_FieldEx* f = mTable->get_FieldEx(i);
        mLine += u'"';
        if (f) mLine += f->get_Name().c_str();
        mLine += u'"';
        mLine += mFieldDelimiter.c_str();
    }
    EndLine();
}

void Exporter_Text::ExportSingleRecord() {
    mLine.clear();
    for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
        I_FieldEx* f = mTable->get_FieldEx(i);
        smart_ptr<I_Value> value = f ? f->get_Value() : nullptr;
        if (value && !value->get_IsNull()) {
            String text = value->get_String();
            if (mQuoted[i - 1]) {
                mLine += u'"';
                for (int k = 0; k < text.length(); ++k) {
                    if (text[k] == u'"') mLine += u'"';
                    mLine += text[k];
                }
                mLine += u'"';
            } else {
                mLine.append(text.c_str(), static_cast<std::size_t>(text.length()));
            }
        }
        mLine.append(mFieldDelimiter.c_str(), static_cast<std::size_t>(mFieldDelimiter.length()));
    }
    EndLine();
}

void Exporter_Text::Write() {
    std::string bytes = mEncoder->Encode(mLine);
    mIterator->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace orx
