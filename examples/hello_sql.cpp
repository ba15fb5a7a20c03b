// A host program that speaks SQL alone: makes a database file with two
// tables (a book's author refers to a person, and deleting a person deletes
// the person's books), fills them through prepared statements with typed
// binds inside a transaction, changes them, closes the database, opens it
// again and reads the rows back, each column by its name and type.
#include <cstdio>
#include <string>

#include "fields/i_field_ex.h"
#include "kernel/process/startup.h"
#include "sql/create_sql_database.h"
#include "sql/i_sql_statement.h"
#include "zshared/errors/exception.h"
#include "zshared/streams/disk_location.h"

using namespace orx;

struct Person {
    int id;
    char const* name;
    double height;
};

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "hello_sql.zdb";
    ZephrineInit(8 << 20);  // the size of the main page cache
    try {
        smart_ptr<zsql::I_SqlDatabase> db = zsql::CreateSqlDatabase(kStorage_Disk, false);
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        base->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        if (base->get_Exists()) base->ThrowOut();
        base->Create();

        db->SqlExecute(String("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, "
                              "height DOUBLE CHECK (height > 0))"));
        db->SqlExecute(String("CREATE TABLE books (id INTEGER PRIMARY KEY, title VARCHAR(80) NOT NULL, "
                              "author INTEGER REFERENCES people (id) ON DELETE CASCADE)"));

        // A prepared statement runs once per set of binds; Bind_* count the
        // "?" of the text from 0.
        smart_ptr<zsql::I_SqlStatement> addPerson =
            db->CreateStatement(String("INSERT INTO people (id, name, height) VALUES (?, ?, ?)"));
        smart_ptr<zsql::I_SqlStatement> addBook =
            db->CreateStatement(String("INSERT INTO books (id, title, author) VALUES (?, ?, ?)"));
        Person const people[] = {{1, "Ada", 1.65}, {2, "Brian", 1.8}, {3, "Grace", 1.6}, {4, "Nobody", 1.0}};
        char const* titles[] = {"Notes on the Engine", "Compilers", "Draft"};
        int authors[] = {1, 3, 4};
        db->SqlExecute(String("BEGIN TRANSACTION"));
        for (Person const& p : people) {
            addPerson->Bind_int32(0, p.id);
            addPerson->Bind_string(1, String(p.name));
            addPerson->Bind_double(2, p.height);
            addPerson->SqlExecute();
        }
        for (int i = 0; i < 3; ++i) {
            addBook->Bind_int32(0, i + 1);
            addBook->Bind_string(1, String(titles[i]));
            addBook->Bind_int32(2, authors[i]);
            addBook->SqlExecute();
        }
        db->SqlExecute(String("COMMIT"));

        // ROLLBACK undoes what the transaction changed.
        db->SqlExecute(String("BEGIN TRANSACTION"));
        std::uint32_t gone = db->SqlExecute(String("DELETE FROM books"));
        db->SqlExecute(String("ROLLBACK"));
        std::printf("deleted %u books, rolled back\n", gone);
        // Nobody goes, and the draft with him.
        gone = db->SqlExecute(String("DELETE FROM people WHERE id = 4"));
        std::printf("deleted %u person\n", gone);
        // A change a constraint refuses changes nothing.
        try {
            db->SqlExecute(String("UPDATE people SET height = -1 WHERE id = 2"));
        } catch (xException const& e) {
            std::printf("refused: error 0x%X\n", e.get_ErrorCode());
        }
        base->Close();

        base->Open();
        smart_ptr<zsql::I_SqlStatement> tall =
            db->CreateStatement(String("SELECT name, height FROM people WHERE height > ? ORDER BY name"));
        tall->Bind_double(0, 1.62);
        smart_ptr<zsql::I_Cursor> rows = tall->SqlSelect();
        for (bool more = rows->FirstRecord(); more; more = rows->NextRecord()) {
            std::string name = rows->get_Field(String("name"))->get_Value()->get_String().toUtf8();
            double height = rows->get_Field(String("height"))->get_Value()->get_Double();
            std::printf("  %s is %.2f m tall\n", name.c_str(), height);
        }
        rows = db->SqlSelect(String("SELECT b.title, p.name FROM books b JOIN people p ON b.author = p.id "
                                    "ORDER BY b.title"));
        for (bool more = rows->FirstRecord(); more; more = rows->NextRecord())
            std::printf("  \"%s\" by %s\n", rows->get_FieldEx(1)->get_Value()->get_String().toUtf8().c_str(),
                        rows->get_FieldEx(2)->get_Value()->get_String().toUtf8().c_str());
        rows = nullptr;
        tall = addPerson = addBook = nullptr;
        base->Close();
    } catch (xException const& e) {
        std::printf("failed: %s\n", e.what());
        ZephrineShutDown();
        return 1;
    }
    ZephrineShutDown();
    return 0;
}
// Prints:
// deleted 3 books, rolled back
// deleted 1 person
// refused: error 0x23504
//   Ada is 1.65 m tall
//   Brian is 1.80 m tall
//   "Compilers" by Grace
//   "Notes on the Engine" by Ada
