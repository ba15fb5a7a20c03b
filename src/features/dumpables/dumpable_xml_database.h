// Dumpable_XML_Database: a whole database in an XML dump: its description
// ("DatabaseDesc": settings, then every schema object in a fixed order) and
// its data ("DatabaseStructureData" with the records of the system tables
// and links, "DatabaseUserData" with those of the others). On load a closed
// database takes the settings, is made on disk at its first schema object
// and given the schema; an open one keeps its schema and takes the data.
// When the data ends, references between records are carried over to the
// records' new RecIDs.
#pragma once

#include <vector>

#include "features/dumpables/dumpable_xml_custom_properties.h"
#include "features/dumpables/dumpable_xml_locale_info.h"
#include "features/dumpables/dumpable_xml_table.h"
#include "features/dumpables/dumpable_xml_type.h"
#include "features/loader_xml.h"
#include "kernel/objects/i_trigger.h"
#include "zshared/system/i_index_style.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class Dumper_XML_Writer;
class I_Database;
class I_DatabaseEx;

class Dumpable_XML_Database : public Dumpable_XML {
public:
    explicit Dumpable_XML_Database(smart_ptr<I_DatabaseEx> database);
    ~Dumpable_XML_Database() override;

    // Refuses, with xFeatureError 0xA000 and before a file is made, a
    // database holding objects the dump cannot carry yet.
    static void CheckDumpable(I_DatabaseEx& database);
    static void DumpStructure(Dumper_XML_Writer& out, I_DatabaseEx& database);
    static void DumpStructureData(Dumper_XML_Writer& out, I_DatabaseEx& database);
    static void DumpData(Dumper_XML_Writer& out, I_DatabaseEx& database);
    // The same of this database through a Dumper_XML.
    void DumpStructure(smart_ptr<I_Dumper> dumper) override;
    void DumpStructureData(smart_ptr<I_Dumper> dumper) override;
    void DumpData(smart_ptr<I_Dumper> dumper) override;

    void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes) override;
    void OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) override;

    // Whether the data part ended (and so the references were carried over).
    bool get_Finished() const { return mFinished; }

private:
    void EnsureOpen();
    void MakeTrigger(Loader_XML& loader, XmlAttributes const& attributes);

    smart_ptr<I_DatabaseEx> mDatabaseEx;
    I_Database* mDatabase;
    bool mWasOpen;
    bool mFinished = false;
    XmlLoadContext mContext;
    std::vector<PendingTypeLinks> mPendingTypes;
    std::vector<smart_ptr<I_Trigger>> mTriggers;
    smart_ptr<I_IndexStyle> mStyle;  // the one whose settings are read
    XmlCustomProperties mProperties;
    XmlLocaleInfo mLocale;
};

}  // namespace orx
