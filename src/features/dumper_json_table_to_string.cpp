// The FOR JSON text of a table.
#include "features/dumper_json_table_to_string.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "fields/i_field_ex.h"
#include "fields/i_fld_blob.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"
#include "tables/derived/table_indirect.h"
#include "zshared/strings/base64.h"
#include "zshared/strings/json.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_binary.h"

namespace orx {

namespace {

// Builds JSON text in memory from a table by walking its records with FirstRecord and NextRecord,
// which moves the table's current record. The build methods write the outer braces and call the
// schema and row writers, which report whether they wrote anything so that a comma already written
// can be cut off again. Each field then goes through WriteFieldValue, which handles nulls and
// blobs itself and leaves the other types to WriteValue. At start-up a hook is set, through which
// the SQL layer reaches the separated form.
bool IsBlobType(std::uint32_t t) { return t == kTypeBLOB || t == kTypePicture || t == 26 || t == 27; }
// Types 26 and 27 are in this set and in the blob set; WriteFieldValue asks about blobs first, so
// a field of these types is read as a blob.
bool IsBinaryType(std::uint32_t t) { return t == kTypeFixedBinary || t == kTypeVarBinary || t == 25 || t == 26 || t == 27; }
bool IsTextType(std::uint32_t t) {
    return t == 1 || t == kTypeDate || t == kTypeTime || t == kTypeDateTime || t == kTypeString ||
           t == kTypeVarChar || t == kTypeText || t == kTypeEnum8 || t == kTypeEnum16 || t == 100;
}

// Whether the text is a number as the JSON grammar has them.
bool IsJsonNumber(String const& s) {
    // Accepts "0", "-1.5" and "2e+10", and refuses "05", ".5", "1." and "+1", which other number
    // parsers often take.
    int i = 0, n = s.length();
    auto digits = [&] {
        int from = i;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') ++i;
        return i > from;
    };
    if (i < n && s[i] == u'-') ++i;
    // A leading zero stands alone: after the 0 of "05" neither a point nor an exponent follows, so
    // the end test fails at the 5.
    if (i < n && s[i] == u'0') ++i;
    else if (!digits()) return false;
    if (i < n && s[i] == u'.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
        if (!digits()) return false;
    }
    // Anything left over, such as a unit or a blank, makes the text no number.
    return i == n;
}

}  // namespace

void Dumper_JSON_Writer::WriteJsonString(String const& text) {
    // The library returns the text in UTF-8 with its quotes and escapes, and it is widened again
    // for the UTF-16 buffer.
    Write(String::fromUtf8(Json::Text(text).PrintUnformatted()));
}

// The cast reads the member mTable, not the parameter, which has been moved from by then; this
// works because mTable is declared before mIndirect. For a plain table mIndirect is null.
Dumper_JSON_Table_To_String::Dumper_JSON_Table_To_String(smart_ptr<TableOrAliasList> tables,
                                                         smart_ptr<I_TableEx> table)
    : Dumper_JSON_Writer(true, kOsDefault),
      mTables(std::move(tables)),
      mTable(std::move(table)),
      mIndirect(dynamic_cast<Table_Indirect*>(mTable.get())) {}

// Compares only the first table of the query with this one, by pointer, and for an indirect table
// compares its original. Without a match the name is "Result_Table".
String Dumper_JSON_Table_To_String::GetTableAlias() const {
    I_TableEx* compared = mIndirect && mIndirect->get_Original() ? mIndirect->get_Original() : mTable.get();
    if (mTables && mTables->get_Count() >= 1)
        if (smart_ptr<TableOrAlias> t = mTables->get_ItemAt(1); t && t->get_Table() == compared)
            return t->get_VisibleName();
    return String("Result_Table");
}

void Dumper_JSON_Table_To_String::Build_JSON_(bool separated) {
    Write(u"{");
    WriteNewLine();
    LevelInc();
    WriteIndent();
    WriteJsonString(String("name"));
    Write(u": ");
    WriteJsonString(GetTableAlias());
    if (separated) {
        // The position before the comma is kept so that the comma can be taken back. If the schema
        // or the rows turn out to be empty, the text is cut to the mark and the object still
        // closes without a dangling comma.
        std::size_t mark = mText.size();
        Write(u",");
        if (WriteTableSchema(false)) {
            mark = mText.size();
            Write(u",");
            WriteNewLine();
            if (!WriteTableDataRows()) mText.resize(mark);
        } else {
            mText.resize(mark);
        }
    } else {
        // Needed in the raw form only, where field names become member names; the separated form
        // lists values by place.
        RefuseRepeatedNames();
        std::size_t mark = mText.size();
        Write(u",");
        if (!WriteTableData()) mText.resize(mark);
    }
    LevelDec();
    WriteNewLine();
    Write(u"}");
}

// A record of the raw form is an object, and a reader keeps one value of
// a name that stands twice in it: the other would be lost.
void Dumper_JSON_Table_To_String::RefuseRepeatedNames() const {
    std::set<std::u16string> names;
    for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
        String name = mTable->get_FieldEx(i)->get_Name();
        // Names are compared unit by unit, so "Id" and "id" count as two.
        if (!names.insert(std::u16string(name.c_str(), static_cast<std::size_t>(name.length()))).second)
            throw xFeatureError(0xA000, (String("JSON records as objects over two columns named '")
                                         << name << "' (name them apart with AS)")
                                            .toUtf8()
                                            .c_str());
    }
}

void Dumper_JSON_Table_To_String::BuildAutoJSON() {
    // For a join nothing is written and the result stays empty.
    if (mIndirect && mIndirect->get_IsJoin()) return;
    Build_JSON_(true);
}

bool Dumper_JSON_Table_To_String::WriteTableSchema(bool withRecordCount) {
    std::uint16_t n = mTable->get_FieldCount();
    if (n == 0) return false;
    if (withRecordCount) {
        WriteNewLine();
        WriteIndent();
        WriteJsonString(String("recordCount"));
        Write(u": ");
        // The count goes out as a JSON string, so 42 rows read "42" with the quotes.
        WriteJsonString(String(std::to_string(mTable->get_RecordCount()).c_str()));
        Write(u",");
    }
    WriteNewLine();
    WriteIndent();
    WriteJsonString(String("fields"));
    Write(u": [");
    for (std::uint16_t i = 1; i <= n; ++i) {
        if (i > 1) Write(u",");
        WriteJsonString(mTable->get_FieldEx(i)->get_Name());
    }
    Write(u"]");
    return true;
}

bool Dumper_JSON_Table_To_String::WriteTableDataRows() {
    // FirstRecord is false for a table without records; nothing has been written at that point, so
    // the caller can drop its comma.
    if (mTable->get_FieldCount() == 0 || !mTable->FirstRecord()) return false;
    WriteIndent();
    WriteJsonString(String("records"));
    Write(u": [");
    WriteNewLine();
    LevelInc();
    // The table already stands on its first record, so the body runs before NextRecord is asked.
    for (bool first = true, more = true; more; more = mTable->NextRecord(), first = false) {
        if (!first) {
            Write(u",");
            WriteNewLine();
        }
        WriteIndent();
        WriteRecordAsArray();
    }
    LevelDec();
    WriteNewLine();
    WriteIndent();
    Write(u"]");
    return true;
}

bool Dumper_JSON_Table_To_String::WriteTableData() {
    if (mTable->get_FieldCount() == 0 || !mTable->FirstRecord()) return false;
    std::uint64_t k = 1;
    for (bool more = true; more; more = mTable->NextRecord(), ++k) {
        if (k > 1) Write(u",");
        WriteNewLine();
        // Members are numbered in reading order from 1, as record1 and record2, and not by record
        // id.
        WriteJsonString(String(("record" + std::to_string(k)).c_str()));
        Write(u": {");
        LevelInc();
        WriteNewLine();
        WriteRecordAsStructure();
        if (k == 1) WriteNewLine();
        Write(u"}");
        if (k > 1) WriteNewLine();
        LevelDec();
    }
    return true;
}

void Dumper_JSON_Table_To_String::WriteRecordAsArray() {
    Write(u"[");
    for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
        if (i > 1) Write(u",");
        WriteFieldValue(*mTable->get_FieldEx(i));
    }
    Write(u"]");
}

void Dumper_JSON_Table_To_String::WriteRecordAsStructure() {
    for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
        if (i > 1) Write(u",");
        I_FieldEx* f = mTable->get_FieldEx(i);
        WriteJsonString(f->get_Name());
        Write(u": ");
        WriteFieldValue(*f);
    }
}

void Dumper_JSON_Table_To_String::BuildSchemaOnlyJSON(bool withRecordCount) {
    // Starts from an empty text, so the same object can build this form again.
    ClearText();
    Write(u"{");
    WriteNewLine();
    LevelInc();
    WriteIndent();
    WriteTableSchema(withRecordCount);
    LevelDec();
    WriteNewLine();
    Write(u"}");
}

void Dumper_JSON_Table_To_String::BuildDataOnlyJSON() {
    ClearText();
    Write(u"{");
    WriteNewLine();
    LevelInc();
    WriteIndent();
    WriteTableDataRows();
    LevelDec();
    WriteNewLine();
    Write(u"}");
}

void Dumper_JSON_Table_To_String::WriteFieldValue(I_FieldEx& field) {
    if (field.get_IsNull()) {
        Write(u"null");
        return;
    }
    // Blobs are read from the field, because WriteValue has no bytes to offer for a kTypeBLOB
    // value and writes null.
    if (IsBlobType(field.get_Type())) {
        std::vector<std::uint8_t> bytes;
        if (auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kIID))) {
            bytes.resize(blob->get_DataSize());
            // The second resize cuts the buffer to what was really read, so a short read leaves no
            // zero bytes in the Base64 text.
            bytes.resize(blob->ReadData(reinterpret_cast<char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size())));
        }
        WriteJsonString(String(DataToBase64(bytes.data(), bytes.size()).c_str()));
        return;
    }
    smart_ptr<I_Value> v = field.get_Value();
    WriteValue(v.get());
}

// The order of the tests matters: the named kinds are sorted out first, and what remains is taken
// for a number and checked as text.
void Dumper_JSON_Table_To_String::WriteValue(I_Value const* value) {
    if (!value || value->get_IsNull()) {
        Write(u"null");
        return;
    }
    std::uint32_t type = value->get_Type();
    if (type == kTypeBoolean) {
        Write(value->get_Boolean() ? u"true" : u"false");
    } else if (IsTextType(type)) {
        WriteJsonString(value->get_String());
    } else if (IsBinaryType(type)) {
        // The larger of the two lengths makes the buffer big enough whichever one counts bytes; it
        // is then cut to the count get_Data returns.
        std::vector<std::uint8_t> bytes(std::max(value->get_Length(), value->get_ByteLength()));
        if (auto* b = static_cast<I_ValueBinary const*>(value->QueryInterface(IID_I_ValueBinary)))
            bytes.resize(b->get_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        else bytes.clear();
        WriteJsonString(String(DataToBase64(bytes.data(), bytes.size()).c_str()));
    } else if (type == kTypeBLOB || type == kTypeArray) {
        Write(u"null");
    } else if ((type == kTypeFloat || type == kTypeDouble || type == kTypeDouble2) && !std::isfinite(value->get_Double())) {
        // JSON has no spelling for infinity or NaN.
        Write(u"null");
    } else {
        // Text that fits the JSON number grammar goes bare, such as 12.50; anything else, such as
        // 1,5, is quoted so that the document still parses.
        String text = value->get_String();
        if (IsJsonNumber(text)) Write(text);
        else WriteJsonString(text);
    }
}

namespace {

String ForJsonText(smart_ptr<TableOrAliasList> tables, smart_ptr<I_TableEx> table) {
    // The writer can live on the stack here because no counted pointer to it is handed out.
    Dumper_JSON_Table_To_String out(std::move(tables), std::move(table));
    out.BuildSeparatedSchemaJSON();
    return out.get_Result();
}

struct ForJsonHookInstaller {
    // Runs while static objects are constructed, so the hook is in place before main starts.
    ForJsonHookInstaller() { zsql::pForJsonText = ForJsonText; }
} const sForJsonHookInstaller;

}  // namespace

}  // namespace orx
