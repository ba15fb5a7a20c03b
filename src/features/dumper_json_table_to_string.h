// Dumper_JSON_Writer and Dumper_JSON_Table_To_String: the records of a
// table, a cursor or a query result as JSON text in memory, the text of
// SELECT ... FOR JSON. The separated form names the table, lists its field
// names and then every record as an array of values; the raw form gives
// one member a record with the name and value pairs.
//
// Every text is a JSON string made by the JSON library; a number the JSON
// grammar cannot carry (infinite, not a number) is null; no form leaves a
// comma without a member after it.
#pragma once

#include <cstdint>

#include "features/dumper.h"
#include "features/dumper_xml_table_to_string.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_FieldEx;
class I_TableEx;
class I_Value;
class Table_Indirect;

class Dumper_JSON_Writer : public Dumper {
public:
    Dumper_JSON_Writer(bool formatted, OS_Type os) : Dumper(formatted, os) {}
    // The text as one JSON string.
    void WriteJsonString(String const& text);
};

class Dumper_JSON_Table_To_String : public Dumper_JSON_Writer {
public:
    Dumper_JSON_Table_To_String(smart_ptr<TableOrAliasList> tables, smart_ptr<I_TableEx> table);

    void BuildSeparatedSchemaJSON() { Build_JSON_(true); }
    void BuildRawJSON() { Build_JSON_(false); }
    void BuildAutoJSON();
    void BuildSchemaOnlyJSON(bool withRecordCount);
    void BuildDataOnlyJSON();

    String get_Result() const { return String(std::u16string_view(get_Text())); }

private:
    void Build_JSON_(bool separated);
    String GetTableAlias() const;
    void RefuseRepeatedNames() const;
    // Each answers whether it wrote anything.
    bool WriteTableSchema(bool withRecordCount);
    bool WriteTableDataRows();
    bool WriteTableData();
    void WriteRecordAsArray();
    void WriteRecordAsStructure();
    void WriteFieldValue(I_FieldEx& field);
    void WriteValue(I_Value const* value);

    smart_ptr<TableOrAliasList> mTables;
    smart_ptr<I_TableEx> mTable;
    Table_Indirect* mIndirect;
};

}  // namespace orx
