// Null answers and lifetimes. Look-ups by name answer null for a name that
// is not there, and searches a null set when nothing matches: a host checks
// before it uses what it got. Tables, links and key-value stores are
// reference counted (smart_ptr); a field belongs to its table. A host lets
// go of what it holds before Close, and closes every database before
// ZephrineShutDown.
#include <cstdio>
#include <string>

#include "database/create_database.h"
#include "field_text.h"
#include "kernel/process/startup.h"
#include "zshared/streams/disk_location.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"

using namespace orx;

static char const* Null(void const* p) { return p ? "an object" : "null"; }

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "handles.zdb";
    ZephrineInit(8 << 20);
    try {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
        db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        if (db->get_Exists()) db->ThrowOut();
        db->Create();
        smart_ptr<I_TableEx> people = db->CreateTable(String("People"));
        people->CreateField(String("Name"), kTypeVarChar, kFieldIndexed, nullptr);
        people->SetBlank(kValueAccessNew);
        Put(people.get(), "Name", String("Ada"));
        people->AddRecord();

        std::printf("get_Table(\"Nobody\"): %s\n", Null(db->get_Table(String("Nobody")).get()));
        std::printf("get_Field(\"Nobody\"): %s\n", Null(people->get_Field(String("Nobody"))));
        std::printf("get_Link(\"Nobody\"): %s\n", Null(db->get_Link(String("Nobody")).get()));
        std::printf("get_KeyValue(\"Nobody\"): %s\n", Null(db->get_KeyValue(String("Nobody")).get()));
        I_FieldEx* name = people->get_Field(String("Name"));
        if (name) {  // the check a host makes before using a field it looked up
            smart_ptr<I_Value> grace = name->get_Value()->Clone(false);
            grace->put_String(String("Grace"));
            std::printf("FindValue(\"Grace\"): %s\n", Null(name->FindValue(grace, nullptr).get()));
        }
        std::printf("put_RecID(99) stands on a record: %s\n", people->put_RecID(99) ? "yes" : "no");

        // A handle kept past Close belongs to no open database: changes
        // through it are refused with an error.
        db->Close();
        try {
            people->SetBlank(kValueAccessNew);
            people->AddRecord();
            std::printf("a table kept past Close adds a record\n");
        } catch (xException const&) {
            std::printf("a table kept past Close: AddRecord refused\n");
        }
        // An open makes new objects; the old handle stays behind.
        db->Open();
        smart_ptr<I_TableEx> again = db->get_Table(String("People"));
        std::printf("after Open, the same table object: %s; %u record\n", again == people ? "yes" : "no",
                    again->get_RecordCount());

        // The order at the end: the handles, the database, the kernel.
        again = people = nullptr;
        db->Close();
        db = nullptr;
    } catch (xException const& e) {
        std::printf("failed: %s\n", e.what());
        ZephrineShutDown();
        return 1;
    }
    ZephrineShutDown();
    return 0;
}
// Prints:
// get_Table("Nobody"): null
// get_Field("Nobody"): null
// get_Link("Nobody"): null
// get_KeyValue("Nobody"): null
// FindValue("Grace"): null
// put_RecID(99) stands on a record: no
// a table kept past Close: AddRecord refused
// after Open, the same table object: no; 1 record
