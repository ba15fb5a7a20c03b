// A host program: makes a database file with a table and two fields, writes
// three records, closes it, opens it again and prints what it reads back.
#include <cstdio>
#include <string>

#include "database/create_database.h"
#include "fields/i_field_ex.h"
#include "kernel/startup.h"
#include "zshared/disk_location.h"
#include "zshared/exception.h"
#include "zshared/field_types.h"

using namespace orx;

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "hello.zdb";
    ZephrineInit(8 << 20);  // the size of the main page cache
    try {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
        db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        if (db->get_Exists()) db->ThrowOut();
        db->Create();

        smart_ptr<I_TableEx> people = db->CreateTable(String("People"));
        people->CreateField(String("Name"), kTypeVarChar, kFieldIndexed, nullptr);
        people->CreateField(String("Age"), kTypeLong, 0, nullptr);
        char const* names[] = {"Ada", "Brian", "Grace"};
        int ages[] = {36, 51, 85};
        for (int i = 0; i < 3; ++i) {
            people->SetBlank(kValueAccessNew);
            I_FieldEx* name = people->get_Field(String("Name"));
            I_FieldEx* age = people->get_Field(String("Age"));
            name->get_Value(kValueAccessUpdate)->put_String(String(names[i]));
            age->get_Value(kValueAccessUpdate)->put_Long(ages[i]);
            name->put_IsDirty(true);
            age->put_IsDirty(true);
            people->AddRecord();
        }
        std::printf("made %s: table People with %u records\n", path.c_str(), people->get_RecordCount());
        people = nullptr;
        db->Close();

        db->Open();
        people = db->get_Table(String("People"));
        std::printf("read back %u records:\n", people->get_RecordCount());
        for (bool more = people->FirstRecord(); more; more = people->NextRecord())
            std::printf("  %u: %s, %s\n", people->get_RecID(),
                        people->get_Field(String("Name"))->get_Value()->get_String().toUtf8().c_str(),
                        people->get_Field(String("Age"))->get_Value()->get_String().toUtf8().c_str());
        db->Close();
    } catch (xException const& e) {
        std::printf("failed: %s\n", e.what());
        ZephrineShutDown();
        return 1;
    }
    ZephrineShutDown();
    return 0;
}
