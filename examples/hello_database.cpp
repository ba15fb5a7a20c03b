// A host program: makes a database file with two linked tables, adds,
// updates and deletes records (a deletion that cascades through the link),
// closes it, opens it again and prints what it reads back.
#include <cstdio>
#include <string>

#include "database/create_database.h"
#include "field_text.h"
#include "kernel/process/startup.h"
#include "zshared/streams/disk_location.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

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
        // Each book points to its author; deleting an author deletes the
        // author's books (deletion rule 2, cascade).
        smart_ptr<I_TableEx> books = db->CreateTable(String("Books"));
        books->CreateField(String("Title"), kTypeVarChar, 0, nullptr);
        smart_ptr<PropertyContainer> author(new PropertyContainer);
        author->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(people.get())));
        author->Add(new Prop_Simple(String("OnDeletion"), 2LL));
        author->Add(new Prop_Simple(String("LINK_NAME"), String("Wrote")));
        books->CreateField(String("Author"), kTypeObjectPtr, kFieldNullable, author);

        char const* names[] = {"Ada", "Brian", "Grace", "Nobody"};
        char const* ages[] = {"36", "51", "85", "1"};
        RecID ids[4];
        for (int i = 0; i < 4; ++i) {
            people->SetBlank(kValueAccessNew);
            Put(people.get(), "Name", String(names[i]));
            Put(people.get(), "Age", String(ages[i]));
            ids[i] = people->AddRecord();
        }
        char const* titles[] = {"Notes on the Engine", "Compilers", "Draft"};
        int authors[] = {0, 2, 3};
        for (int i = 0; i < 3; ++i) {
            books->SetBlank(kValueAccessNew);
            Put(books.get(), "Title", String(titles[i]));
            Put(books.get(), "Author", String() << static_cast<unsigned>(ids[authors[i]]));
            books->AddRecord();
        }
        // Brian has a birthday; Nobody goes, and the draft with him.
        people->put_RecID(ids[1]);
        Put(people.get(), "Age", String("52"));
        people->UpdateRecord(ids[1]);
        people->DeleteRecord(ids[3]);
        std::printf("made %s: People with %u records, Books with %u records\n", path.c_str(),
                    people->get_RecordCount(), books->get_RecordCount());
        people = books = nullptr;
        db->Close();

        db->Open();
        people = db->get_Table(String("People"));
        books = db->get_Table(String("Books"));
        std::printf("read back %u records:\n", people->get_RecordCount());
        for (bool more = people->FirstRecord(); more; more = people->NextRecord())
            std::printf("  %u: %s, %s\n", people->get_RecID(), Get(people.get(), "Name").c_str(),
                        Get(people.get(), "Age").c_str());
        // Each book's author, through the link the Author field is.
        smart_ptr<I_Link> wrote = db->get_Link(String("Wrote"));
        for (bool more = books->FirstRecord(); more; more = books->NextRecord()) {
            smart_ptr<ArraySet> by = wrote->FindLinked(books->get_RecID(), books.get(), people.get(),
                                                       kFromChildToParent);
            people->put_RecID(by ? by->get_ItemAt(1) : 0);
            std::printf("  \"%s\" by %s\n", Get(books.get(), "Title").c_str(), Get(people.get(), "Name").c_str());
        }
        people = books = nullptr;
        db->Close();
    } catch (xException const& e) {
        std::printf("failed: %s\n", e.what());
        ZephrineShutDown();
        return 1;
    }
    ZephrineShutDown();
    return 0;
}
// Prints:
// made <db>: People with 3 records, Books with 2 records
// read back 3 records:
//   1: Ada, 36
//   2: Brian, 52
//   3: Grace, 85
//   "Notes on the Engine" by Ada
//   "Compilers" by Grace
