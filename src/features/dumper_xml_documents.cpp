// The XML dump documents of a database and of a table, and the hooks
// through which the database reaches them.
#include <string>

#include "database/i_database_ex.h"
#include "database/xml_dump_hooks.h"
#include "features/dumpables/dumpable_xml_database.h"
#include "features/dumpables/dumpable_xml_table.h"
#include "features/dumper_xml.h"
#include "features/loader_xml.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

// Exactly three values pass. Both dump functions call this before they make a dumper, so a refused
// value leaves no file behind.
void CheckDumpData(EDumpData data) {
    if (data != kDumpStructure && data != kDumpStructureAndRecords && data != kDumpRecords)
        throw xFeatureError(0xA502, std::to_string(static_cast<unsigned>(data)).c_str());
}

// The document of a database: <?xml version="1.1"?>, then <Database>
// around the description and the data frame; "</DatabaseData></Database>"
// close it on one line.
class Dumper_XML_Database : public Dumper_XML {
public:
    using Dumper_XML::Dumper_XML;

    void DoDump(smart_ptr<I_Dumpable> database) override {
        if (!database) return;
        // The dumpable's methods take the dumper as a smart_ptr. The caller has to hold one of its
        // own, as DumpXmlDatabase does with `out`, so that the object outlives this one.
        smart_ptr<I_Dumper> self(this);
        EDumpData data = get_DumpData();
        Prepare();
        Write("<?xml version=\"1.1\"?>");
        WriteNewLine();
        Write("<Database>");
        WriteNewLine();
        // Levels are set outright, not stepped: 1 for the description, 2 inside the data frame, 0
        // for the closing tags.
        put_Level(1);
        if (data != kDumpRecords) database->DumpStructure(self);
        WriteNewLine();
        Write("<DatabaseData>");
        WriteNewLine();
        put_Level(2);
        // The data frame is written for each kind of dump. A structure dump fills it with
        // DumpStructureData alone, a records dump with DumpData alone, and a full dump with both
        // in this order.
        if (data != kDumpRecords) database->DumpStructureData(self);
        if (data != kDumpStructure) database->DumpData(self);
        put_Level(0);
        Write("</DatabaseData>");
        Write("</Database>");
        // Closing here, and not in the destructor, lets a failure of the last write reach the
        // caller.
        Close();
    }
};

// The document of one table: <BaseObject> around its description and its
// records.
class Dumper_XML_Table : public Dumper_XML {
public:
    using Dumper_XML::Dumper_XML;

    void DoDump(smart_ptr<I_Dumpable> table) override {
        if (!table) return;
        smart_ptr<I_Dumper> self(this);
        EDumpData data = get_DumpData();
        Prepare();
        Write("<BaseObject>");
        WriteNewLine();
        put_Level(1);
        // With records only, the root holds just what DumpData writes; with structure only, just
        // the description. Unlike the database's document, this one has no XML declaration and no
        // frame around the records.
        if (data != kDumpRecords) table->DumpStructure(self);
        if (data != kDumpStructure) table->DumpData(self);
        put_Level(0);
        Write("</BaseObject>");
        Close();
    }
};

void DumpXmlDatabase(smart_ptr<I_Location> location, smart_ptr<I_DatabaseEx> database, EDumpData data,
                     bool formatted, OS_Type os, String const& encoding) {
    CheckDumpData(data);
    // Each check that can refuse the dump comes before DoDump, whose Prepare creates the file: the
    // kind of data, then the database, then the encoding in the constructor. The database must not
    // be null, since it is dereferenced here.
    Dumpable_XML_Database::CheckDumpable(*database);
    smart_ptr<Dumper_XML> out(new Dumper_XML_Database(std::move(location), data, formatted, os, encoding));
    out->DoDump(smart_ptr<I_Dumpable>(new Dumpable_XML_Database(database)));
}

void DumpXmlTable(smart_ptr<I_Location> location, smart_ptr<I_TableEx> table, EDumpData data, bool formatted,
                  OS_Type os, String const& encoding) {
    CheckDumpData(data);
    Dumpable_XML_Table::CheckDumpable(*table);
    smart_ptr<Dumper_XML> out(new Dumper_XML_Table(std::move(location), data, formatted, os, encoding));
    out->DoDump(smart_ptr<I_Dumpable>(new Dumpable_XML_Table(table)));
}

// Hands what is inside the root element on to the database's reader.
class Forward : public Dumpable_XML {
public:
    explicit Forward(smart_ptr<Dumpable_XML> to) : mTo(std::move(to)) {}
    void OnStart(Loader_XML& l, std::string_view n, XmlAttributes const& a) override { mTo->OnStart(l, n, a); }
    void OnEnd(Loader_XML& l, std::string_view n, std::string const& t) override { mTo->OnEnd(l, n, t); }

private:
    smart_ptr<Dumpable_XML> mTo;
};

// The document: only a root element "Database" is read.
class DatabaseDocument : public Dumpable_XML {
public:
    explicit DatabaseDocument(smart_ptr<Dumpable_XML> database) : mDatabase(std::move(database)) {}
    void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const&) override {
        // The name is compared exactly, case included. Forward passes events to the one reader
        // made in LoadXmlDatabase.
        if (name == "Database") loader.Push(NewHandler<Forward>(mDatabase));
    }

private:
    smart_ptr<Dumpable_XML> mDatabase;
};

void LoadXmlDatabase(smart_ptr<I_Location> dump, smart_ptr<I_DatabaseEx> database, String const& encoding) {
    smart_ptr<Loader_XML> loader(new Loader_XML(std::move(dump), encoding));
    smart_ptr<Dumpable_XML> reader(new Dumpable_XML_Database(database));
    loader->LoadDump(smart_ptr<I_Dumpable>(new DatabaseDocument(reader)));
}

// The document of one table: its description and its records, in either
// order, wherever they stand.
class TableDocument : public Dumpable_XML {
public:
    TableDocument(smart_ptr<I_TableEx> table, XmlLoadContext& context) : mTable(std::move(table)), mContext(context) {}
    void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const&) override {
        // Each of the two elements gets a handler of its own, so what the description and the
        // records have to share goes through mContext.
        if (name == "BaseObjectDesc" || name == "BaseObjectData")
            loader.Push(NewHandler<Dumpable_XML_Table>(mTable, mContext));
    }

private:
    smart_ptr<I_TableEx> mTable;
    // Held by reference: the context has to outlive the document, which is why LoadXmlTable
    // declares it ahead of the loader.
    XmlLoadContext& mContext;
};

void LoadXmlTable(smart_ptr<I_Location> dump, smart_ptr<I_TableEx> table, String const& encoding) {
    XmlLoadContext context;
    smart_ptr<Loader_XML> loader(new Loader_XML(std::move(dump), encoding));
    loader->LoadDump(smart_ptr<I_Dumpable>(new TableDocument(table, context)));
    // Both steps wait until the whole document has been read, because the records may stand before
    // the description. If LoadDump throws, neither runs.
    context.FinishTargets();
    context.FinishPointers();
}

// The hooks are set while static objects are constructed. Code that runs in the static
// initialization of another source file may still find them unset.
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
