#include "sql/query/material_table.h"

#include <set>
#include <vector>

#include "database/i_database.h"
#include "expressions/enode.h"
#include "fields/i_field_ex.h"
#include "fields/numeric/enum_fields.h"
#include "fields/i_fld_blob.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/sql_environment.h"
#include "storage/tables/i_table_storage.h"
#include "storage/tables/i_table_storage_join.h"
#include "storage/tables/table_or_alias.h"
#include "tables/derived/table_indirect.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/system/property_container.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/storage_type.h"

namespace orx::zsql {

namespace {

std::uint32_t MaterialType(std::uint32_t type) {
    switch (type) {
        case kTypeRecID:
        case kTypeObjectPtr: return kTypeULong;
        case kTypeOID: return kTypeLLong;
        default: return type;
    }
}

// Two result columns may share a name (SELECT a, a): the later ones get
// their position after the name, as a table's fields must be unique.
String UniqueName(String const& name, std::uint16_t position, std::set<std::u16string>& taken) {
    String result = name.isEmpty() ? String("No_name") << static_cast<unsigned int>(position) : name;
    std::u16string key(result.c_str(), result.length());
    if (taken.insert(key).second) return result;
    result << "_" << static_cast<unsigned int>(position);
    taken.insert(std::u16string(result.c_str(), result.length()));
    return result;
}

}  // namespace

namespace {

bool IsTextType(std::uint32_t type) { return type == kTypeString || type == kTypeVarChar || type == kTypeText; }

I_Localizable* LanguageOf(I_Unknown& object) {
    return static_cast<I_Localizable*>(object.QueryInterface(IID_I_Localizable));
}

}  // namespace

std::vector<ResultColumn> ResultColumnsOf(I_TableEx& source) {
    std::vector<ResultColumn> columns;
    for (std::uint16_t i = 1; i <= source.get_FieldCount(); ++i)
        if (I_FieldEx* field = source.get_FieldEx(i)) columns.push_back(ColumnOf(*field));
    return columns;
}

ResultColumn ColumnOf(I_FieldEx& field) {
    ResultColumn column{field.get_Name(), field.get_Type(), field.get_MaxLength()};
    if (column.type == kTypeEnum8 || column.type == kTypeEnum16)
        if (smart_ptr<I_Type_Enumerated> type = EnumTypeOf(field.get_Properties().get()))
            column.enumType = smart_ptr<I_Type>(static_cast<I_Type*>(type->QueryInterface(IID_I_Type)));
    if (IsTextType(column.type) && !field.get_IsMethod())
        if (I_Localizable* language = LanguageOf(field))
            if (I_Collator* collator = language->get_Collator()) column.collation = CopyCollator(collator->get_Imp());
    return column;
}

namespace {

smart_ptr<I_TableEx> MakeResultTable(I_DatabaseEx& db, std::vector<ResultColumn> const& columns,
                                     EStorageType storage) {
    auto* face = static_cast<I_Database*>(db.QueryInterface(I_Database::kIID));
    smart_ptr<I_TableEx> table = face->CreateTable(String(), kTableKindInternalTemporary, storage);
    try {
        AddResultColumns(*table, columns);
    } catch (...) {
        DropResultTable(table);
        throw;
    }
    return table;
}

}  // namespace

EStorageType MaterialStorageFor(I_TableEx& source) {
    smart_ptr<I_TableStorage> storage = source.get_Storage();
    return storage && storage->get_Size() > kLargestMaterialInMemory ? kStorage_Disk : kStorage_RAM;
}

smart_ptr<I_TableEx> CreateResultTable(I_DatabaseEx& db, I_TableEx& source) {
    return MakeResultTable(db, ResultColumnsOf(source), MaterialStorageFor(source));
}

void AddResultColumns(I_TableEx& table, I_TableEx& source) { AddResultColumns(table, ResultColumnsOf(source)); }

smart_ptr<I_TableEx> CreateResultTable(I_DatabaseEx& db, std::vector<ResultColumn> const& columns) {
    return MakeResultTable(db, columns, kStorage_RAM);
}

smart_ptr<I_TableEx> CreateResultTable(I_DatabaseEx& db, std::vector<ResultColumn> const& columns,
                                       EStorageType storage) {
    return MakeResultTable(db, columns, storage);
}

void AddResultColumns(I_TableEx& table, std::vector<ResultColumn> const& columns) {
    std::set<std::u16string> taken;
    std::uint16_t position = 0;
    for (ResultColumn const& column : columns) {
        ++position;
        std::uint32_t type = MaterialType(column.type);
        bool const text = type == kTypeString || type == kTypeVarChar;
        if (text && (column.maxLength == 0 || column.maxLength > kLongestBoundedText)) type = kTypeText;
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        if (type == kTypeString || type == kTypeVarChar) props->Add(new Prop_MaxLen(column.maxLength));
        if (column.enumType && (type == kTypeEnum8 || type == kTypeEnum16))
            props->Add(new Prop_EnumType(smart_ptr<I_Unknown>(column.enumType.get())));
        smart_ptr<I_FieldEx> field = table.CreateField(UniqueName(column.name, position, taken), type,
                                                       kFieldNullable, smart_ptr<I_PropertyContainer>(props.get()));
        // A field inherits the table's collation: only another is set.
        I_Localizable* language = column.collation && field && IsTextType(type) ? LanguageOf(*field) : nullptr;
        I_Collator* inherited = language ? language->get_Collator() : nullptr;
        UCollator const* now = inherited ? inherited->get_Imp() : nullptr;
        if (language && (!now || !SameCollation(*now, *column.collation))) PutCollation(*language, *column.collation);
    }
}

namespace {

I_FldBlob* BlobOf(I_FieldEx& field) {
    std::uint32_t const type = field.get_Type();
    if (type != kTypeBLOB && type != kTypePicture) return nullptr;
    return static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kIID));
}

// The binary value of the new record of a field that is no BLOB, or null.
I_ValueBinary* BinaryOf(I_FieldEx& field, smart_ptr<I_Value>& value) {
    value = field.get_Value(kValueAccessNew);
    return value ? static_cast<I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary)) : nullptr;
}

// The bytes `read` gives (none for NULL), written into the new record of `to`.
template <class Read>
bool WriteBytes(I_FieldEx& to, bool null, Read read) {
    I_FldBlob* out = BlobOf(to);
    smart_ptr<I_Value> value;
    I_ValueBinary* binary = out ? nullptr : BinaryOf(to, value);
    if (!out && !binary) return false;
    if (null) {
        to.put_IsNull(true, kValueAccessNew);
        return true;
    }
    std::vector<char> bytes = read();
    if (out)
        out->WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    else
        binary->put_Data(reinterpret_cast<std::uint8_t const*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    return true;
}

// The chain `in` holds now, written into the new record of `to`.
bool WriteBlobBytes(I_FldBlob& in, bool null, I_FieldEx& to) {
    return WriteBytes(to, null, [&in] {
        std::vector<char> bytes(in.get_DataSize());
        if (!bytes.empty()) bytes.resize(in.ReadData(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        return bytes;
    });
}

}  // namespace

bool WriteBytesInto(I_FieldEx& to, std::string const* bytes) {
    return WriteBytes(to, bytes == nullptr,
                      [bytes] { return bytes ? std::vector<char>(bytes->begin(), bytes->end()) : std::vector<char>(); });
}

bool CopyBlobBytes(I_FieldEx& from, I_FieldEx& to) {
    I_FldBlob* in = BlobOf(from);
    return in && WriteBlobBytes(*in, from.get_IsNull(), to);
}

bool CopyBlobBytes(I_FieldEx& from, RecID id, I_FieldEx& to) {
    I_FldBlob* in = BlobOf(from);
    if (!in) return false;
    // The cell's chain number tells NULL apart; the field then reads the
    // record's chain as its own.
    smart_ptr<I_Value> cell = from.get_Value()->Clone(false);
    from.ReadValue(id, cell.get());
    if (!cell->get_IsNull()) from.ReadValue(id);
    return WriteBlobBytes(*in, cell->get_IsNull(), to);
}

void CopyTableData(I_TableEx& source, I_TableEx& target) {
    target.Truncate();
    std::uint16_t const count = target.get_FieldCount();
    for (bool on = source.FirstRecord(); on; on = source.NextRecord()) {
        target.SetBlank(kValueAccessNew);
        for (std::uint16_t i = 1; i <= count; ++i) {
            if (CopyBlobBytes(*source.get_FieldEx(i), *target.get_FieldEx(i))) continue;
            smart_ptr<I_Value> from = source.get_FieldEx(i)->get_Value();
            smart_ptr<I_Value> to = target.get_FieldEx(i)->get_Value(kValueAccessNew);
            if (!from || !to) continue;
            if (from->get_IsNull()) {
                to->put_IsNull(true);
            } else if (from->get_Type() == to->get_Type()) {
                to->Assign(*from);
            } else {
                to->put_String(from->get_String());
            }
        }
        target.AddRecord();
    }
}

void CopyResultRows(SqlEnvironment& env, I_TableEx& target) {
    smart_ptr<I_TableEx> rows = env.mCursor ? env.mCursor->get_Table() : nullptr;
    if (rows)
        CopyTableData(*rows, target);
    else
        target.Truncate();
    env.mCursor = nullptr;
}

void DropResultTable(smart_ptr<I_TableEx>& table, I_SqlDatabase* readers) {
    if (!table) return;
    // smart_ptr's move copies: the caller's pointer is cleared by hand.
    smart_ptr<I_TableEx> gone = table;
    table = nullptr;
    I_DatabaseEx* db = gone->get_DatabaseEx();
    auto* face = db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
    if (!face || !face->get_IsOpen()) return;
    if (readers) {
        // The rows of a cursor the caller holds (directly, or through the
        // join they select from): the cursor drops the table when it goes,
        // rather than the database when it closes (a copy on disk would
        // hold its room on the temporary volume till then).
        for (std::uint32_t i = 1; i <= readers->get_CursorCount(); ++i) {
            smart_ptr<I_Cursor> cursor = readers->get_Cursor(i);
            auto* rows = cursor ? dynamic_cast<Table_Indirect*>(cursor->get_Table().get()) : nullptr;
            if (rows && gone && rows->ReadsTable(*gone)) {
                cursor->put_OwnsTable(std::move(gone));
                return;
            }
        }
    }
    try {
        face->DropTable(gone);
    } catch (...) {
        // Still read by a cursor the caller holds (a query's rows can be its
        // derived table's own): it goes with the database's close. Nodes
        // drop their tables as they go, so this must not throw.
    }
}

}  // namespace orx::zsql
