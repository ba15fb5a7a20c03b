// Links in both directions: a binary link joins records of two tables
// pair by pair (here many-to-many: a book has authors, an author books),
// and an ObjectPtr field is a link too (each book points to its
// publisher). Each link answers from either side.
#include <cstdio>
#include <string>
#include <utility>

#include "database/create_database.h"
#include "field_text.h"
#include "kernel/process/startup.h"
#include "zshared/streams/disk_location.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

using namespace orx;

static RecID Add(I_TableEx* table, char const* field, char const* text) {
    table->SetBlank(kValueAccessNew);
    Put(table, field, String(text));
    return table->AddRecord();
}

// The texts of a field in the records of a set (null: nothing linked).
static std::string List(I_TableEx* table, char const* field, smart_ptr<ArraySet> const& ids) {
    std::string out;
    for (RecID i = 1; ids && i <= ids->get_Count(); ++i) {
        table->put_RecID(ids->get_ItemAt(i));
        out += (out.empty() ? "" : ", ") + Get(table, field);
    }
    return out.empty() ? "(none)" : out;
}

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "links.zdb";
    ZephrineInit(8 << 20);
    try {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
        db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        if (db->get_Exists()) db->ThrowOut();
        db->Create();
        smart_ptr<I_TableEx> authors = db->CreateTable(String("Authors"));
        authors->CreateField(String("Name"), kTypeVarChar, 0, nullptr);
        smart_ptr<I_TableEx> publishers = db->CreateTable(String("Publishers"));
        publishers->CreateField(String("Name"), kTypeVarChar, 0, nullptr);
        smart_ptr<I_TableEx> books = db->CreateTable(String("Books"));
        books->CreateField(String("Title"), kTypeVarChar, 0, nullptr);

        // The binary link: its two tables, the type of each side (0 many,
        // 1 one), where its pairs are kept and what deleting a record does
        // to its pairs (1: they go, the other record stays).
        smart_ptr<PropertyContainer> wrote(new PropertyContainer);
        wrote->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(authors.get())));
        wrote->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(books.get())));
        wrote->Add(new Prop_Simple(String("LeftType"), 0LL));
        wrote->Add(new Prop_Simple(String("RightType"), 0LL));
        wrote->Add(new Prop_Simple(String("StorageType"), static_cast<long long>(kStorage_Disk)));
        wrote->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(kOnDelete_SetNull)));
        smart_ptr<I_Link> byAuthor = db->CreateLink(String("Wrote"), kLink_Binary, wrote, false, false);

        // The ObjectPtr field: its target table and its link's name.
        smart_ptr<PropertyContainer> publisher(new PropertyContainer);
        publisher->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(publishers.get())));
        publisher->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(kOnDelete_SetNull)));
        publisher->Add(new Prop_Simple(String("LINK_NAME"), String("PublishedBy")));
        books->CreateField(String("Publisher"), kTypeObjectPtr, kFieldNullable, publisher);

        RecID kernighan = Add(authors.get(), "Name", "Kernighan");
        RecID ritchie = Add(authors.get(), "Name", "Ritchie");
        RecID pike = Add(authors.get(), "Name", "Pike");
        RecID prentice = Add(publishers.get(), "Name", "Prentice Hall");
        RecID addison = Add(publishers.get(), "Name", "Addison-Wesley");
        RecID book[3];
        char const* titles[] = {"The C Programming Language", "The Unix Programming Environment",
                                "The Practice of Programming"};
        RecID publishedBy[] = {prentice, prentice, addison};
        for (int i = 0; i < 3; ++i) {
            books->SetBlank(kValueAccessNew);
            Put(books.get(), "Title", String(titles[i]));
            Put(books.get(), "Publisher", String() << static_cast<unsigned>(publishedBy[i]));  // the target's RecID
            book[i] = books->AddRecord();
        }
        RecID c = book[0], environment = book[1], practice = book[2];
        std::pair<RecID, RecID> wroteBook[] = {{kernighan, c},           {ritchie, c},
                                               {kernighan, environment}, {pike, environment},
                                               {kernighan, practice},    {pike, practice}};
        for (auto [author, written] : wroteBook) {
            RecID pair[2] = {author, written};  // the left table's record first
            byAuthor->LinkRecords(pair);
        }

        // From either side: the first table to the second, and back.
        std::printf("Kernighan wrote: %s\n",
                    List(books.get(), "Title", byAuthor->FindLinked(kernighan, authors.get(), books.get(),
                                                                    kFromParentToChild)).c_str());
        std::printf("\"The Unix Programming Environment\" is by: %s\n",
                    List(authors.get(), "Name", byAuthor->FindLinked(environment, books.get(), authors.get(),
                                                                     kFromChildToParent)).c_str());
        RecID pair[2] = {pike, practice};
        byAuthor->UnlinkRecords(pair);
        std::printf("after unlinking Pike: %s\n",
                    List(authors.get(), "Name", byAuthor->FindLinked(practice, books.get(), authors.get(),
                                                                     kFromChildToParent)).c_str());

        smart_ptr<I_Link> published = db->get_Link(String("PublishedBy"));
        std::printf("Prentice Hall published: %s\n",
                    List(books.get(), "Title", published->FindLinked(prentice, publishers.get(), books.get(),
                                                                     kFromParentToChild)).c_str());
        std::printf("\"The Practice of Programming\" is published by: %s\n",
                    List(publishers.get(), "Name", published->FindLinked(practice, books.get(), publishers.get(),
                                                                         kFromChildToParent)).c_str());

        byAuthor = published = nullptr;
        authors = publishers = books = nullptr;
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
// Kernighan wrote: The C Programming Language, The Unix Programming Environment, The Practice of Programming
// "The Unix Programming Environment" is by: Kernighan, Pike
// after unlinking Pike: Kernighan
// Prentice Hall published: The C Programming Language, The Unix Programming Environment
// "The Practice of Programming" is published by: Addison-Wesley
