// The XML dump documents of a database and of a table, and the hooks
// through which the database reaches them.
#include <string>

#include "database/i_database_ex.h"
#include "database/xml_dump_hooks.h"
#include "features/dumpable_xml_database.h"
#include "features/dumpable_xml_table.h"
#include "features/dumper_xml.h"
#include "features/loader_xml.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

void CheckDumpData(EDumpData data) {
    if (data != kDumpStructure && data != kDumpStructureAndRecords && data != kDumpRecords)
        throw xFeatureError(0xA502, std::to_string(static_cast<unsigned>(data)).c_str());
}

// <?xml version="1.1"?>, then <Database> around the description and the
// data frame; "</DatabaseData></Database>" close it on one line.
void DumpXmlDatabase(smart_ptr<I_Location> location, smart_ptr<I_DatabaseEx> database, EDumpData data,
                     bool formatted, OS_Type os, String const& encoding) {
    CheckDumpData(data);
    Dumpable_XML_Database::CheckDumpable(*database);
    Dumper_XML out(std::move(location), data, formatted, os, encoding);
    out.Prepare();
    out.Write("<?xml version=\"1.1\"?>");
    out.WriteNewLine();
    out.Write("<Database>");
    out.WriteNewLine();
    out.put_Level(1);
    if (data != kDumpRecords) Dumpable_XML_Database::DumpStructure(out, *database);
    out.WriteNewLine();
    out.Write("<DatabaseData>");
    out.WriteNewLine();
    out.put_Level(2);
    if (data != kDumpRecords) Dumpable_XML_Database::DumpStructureData(out, *database);
    if (data != kDumpStructure) Dumpable_XML_Database::DumpData(out, *database);
    out.put_Level(0);
    out.Write("</DatabaseData>");
    out.Write("</Database>");
    out.Close();
}

void DumpXmlTable(smart_ptr<I_Location> location, smart_ptr<I_TableEx> table, EDumpData data, bool formatted,
                  OS_Type os, String const& encoding) {
    CheckDumpData(data);
    Dumpable_XML_Table::CheckDumpable(*table);
    Dumper_XML out(std::move(location), data, formatted, os, encoding);
    out.Prepare();
    out.Write("<BaseObject>");
    out.WriteNewLine();
    out.put_Level(1);
    if (data != kDumpRecords) Dumpable_XML_Table::DumpStructure(out, *table);
    if (data != kDumpStructure) Dumpable_XML_Table::DumpData(out, *table);
    out.put_Level(0);
    out.Write("</BaseObject>");
    out.Close();
}

// Hands what is inside the root element on to the database's reader.
class Forward : public Dumpable_XML {
public:
    explicit Forward(Dumpable_XML& to) : mTo(to) {}
    void OnStart(Loader_XML& l, std::string_view n, XmlAttributes const& a) override { mTo.OnStart(l, n, a); }
    void OnEnd(Loader_XML& l, std::string_view n, std::string const& t) override { mTo.OnEnd(l, n, t); }

private:
    Dumpable_XML& mTo;
};

// The document: only a root element "Database" is read.
class DatabaseDocument : public Dumpable_XML {
public:
    explicit DatabaseDocument(Dumpable_XML& database) : mDatabase(database) {}
    void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const&) override {
        if (name == "Database") loader.Push(std::make_unique<Forward>(mDatabase));
    }

private:
    Dumpable_XML& mDatabase;
};

void LoadXmlDatabase(smart_ptr<I_Location> dump, smart_ptr<I_DatabaseEx> database, String const& encoding) {
    Loader_XML loader(std::move(dump), encoding);
    Dumpable_XML_Database reader(database);
    DatabaseDocument document(reader);
    loader.Load(document);
}

// The document of one table: its description and its records, in either
// order, wherever they stand.
class TableDocument : public Dumpable_XML {
public:
    TableDocument(smart_ptr<I_TableEx> table, XmlLoadContext& context) : mTable(std::move(table)), mContext(context) {}
    void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const&) override {
        if (name == "BaseObjectDesc" || name == "BaseObjectData")
            loader.Push(std::make_unique<Dumpable_XML_Table>(mTable, mContext));
    }

private:
    smart_ptr<I_TableEx> mTable;
    XmlLoadContext& mContext;
};

void LoadXmlTable(smart_ptr<I_Location> dump, smart_ptr<I_TableEx> table, String const& encoding) {
    Loader_XML loader(std::move(dump), encoding);
    XmlLoadContext context;
    TableDocument document(table, context);
    loader.Load(document);
    context.FinishTargets();
    context.FinishPointers();
}

struct XmlDumpHookInstaller {
    XmlDumpHookInstaller() {
        pDumpXmlDatabase = DumpXmlDatabase;
        pDumpXmlTable = DumpXmlTable;
        pLoadXmlDatabase = LoadXmlDatabase;
        pLoadXmlTable = LoadXmlTable;
    }
} const sXmlDumpHookInstaller;

}  // namespace

}  // namespace orx
