// The FOR XML text of a table.
#include "features/dumper_xml_table_to_string.h"

#include <set>

#include "fields/i_field_ex.h"
#include "fields/i_fld_blob.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"
#include "tables/derived/table_indirect.h"
#include "zshared/strings/hex_string.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_binary.h"

namespace orx {

namespace {

// The multiplication sign (0xD7) and the division sign (0xF7) are left out, and so are the
// surrogates. A character beyond U+FFFF is therefore encoded as its two halves: U+1F600 becomes
// "_xD83D__xDE00_". A colon is refused too and becomes "_x003A_".
bool IsNameStart(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
           (c >= 0xC0 && c < 0xD800 && c != 0xD7 && c != 0xF7) || (c >= 0xF900 && c <= 0xFFFD);
}

bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; }

bool IsStringType(std::uint32_t t) { return t == kTypeString || t == kTypeVarChar || t == kTypeText; }
// Types 26 and 27 are in this list and in IsBinaryType. WriteFieldValue asks this one first, so a
// field of such a type is read through I_FldBlob, while WriteValue, given a bare value, treats it
// as binary.
bool IsBlobType(std::uint32_t t) { return t == kTypeBLOB || t == kTypePicture || t == 26 || t == 27; }
bool IsBinaryType(std::uint32_t t) { return t == kTypeFixedBinary || t == kTypeVarBinary || t == 25 || t == 26 || t == 27; }

std::string Hex(std::vector<std::uint8_t> const& bytes) { return DataToHexString(bytes.data(), bytes.size()); }

}  // namespace

// Turns any name into a valid element or attribute name, replacing each character that may not
// stand at its place by "_x", four hexadecimal digits and "_". "Unit Price" becomes
// "Unit_x0020_Price" and "1st" becomes "_x0031_st", as a digit may not come first. An empty name
// gives "_".
String XmlName(String const& name) {
    if (name.isEmpty()) return String("_");
    std::u16string out;
    static char16_t const kHex[] = u"0123456789ABCDEF";
    for (int i = 0; i < name.length(); ++i) {
        char16_t c = name[i];
        bool ok = i == 0 ? IsNameStart(c) : IsNameChar(c);
        // "_x" followed by four hexadecimal digits would read as an encoded
        // character: its "_" is encoded itself.
        if (ok && c == u'_' && i + 1 < name.length() && name[i + 1] == u'x') ok = false;
        if (ok) {
            out += c;
            continue;
        }
        out += u"_x";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
        out += u'_';
    }
    return String(std::u16string_view(out));
}

// mIndirect is taken from mTable, as the parameter has been moved from by then, so mTable has to
// be declared before it in the class. It is null when the table is not a Table_Indirect.
Dumper_XML_Table_To_String::Dumper_XML_Table_To_String(smart_ptr<TableOrAliasList> tables, smart_ptr<I_TableEx> table,
                                                       bool elements, bool cdata)
    : Dumper_XML_Writer(true, kOsDefault),
      mTables(std::move(tables)),
      mTable(std::move(table)),
      mIndirect(dynamic_cast<Table_Indirect*>(mTable.get())),
      mElements(elements),
      mCData(cdata) {
    put_SubstituteInvalid(true);
}

// Without a list of tables, BuildAutoXML names the rows "ROW" unless the table is a join.
Dumper_XML_Table_To_String::Dumper_XML_Table_To_String(smart_ptr<I_TableEx> table)
    : Dumper_XML_Table_To_String(nullptr, std::move(table), true, true) {}

// Leaves the tag without its ">", so that the caller can add attributes or end it as an empty
// element.
void Dumper_XML_Table_To_String::WriteOpen(String const& name) {
    Write(u"<");
    Write(XmlName(name));
}

void Dumper_XML_Table_To_String::WriteClose(String const& name) {
    Write(u"</");
    Write(XmlName(name));
    Write(u">");
}

// Tables are numbered from 1. The fixed name stands in when there is no list, when the list is too
// short, or when the entry is null.
String Dumper_XML_Table_To_String::GetTableAlias(std::uint32_t n) const {
    if (mTables && mTables->get_Count() >= n)
        if (smart_ptr<TableOrAlias> t = mTables->get_ItemAt(n)) return t->get_VisibleName();
    return String("No_Table");
}

// ---- rows -------------------------------------------------------------------------------

void Dumper_XML_Table_To_String::BuildRawXML() {
    if (mElements) Build_XML_Elements_(String("ROW"));
    else Build_XML_Attributes_(String("ROW"));
}

// Moves the table's own cursor from the first record to the last. A table without records gives no
// text at all.
void Dumper_XML_Table_To_String::Build_XML_Elements_(String const& row) {
    for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord()) {
        WriteIndent();
        WriteOpen(row);
        Write(u">");
        WriteNewLine();
        LevelInc();
        for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) WriteFieldValue(*mTable->get_FieldEx(i), kElement);
        LevelDec();
        WriteClose(row);
        WriteNewLine();
    }
}

void Dumper_XML_Table_To_String::Build_XML_Attributes_(String const& row) {
    // Checked before the first row, so a refusal comes before any text is written.
    RefuseRepeatedAttributes(0);
    for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord()) {
        WriteIndent();
        WriteOpen(row);
        for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i)
            WriteFieldValue(*mTable->get_FieldEx(i), kAttribute);
        Write(u" />");
        WriteNewLine();
    }
}

// A join takes its element names from its original tables and does not use mTables. Otherwise each
// row is named after the first table of the list.
void Dumper_XML_Table_To_String::BuildAutoXML() {
    if (mIndirect && mIndirect->get_IsJoin()) BuildAutoXML_OverJoinTable(mElements);
    else if (!mTables) BuildRawXML();
    else if (mElements) Build_XML_Elements_(GetTableAlias(1));
    else Build_XML_Attributes_(GetTableAlias(1));
}

// The rows of a join: consecutive rows that share the record of a table
// share one element for it, which holds the elements of the later tables.
void Dumper_XML_Table_To_String::BuildAutoXML_OverJoinTable(bool elements) {
    std::uint32_t count = mIndirect->get_OriginalTablesCount();
    if (count == 0 || mTable->get_FieldCount() == 0) return;
    if (!elements)
        for (std::uint32_t i = 1; i <= count; ++i) RefuseRepeatedAttributes(i);
    // Whether a table's element closes depends on the next row, which the cursor cannot show yet.
    // A first pass therefore collects the record IDs of all rows, and a second one writes. Entry 0
    // of each row is unused, as the tables count from 1.
    std::vector<std::vector<std::uint32_t>> rows;
    for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord()) {
        std::vector<std::uint32_t> ids(count + 1, 0);
        for (std::uint32_t i = 1; i <= count; ++i) ids[i] = mIndirect->get_OriginalTableRecID(i);
        rows.push_back(std::move(ids));
    }
    std::size_t r = 0;
    // `r` has to move in step with the cursor, since the IDs come from rows[r] and the field
    // values from the current record. The bound keeps the index valid should the second pass find
    // more rows than the first.
    for (bool more = mTable->FirstRecord(); more && r < rows.size(); more = mTable->NextRecord(), ++r)
        Build_XML_Recursion_(elements, rows, r, 1, count);
}

// Writes one row's share of the elements, from `table` down to the last table. With two tables and
// the rows (1,5), (1,6), (2,7), the first row opens the element of record 1 and writes 5 in it,
// the second adds 6 and closes record 1, and the third opens and closes record 2 around 7.
void Dumper_XML_Table_To_String::Build_XML_Recursion_(bool elements, std::vector<std::vector<std::uint32_t>> const& rows,
                                                      std::size_t row, std::uint32_t table, std::uint32_t count) {
    // A table's element opens where its record starts a run of rows and
    // closes where the run ends; a run of a table lies inside the run of
    // every table before it, so the elements pair up.
    auto sameRun = [&](std::size_t other) {
        // All tables up to this one are compared, not just this one. In the rows (1,5), (2,5) the
        // second table's record stays the same, but its run ends with the first table's, or its
        // element would reach across two parents.
        for (std::uint32_t i = 1; i <= table; ++i)
            if (rows[other][i] != rows[row][i]) return false;
        return true;
    };
    bool opens = row == 0 || !sameRun(row - 1);
    bool closes = row + 1 == rows.size() || !sameRun(row + 1);
    String name = mIndirect->get_OriginalTableName(table);
    auto fields = [&](WriteFieldValueMode mode) {
        for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
            I_FieldEx* f = mTable->get_FieldEx(i);
            if (f && OwnerInJoin(*f, count) == table) WriteFieldValue(*f, mode);
        }
    };
    if (elements) {
        if (opens) {
            WriteIndent();
            WriteOpen(name);
            Write(u">");
            WriteNewLine();
            LevelInc();
            fields(kElement);
        }
        // Runs between the opening and the closing part, which is what nests the later tables
        // inside this one. It is called for each row, also when this table neither opens nor
        // closes.
        if (table < count) Build_XML_Recursion_(elements, rows, row, table + 1, count);
        if (closes) {
            LevelDec();
            WriteIndent();
            WriteClose(name);
            WriteNewLine();
        }
        return;
    }
    // Having no later table to hold, the last element is written empty, with its fields as
    // attributes, and needs no level of its own.
    if (table == count) {
        // The last table has a record of its own in every row.
        WriteIndent();
        WriteOpen(name);
        fields(kAttribute);
        Write(u" />");
        WriteNewLine();
        return;
    }
    if (opens) {
        WriteIndent();
        WriteOpen(name);
        fields(kAttribute);
        // The tag ends with ">" here, because the elements of the later tables follow inside it.
        Write(u">");
        WriteNewLine();
        LevelInc();
    }
    Build_XML_Recursion_(elements, rows, row, table + 1, count);
    // Reached only after the later tables have closed theirs: where this table's run ends, theirs
    // end as well.
    if (closes) {
        LevelDec();
        WriteIndent();
        WriteClose(name);
        WriteNewLine();
    }
}

// A column of no one table (a constant, an expression over several tables)
// has a value of each row: it goes with the last table, whose element is
// the row's own.
std::uint32_t Dumper_XML_Table_To_String::OwnerInJoin(I_FieldEx& field, std::uint32_t count) {
    // An index outside 1 to count means no single table. With three tables, index 2 gives 2, while
    // 0 and 7 both give 3.
    std::uint32_t index = field.get_JoinColumnIndex();
    return index >= 1 && index <= count ? index : count;
}

// One element cannot hold one attribute twice: such a text would be no XML.
// `table` 0 takes every field, else the fields of that table of a join.
void Dumper_XML_Table_To_String::RefuseRepeatedAttributes(std::uint32_t table) const {
    // For `table` 0 mIndirect is not touched, so the check also works for a table that is no join,
    // where it may be null.
    std::uint32_t count = table == 0 ? 0 : mIndirect->get_OriginalTablesCount();
    std::set<std::u16string> names;
    for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
        I_FieldEx* f = mTable->get_FieldEx(i);
        if (!f || (table != 0 && OwnerInJoin(*f, count) != table)) continue;
        // Names are compared as they will be written, since different columns can end up alike: an
        // empty name and "_" both give "_". Case counts, as it does in XML, so "id" and "ID" may
        // stand together.
        String name = XmlName(f->get_Name());
        if (!names.insert(std::u16string(name.c_str(), static_cast<std::size_t>(name.length()))).second)
            throw xFeatureError(0xA000, (String("FOR XML without ELEMENTS over two columns named '")
                                         << f->get_Name() << "' (name them apart with AS, or use ELEMENTS)")
                                            .toUtf8()
                                            .c_str());
    }
}

// ---- structure and data -------------------------------------------------------------------

String Dumper_XML_Table_To_String::RootName() const {
    String name = mTable->get_Name();
    return name.isEmpty() ? String("ZephrineCursor") : name;
}

// Writes the fields one level deeper than the caller's and restores the level, so it serves both
// directly under the root and inside the structure element.
void Dumper_XML_Table_To_String::BuildStructureXML_() {
    LevelInc();
    for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
        WriteIndent();
        Write(u"<field name='");
        // Between apostrophes an apostrophe is an entity too.
        String name = mTable->get_FieldEx(i)->get_Name();
        // The name is written in pieces cut at the apostrophes. The loop runs one step past the
        // last character to write the tail: for "it's" it writes "it" and the entity at 2, then
        // "s" at 4. The name goes in as it is, not through XmlName, because it is an attribute's
        // value here.
        int from = 0;
        for (int at = 0; at <= name.length(); ++at) {
            if (at < name.length() && name[at] != u'\'') continue;
            WriteEscaped(String(name.c_str() + from, at - from));
            if (at < name.length()) Write(u"&apos;");
            from = at + 1;
        }
        Write(u"'/>");
        WriteNewLine();
    }
    LevelDec();
}

void Dumper_XML_Table_To_String::BuildDataXML_() {
    // Without records the level is left alone and the caller's frame stays empty. The test has
    // also placed the cursor on the first record, so the loop below starts without moving it.
    if (!mTable->FirstRecord()) return;
    LevelInc();
    for (bool more = true; more; more = mTable->NextRecord()) {
        WriteIndent();
        Write(u"<ROW>");
        WriteNewLine();
        LevelInc();
        for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) WriteFieldValue(*mTable->get_FieldEx(i), kElement);
        LevelDec();
        WriteIndent();
        Write(u"</ROW>");
        WriteNewLine();
    }
    LevelDec();
}

void Dumper_XML_Table_To_String::BuildStructureAndDataXML() {
    String root = RootName();
    WriteIndent();
    WriteOpen(root);
    Write(u">");
    WriteNewLine();
    // The structure and data elements are siblings one level below the root. Their contents go one
    // level deeper still, through the LevelInc of the two helpers.
    LevelInc();
    WriteIndent();
    Write(u"<structure>");
    WriteNewLine();
    BuildStructureXML_();
    WriteIndent();
    Write(u"</structure>");
    WriteNewLine();
    LevelDec();
    LevelInc();
    WriteIndent();
    Write(u"<data>");
    WriteNewLine();
    BuildDataXML_();
    WriteIndent();
    Write(u"</data>");
    WriteNewLine();
    LevelDec();
    WriteClose(root);
    WriteNewLine();
}

void Dumper_XML_Table_To_String::BuildStructureXML() {
    String root = RootName();
    WriteIndent();
    WriteOpen(root);
    Write(u">");
    WriteNewLine();
    BuildStructureXML_();
    WriteClose(root);
    WriteNewLine();
}

void Dumper_XML_Table_To_String::BuildDataXML() {
    String root = RootName();
    WriteIndent();
    WriteOpen(root);
    Write(u">");
    WriteNewLine();
    BuildDataXML_();
    WriteClose(root);
    WriteNewLine();
}

// ---- values -----------------------------------------------------------------------------------

void Dumper_XML_Table_To_String::WriteFieldValue(I_FieldEx& field, WriteFieldValueMode mode) {
    String name = field.get_Name();
    if (mode == kAttribute) {
        Write(u" ");
        Write(XmlName(name));
        Write(u"=\"");
    } else {
        WriteIndent();
        WriteOpen(name);
    }
    bool empty;
    std::uint32_t type = field.get_Type();
    // Null is written as the word NULL, which keeps it apart from an empty value: that one gives
    // an empty element or an empty attribute.
    if (field.get_IsNull()) {
        if (mode == kElement) Write(u">");
        Write(u"NULL");
        empty = false;
    } else if (IsBlobType(type)) {
        std::vector<std::uint8_t> bytes;
        if (auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kIID))) {
            bytes.resize(blob->get_DataSize());
            // The second resize cuts the buffer to what was really read, so no padding zeros reach
            // the text. A field that offers no I_FldBlob gives no bytes and counts as empty.
            bytes.resize(blob->ReadData(reinterpret_cast<char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size())));
        }
        empty = bytes.empty();
        if (!empty && mode == kElement) Write(u">");
        Write(Hex(bytes).c_str());
    } else {
        smart_ptr<I_Value> v = field.get_Value();
        empty = WriteValue(v.get(), mode);
    }
    if (mode == kAttribute) {
        Write(u"\"");
    } else {
        if (empty) Write(u" />");
        else WriteClose(name);
        WriteNewLine();
    }
}

// Returns true when the value is empty and nothing was written, which leaves the element's tag for
// the caller to end. On false the content is written, in element mode with the ">" before it. A
// missing value counts as null, not as empty.
bool Dumper_XML_Table_To_String::WriteValue(I_Value const* value, WriteFieldValueMode mode) {
    if (!value || value->get_IsNull()) {
        if (mode == kElement) Write(u">");
        Write(u"NULL");
        return false;
    }
    std::uint32_t type = value->get_Type();
    if (IsBinaryType(type)) {
        // The larger of the two lengths is the room offered to get_Data, and the count it returns
        // sets the final size.
        std::vector<std::uint8_t> bytes(std::max(value->get_Length(), value->get_ByteLength()));
        if (auto* b = static_cast<I_ValueBinary const*>(value->QueryInterface(IID_I_ValueBinary)))
            bytes.resize(b->get_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        else bytes.clear();
        if (bytes.empty()) return true;
        if (mode == kElement) Write(u">");
        Write(Hex(bytes).c_str());
        return false;
    }
    // A BLOB value gives no text here and counts as empty. The bytes of a BLOB field are read in
    // WriteFieldValue.
    if (type == kTypeBLOB) return true;
    String text = value->get_String();
    if (text.isEmpty()) return true;
    if (mode == kElement) Write(u">");
    bool markup = false;
    for (int i = 0; i < text.length() && !markup; ++i) markup = text[i] == u'<' || text[i] == u'&' || text[i] == u'>';
    // CDATA is used only for string types in element form, and only where it saves escaping.
    // Inside it nothing can be escaped or replaced, so a text with a character that XML does not
    // allow goes to WriteEscaped instead.
    if (IsStringType(type) && mode == kElement && mElements && mCData && markup && !ContainInvalidXMLChar(text)) {
        // Inside CDATA the text stands as it is; only "]]>" has to be cut
        // into two sections.
        std::u16string raw(text.c_str(), static_cast<std::size_t>(text.length()));
        Write(u"<![CDATA[");
        for (std::size_t at = 0;;) {
            std::size_t end = raw.find(u"]]>", at);
            if (end == std::u16string::npos) {
                Write(std::u16string_view(raw).substr(at));
                break;
            }
            // The cut falls between "]]" and ">". For "a]]>b" the end is found at 1: "a]]" is
            // written, the section is closed and a new one opened, and the search goes on at 3
            // with ">b", so neither section holds the full mark.
            Write(std::u16string_view(raw).substr(at, end + 2 - at));
            Write(u"]]><![CDATA[");
            at = end + 2;
        }
        Write(u"]]>");
        return false;
    }
    WriteEscaped(text);
    return false;
}

namespace {

String ForXmlText(smart_ptr<TableOrAliasList> tables, smart_ptr<I_TableEx> table, std::uint32_t mode, bool elements,
                  bool cdata) {
    Dumper_XML_Table_To_String out(std::move(tables), std::move(table), elements, cdata);
    // Mode 2 takes the element names from the tables; every other value gives "ROW" elements, for
    // which the list of tables is not used.
    if (mode == 2) out.BuildAutoXML();
    else out.BuildRawXML();
    return out.get_Result();
}

// Sets the hook during static initialization, which is how ForXmlText is reached although it is
// local to this file.
struct ForXmlHookInstaller {
    ForXmlHookInstaller() { zsql::pForXmlText = ForXmlText; }
} const sForXmlHookInstaller;

}  // namespace

}  // namespace orx
