// Dumper_XML_Table_To_String: the records of a table, a cursor or a query
// result (a join result too) as XML text in memory, the text of SELECT ...
// FOR XML. RAW writes one "ROW" element a record; AUTO names the rows after
// the table (its alias) and, over a join, nests the rows of each joined
// table inside the record of the table before it. Values are child elements
// with ELEMENTS, attributes otherwise.
//
// The text is for reading: names that are no XML names are written with
// each character that may not stand there as _xHHHH_, every value is
// escaped, and a character no XML document holds becomes U+FFFD.
#pragma once

#include <cstdint>
#include <vector>

#include "features/dumper_xml_writer.h"
#include "sql/feature_hooks.h"
#include "storage/tables/table_or_alias.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_FieldEx;
class I_TableEx;
class I_Value;
class Table_Indirect;

using zsql::TableOrAliasList;

// A text in the form of an XML name.
String XmlName(String const& name);

class Dumper_XML_Table_To_String : public Dumper_XML_Writer {
public:
    // 0 a child element, 1 an attribute.
    enum WriteFieldValueMode : std::uint32_t { kElement = 0, kAttribute = 1 };

    Dumper_XML_Table_To_String(smart_ptr<TableOrAliasList> tables, smart_ptr<I_TableEx> table, bool elements,
                               bool cdata);
    explicit Dumper_XML_Table_To_String(smart_ptr<I_TableEx> table);

    void BuildRawXML();
    void BuildAutoXML();
    void BuildStructureAndDataXML();
    void BuildStructureXML();
    void BuildDataXML();

    String get_Result() const { return String(std::u16string_view(get_Text())); }

private:
    void Build_XML_Elements_(String const& row);
    void Build_XML_Attributes_(String const& row);
    void BuildAutoXML_OverJoinTable(bool elements);
    void Build_XML_Recursion_(bool elements, std::vector<std::vector<std::uint32_t>> const& rows, std::size_t row,
                              std::uint32_t table, std::uint32_t count);
    void BuildStructureXML_();
    void BuildDataXML_();
    String RootName() const;
    void WriteOpen(String const& name);
    void WriteClose(String const& name);
    void WriteFieldValue(I_FieldEx& field, WriteFieldValueMode mode);
    // Whether the value counts as empty.
    bool WriteValue(I_Value const* value, WriteFieldValueMode mode);
    String GetTableAlias(std::uint32_t n) const;
    static std::uint32_t OwnerInJoin(I_FieldEx& field, std::uint32_t count);
    void RefuseRepeatedAttributes(std::uint32_t table) const;

    smart_ptr<TableOrAliasList> mTables;
    smart_ptr<I_TableEx> mTable;
    Table_Indirect* mIndirect;
    bool mElements;
    bool mCData;
};

}  // namespace orx
