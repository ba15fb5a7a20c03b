// Dumper_SQL: writes a database or one table as a file of SQL statements
// that, replayed in order, rebuild its schema and its records. The text is
// collected in UTF-16 and written per group of statements in the file's
// encoding (UTF-16 little-endian when none is named). Task_SqlDumper runs
// it on the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/dump_kinds.h"
#include "tasks/task.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {
class TextEncoder;
class I_DatabaseEx;
struct DTFormat;
class I_FieldEx;
class I_FileIterator;
class I_KeyValue;
class I_Link;
class I_Localizable;
class I_Location;
class I_PropertyContainer;
class I_TableEx;
class I_Value;
class PositionCalculator;
}  // namespace orx

namespace orx::zsql {

class I_SqlDatabase;

class Dumper_SQL : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    Dumper_SQL(smart_ptr<I_Location> location, smart_ptr<I_SqlDatabase> database, EDumpData what,
               String const& encoding);
    Dumper_SQL(smart_ptr<I_Location> location, smart_ptr<I_TableEx> table, EDumpData what,
               String const& encoding);
    ~Dumper_SQL() override;

    void* QueryInterface(unsigned int) const override { return nullptr; }

    // Writes the whole file; a failure leaves the part written so far,
    // flushed and closed, and reaches the caller.
    int Dump();

private:
    void SetupConverter(String const& encoding);
    void WriteSections();
    // A dry run of the sections that refuses a text the file cannot carry.
    void CheckTextsCarry();
    std::size_t LoneSurrogateAt(std::size_t from) const;  // npos when none from there on
    [[noreturn]] void RefuseLoneSurrogate(std::size_t at, String const& where) const;
    void CreateFile();
    void Prepare();
    void WriteHeader();
    void WriteStructure();
    void WriteRecords();
    void WriteStructure_Late();
    void WriteRecords_Late(bool structurePhase);

    // database-level statements
    void WriteDatabaseProperties();
    // "of <kind> <object>": the object as the statement names it (quoted).
    void WriteCustomProperties(I_PropertyContainer const& props, char const* kind, std::u16string const& object);
    void WriteSequences();
    void WriteTypes();
    void WriteStoredProcedureDumbs();
    void WriteViews();
    void WriteStoredProcedures();
    void WriteTriggers();

    // tables
    void WriteTable(I_TableEx& table);
    void WriteField(I_TableEx& table, I_FieldEx* field);
    void WriteFieldModifiers(I_FieldEx& field);
    void WriteTableProperties(I_TableEx& table);
    void WriteCollationSettings(I_Localizable& object, bool names);
    void WriteTable_Late(I_TableEx& table);

    // links and key-value stores
    void WriteKeyValueDefinitions(I_KeyValue* (*at)(void const*, std::uint32_t), void const* owner,
                                  std::uint32_t count, char const* clause, String const& ownerName);
    void WriteKeyValuesDb();
    void WriteKeyValuesTable(I_TableEx& table);
    void WriteKeyValuesLink(I_Link& link);
    void WriteLink(I_Link& link);
    void WriteObjectPtrRelation(I_Link& link);
    void WriteBinaryRelation(I_Link& link);
    void WriteRdbRelation(I_Link& link);
    void WriteOnDeleteAction(I_Link& link);
    void WriteOnUpdateAction(I_Link& link);

    // records
    void WriteTableData(I_TableEx& table);
    void WriteFieldValue(I_FieldEx& field, I_Value const& value, PositionCalculator const& positions);
    void WriteValue(std::uint32_t type, I_Value const& value, PositionCalculator const& positions);
    // The date-time format of the dumped database, by which its load reads
    // the dump's date and time literals.
    DTFormat const& Format() const;
    // The store's pairs; the RecIDs of the keyed tables lead its keys.
    void WriteKeyValueData(I_KeyValue& store, String const& ownerName, std::vector<I_TableEx*> const& keyed);
    void WriteLinkData(I_Link& link);
    void WriteLinkRecords_Chunks(I_Link& link);
    void WriteLinkRecords_Statement(I_Link& link, std::vector<std::uint32_t> const& first,
                                    std::vector<std::uint32_t> const& second);

    // the text
    void Write(char const* text);
    void Write(std::string const& text) { Write(text.c_str()); }
    void Write(String const& text);
    void Write(std::u16string const& text) { mBuffer += text; }
    static std::u16string Quoted(String const& name);
    void WriteQuoted(String const& name);    // between double quotes (back quotes when it holds one)
    void WriteName(String const& name);      // bare when it is a plain identifier, else quoted
    void WriteCommentText(String const& text);
    void WriteEscaped(String const& text);   // between single quotes, escaped
    void WriteBanner(String const& name, char const* kind);
    void WriteRule();
    void WriteNewLine(int count = 1) { mBuffer.append(static_cast<std::size_t>(count), u'\n'); }
    void Flush();

    smart_ptr<I_FileIterator> mIterator;
    smart_ptr<I_Location> mLocation;
    smart_ptr<I_SqlDatabase> mSqlDatabase;
    smart_ptr<I_DatabaseEx> mDatabase;
    smart_ptr<I_TableEx> mTable;
    EDumpData mWhat;
    std::uint32_t mLineEnd = 0;
    String mEncoding;
    std::u16string mBuffer;
    std::unique_ptr<TextEncoder> mEncoder;
    bool mChecking = false;  // the dry run of CheckTextsCarry
};

class Task_SqlDumper : public Task {
public:
    explicit Task_SqlDumper(smart_ptr<Dumper_SQL> dumper) : Task(String("SQL Dumper")), mDumper(std::move(dumper)) {}
    void Run() override { mDumper->Dump(); }
    smart_ptr<Set> get_AffectedRecords() const override { return nullptr; }
    double get_Completion() const override { return 1.0; }

private:
    smart_ptr<Dumper_SQL> mDumper;
};

}  // namespace orx::zsql
