// A host program that speaks SQL alone: makes a database file, creates two
// tables (a book's author refers to a person, and deleting a person
// deletes the person's books), fills and changes them, closes the
// database, opens it again and prints what a query reads back.
#include <cstdio>
#include <string>

#include "fields/i_field_ex.h"
#include "kernel/process/startup.h"
#include "sql/create_sql_database.h"
#include "zshared/errors/exception.h"
#include "zshared/streams/disk_location.h"

using namespace orx;

// Each row of the cursor, its columns as texts (NULL as "NULL").
void PrintRows(zsql::I_Cursor& rows) {
    for (bool more = rows.FirstRecord(); more; more = rows.NextRecord()) {
        std::string line = " ";
        for (std::uint16_t i = 1; i <= rows.get_FieldCount(); ++i) {
            smart_ptr<I_Value> v = rows.get_FieldEx(i)->get_Value();
            line += " " + (v->get_IsNull() ? std::string("NULL") : v->get_String().toUtf8());
        }
        std::printf("%s\n", line.c_str());
    }
}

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
                              "age INTEGER CHECK (age >= 0))"));
        db->SqlExecute(String("CREATE TABLE books (id INTEGER PRIMARY KEY, title VARCHAR(80) NOT NULL, "
                              "author INTEGER REFERENCES people (id) ON DELETE CASCADE)"));
        db->SqlExecute(String("INSERT INTO people (id, name, age) VALUES (1, 'Ada', 36)"));
        db->SqlExecute(String("INSERT INTO people (id, name, age) VALUES (2, 'Brian', 51)"));
        db->SqlExecute(String("INSERT INTO people (id, name, age) VALUES (3, 'Grace', 85)"));
        db->SqlExecute(String("INSERT INTO people (id, name, age) VALUES (4, 'Nobody', 1)"));
        db->SqlExecute(String("INSERT INTO books (id, title, author) VALUES (1, 'Notes on the Engine', 1)"));
        db->SqlExecute(String("INSERT INTO books (id, title, author) VALUES (2, 'Compilers', 3)"));
        db->SqlExecute(String("INSERT INTO books (id, title, author) VALUES (3, 'Draft', 4)"));
        // Brian has a birthday; Nobody goes, and the draft with him.
        db->SqlExecute(String("UPDATE people SET age = 52 WHERE name = 'Brian'"));
        std::uint32_t gone = db->SqlExecute(String("DELETE FROM people WHERE id = 4"));
        std::printf("deleted %u person\n", gone);
        // A change a constraint refuses changes nothing.
        try {
            db->SqlExecute(String("INSERT INTO people (id, name, age) VALUES (5, 'Minus', -1)"));
        } catch (xException const& e) {
            std::printf("refused: error 0x%X\n", e.get_ErrorCode());
        }
        base->Close();

        base->Open();
        std::printf("people:\n");
        PrintRows(*db->SqlSelect(String("SELECT id, name, age FROM people ORDER BY name")));
        std::printf("books:\n");
        PrintRows(*db->SqlSelect(String("SELECT title, author FROM books ORDER BY title")));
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
// deleted 1 person
// refused: error 0x23504
// people:
//   1 Ada 36
//   2 Brian 52
//   3 Grace 85
// books:
//   Compilers 3
//   Notes on the Engine 1
