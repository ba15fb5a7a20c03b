// The delimited text importer.
#include "features/importer_text.h"

#include "features/transfer_properties.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "tables/i_table_ex.h"
#include "zshared/values/i_value.h"

namespace orx {

// Turns the tokens of a delimited text file into records of a table. The constructor sets up the
// lexer from the properties; each ImportOneRecord call then pulls tokens up to one record
// delimiter, hands every value to ImportColumn and lets DoAdRecord store the record. A refused
// value or record goes through Skip, and the import carries on. mLine, the zero-based number of
// the current line, ties these methods together, and mHeaderDone keeps the column names out of the
// table.
I_Importer* CreateTextImporter(smart_ptr<I_TableEx> const& table, smart_ptr<I_Location> const& location,
                               smart_ptr<I_PropertyContainer const> const& properties) {
    return new Importer_Text(table, location, properties);
}

// Throws when the encoding is unknown or the file cannot be opened, because ProcessProperties sets
// up the lexer at once.
Importer_Text::Importer_Text(smart_ptr<I_TableEx> table, smart_ptr<I_Location> location,
                             smart_ptr<I_PropertyContainer const> const& properties)
    : mTable(std::move(table)), mLocation(std::move(location)), mAffected(new ArraySet(100)) {
    ProcessProperties(properties.get());
    mHeaderDone = !mHasColumnHeader;
}

Importer_Text::~Importer_Text() = default;

void* Importer_Text::QueryInterface(unsigned int iid) const {
    return iid == I_Importer::kIID ? static_cast<I_Importer*>(const_cast<Importer_Text*>(this)) : nullptr;
}

void Importer_Text::ProcessProperties(I_PropertyContainer const* props) {
    if (props) {
        if (smart_ptr<I_Property> p = props->get_Property(String("MaxRecordsToImport"))) {
            long long n = p->get_LongValue();
            // A property that holds its number as text has a long value of 0, so the text is
            // parsed instead.
            if (n == 0 && !p->get_StringValue().isEmpty()) n = p->get_StringValue().parseLLong();
            // Zero, a negative number or one beyond 32 bits means no limit: 5000000000 becomes
            // 0xFFFFFFFF. ImportOneRecord does not look at the limit; the caller gets it from
            // get_MaxRecordsToImport.
            mMaxRecords = n <= 0 || n > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n);
        }
        // An empty delimiter matches nothing in the lexer, so an empty property falls back to the
        // default.
        if (ReadTextProperty(*props, "FieldDelimiter", mFieldDelimiter) && mFieldDelimiter.isEmpty())
            mFieldDelimiter = String(",");
        if (ReadTextProperty(*props, "RecordDelimiter", mRecordDelimiter) && mRecordDelimiter.isEmpty())
            mRecordDelimiter = String("\n");
        ReadTextProperty(*props, "Encoding", mEncoding);
        ReadBoolProperty(*props, "HasColumnHeader", mHasColumnHeader);
    }
    // The encoding goes in before Reset, since a byte-order mark found there has to replace it,
    // and Reset needs the file already open.
    mLexer.put_Encoding(mEncoding);
    mLexer.put_Location(mLocation);
    mLexer.Reset();
    mLexer.put_ColDelimiter(mFieldDelimiter);
    mLexer.put_RecDelimiter(mRecordDelimiter);
}

// Counts the columns of the first line only, the header if there is one: "a,b" gives 1 at the
// comma and 2 at the line's end. An empty file gives 0.
bool Importer_Text::MakeAnalyze() {
    mColumnCount = 0;
    mLexer.Reset();
    bool any = false;
    for (bool going = true; going;) {
        switch (mLexer.NextToken()) {
            case ImporterText_Lexer::kColumnDelimiter: ++mColumnCount; any = true; break;
            case ImporterText_Lexer::kRecordDelimiter: ++mColumnCount; going = false; break;
            case ImporterText_Lexer::kValue: any = true; break;
            default:
                // A first line that ends with the file counts its last column too.
                if (any || !mLexer.get_TokenText().empty()) ++mColumnCount;
                going = false;
                break;
        }
    }
    mLexer.Reset();
    return true;
}

void Importer_Text::Skip(String const& warning, String const& argument) {
    if (!mSkipped) mSkipped = smart_ptr<ArraySet>(new ArraySet(10));
    mSkipped->Append(mLine);
    LogWarning(warning.toUtf8().c_str(), argument);
}

void Importer_Text::ImportColumn(std::uint32_t column) {
    if (!mHeaderDone || !mTable || mTable->get_FieldCount() <= column) return;
    if (mLexer.get_TokenIsNull()) return;
    std::u16string const& text = mLexer.get_TokenText();
    // Columns count from 0 and fields from 1, so column 0 fills field 1.
    I_FieldEx* field = mTable->get_FieldEx(static_cast<std::uint16_t>(column + 1));
    if (!field) return;
    try {
        field->get_Value(kValueAccessNew)->put_String(text.data(), text.data() + text.size());
    } catch (xException const& e) {
        String arg;
        arg << mLine << ". COLUMN: " << column << ". Reason: " << e.get_ErrorString();
        Skip(String("Value was not imported. LINE"), arg);
    } catch (...) {
        String arg;
        arg << mLine;
        Skip(String("Unknown exception catched during import of text file at LINE"), arg);
    }
}

// A value refused earlier does not keep its record out: the record is added with that field as
// SetBlank left it.
void Importer_Text::DoAdRecord() {
    try {
        RecID id = mTable->AddRecord();
        if (id) mAffected->Append(id);
    } catch (xException const& e) {
        String arg;
        arg << mLine << ". Reason: " << e.get_ErrorString();
        Skip(String("Exception catched during import of the record at line"), arg);
    } catch (...) {
        String arg;
        arg << mLine;
        Skip(String("Unknown exception catched during import of text file at line"), arg);
    }
}

// False means stop, not that nothing was added. With a header, "id\n1\n2" answers true for the
// header without adding a record, true for 1, and false for 2, which is added all the same.
bool Importer_Text::ImportOneRecord() {
    if (!mTable) return false;
    mTable->SetBlank(kValueAccessNew);
    std::uint32_t column = 0;
    bool any = false;
    while (true) {
        switch (mLexer.NextToken()) {
            case ImporterText_Lexer::kValue:
                ImportColumn(column);
                any = true;
                break;
            case ImporterText_Lexer::kColumnDelimiter:
                any = true;
                // Column 65534 is field 65535, the highest number the 16-bit cast in ImportColumn
                // can hold.
                if (++column > 65534) return false;
                break;
            case ImporterText_Lexer::kRecordDelimiter:
                if (!mHeaderDone) mHeaderDone = true;
                else DoAdRecord();
                ++mLine;
                return true;
            case ImporterText_Lexer::kEnd:
                // A last line without its record delimiter is still a record.
                if (!mHeaderDone) return false;
                // A file that ends with a record delimiter has nothing behind it and gets no extra
                // blank record.
                if (!any && mLexer.get_TokenText().empty() && !mLexer.get_TokenIsNull()) return false;
                ImportColumn(column);
                DoAdRecord();
                return false;
            default: return false;
        }
    }
}

}  // namespace orx
