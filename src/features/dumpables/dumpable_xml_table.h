// Dumpable_XML_Table: one table in an XML dump: its description
// ("BaseObjectDesc": settings, fields, CHECK constraints, compound indexes)
// and its records ("BaseObjectData": one "Record" a record, one "f" a value
// that is not NULL). While a dump is loaded it makes the fields and the
// constraints and adds the records; each record gets a RecID of the table's
// own, and the RecID it had in the dump is kept in the load's context so
// that references to it can be carried over.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/dumpables/dumpable_xml_field.h"
#include "features/dumpables/dumpable_xml_locale_info.h"
#include "features/loader_xml.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class Dumper_XML_Writer;
class I_FieldEx;
class I_TableEx;
class I_Unknown;

// What a load keeps across the tables of a dump: the new RecID of each
// dumped RecID, per table, and the references whose target came later.
struct XmlLoadContext {
    struct PendingPointer {
        I_TableEx* table;
        String field;
        std::uint32_t record;     // the new record holding the reference
        std::uint32_t oldTarget;  // the target's RecID in the dump
    };
    // A database dump carries references between tables; one table's dump
    // only those to the table itself.
    bool betweenTables = false;
    std::vector<PendingTarget> targets;
    std::unordered_map<I_TableEx const*, std::unordered_map<std::uint32_t, std::uint32_t>> newIds;
    std::vector<PendingPointer> pointers;

    // The new RecID of a dumped one; 0 when none.
    std::uint32_t NewId(I_TableEx const* table, std::uint32_t old) const;
    // Gives the fields made before their target table that target.
    void FinishTargets();
    // Sets the references whose target is now loaded.
    void FinishPointers();
};

class Dumpable_XML_Table : public Dumpable_XML {
public:
    // The table to write.
    explicit Dumpable_XML_Table(smart_ptr<I_TableEx> table);
    // The table to load into. `made`: the load made the table for its
    // description, and drops it again when the description's language
    // settings cannot be taken.
    Dumpable_XML_Table(smart_ptr<I_TableEx> table, XmlLoadContext& context, bool made = false);

    void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes) override;
    void OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) override;

    static void DumpStructure(Dumper_XML_Writer& out, I_TableEx& table);
    static void DumpData(Dumper_XML_Writer& out, I_TableEx& table);
    // The same of this table through a Dumper_XML.
    void DumpStructure(smart_ptr<I_Dumper> dumper) override;
    void DumpData(smart_ptr<I_Dumper> dumper) override;
    // xFeatureError 0xA000 when the table holds what the dump cannot carry yet.
    static void CheckDumpable(I_TableEx& table);

private:
    // The fields a record's element holds, looked up once a run of records,
    // each with the part that writes its value (parts[i] writes fields[i]).
    struct RecordForm {
        std::vector<Dumpable_XML_Field::DataForm> fields;
        std::vector<smart_ptr<I_Dumpable>> parts;
    };
    static RecordForm RecordFields(I_TableEx& table);
    // `dumper` is `out`.
    static void Element_Record(Dumper_XML_Writer& out, smart_ptr<I_Dumper> const& dumper, I_TableEx& table,
                               RecordForm const& form);
    void LoadValueToField(std::string const& text);
    bool LocaleInfoEnd(Loader_XML& loader, std::string_view name, std::string const& text);

    smart_ptr<I_TableEx> mTable;
    XmlLoadContext* mContext;  // null when written
    bool mMade;
    XmlLocaleInfo mLocale;
    bool mInRecord = false;
    std::uint32_t mOldId = 0;
    std::unordered_map<std::uint32_t, std::uint32_t>* mIds = nullptr;  // the table's in mContext.newIds
    std::string mFieldKey;  // the "n" of the value being read
    std::unordered_map<std::string, I_FieldEx*> mFields;
    // The fields of the last records by their place in a record: records
    // name their fields in one order, so most look-ups end here.
    std::vector<std::pair<std::string, I_FieldEx*>> mByPlace;
    std::size_t mPlace = 0;
    bool mHex = false;
    bool mNull = false;
    struct Deferred {
        String field;
        std::uint32_t oldTarget;
    };
    std::vector<Deferred> mDeferred;  // of the record being read
};

}  // namespace orx
