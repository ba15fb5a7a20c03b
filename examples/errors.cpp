// Errors: every failure is an exception of the xException family. Its code
// is the error's SQLSTATE (five hexadecimal digits), its class names the
// area, and its message comes from the error texts in zresources/, filled
// in with the error's arguments. A change that is refused leaves nothing
// behind.
#include <cstdio>
#include <fstream>
#include <string>

#include "database/create_database.h"
#include "field_text.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/startup.h"
#include "zshared/streams/disk_location.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"

using namespace orx;

static void Show(char const* what, xException const& e) {
    // what() is "error 0x<code>: <message>"; the message alone is
    // get_ErrorString, in the language of the calling thread's client.
    std::printf("%s: 0x%05X, %s\n", what, e.get_ErrorCode(), e.get_ErrorString().toUtf8().c_str());
}

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "errors.zdb";
    ZephrineInit(8 << 20);
    try {
        ZephrineInit(8 << 20);
    } catch (xZephrineError const& e) {
        Show("a second start", e);  // the first one goes on
    }
    try {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
        db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        if (db->get_Exists()) db->ThrowOut();
        try {
            db->Open();
        } catch (xOSFileError const& e) {
            Show("opening what is not there", e);
        }
        db->Create();
        smart_ptr<I_TableEx> people = db->CreateTable(String("People"));
        people->CreateField(String("Email"), kTypeVarChar, kFieldIndexed | kFieldUnique, nullptr);
        try {
            people->CreateField(String("email"), kTypeLong, 0, nullptr);
        } catch (xFieldError const& e) {
            Show("a field name twice", e);  // names do not count case
        }

        people->SetBlank(kValueAccessNew);
        Put(people.get(), "Email", String("ada@example.org"));
        people->AddRecord();
        try {
            people->SetBlank(kValueAccessNew);
            Put(people.get(), "Email", String("ada@example.org"));
            people->AddRecord();
        } catch (xConstraintError const& e) {
            Show("a unique value twice", e);
            // The arguments the message was filled in with.
            for (int i = 0; i < e.get_ArgCount(); ++i)
                std::printf("  argument %d: %s\n", i + 1, String(e.get_Arg(i)).toUtf8().c_str());
        }
        std::printf("People holds %u record\n", people->get_RecordCount());
        try {
            Put(people.get(), "Emial", String("bob@example.org"));
        } catch (xDBError const& e) {
            Show("a misspelt field name", e);
        }
        people = nullptr;
        db->Close();

        std::ofstream(path + ".txt") << "plain text";
        smart_ptr<I_Database> text = CreateDatabase(kStorage_Disk);
        text->put_Location(CreateDiskLocation(String::fromUtf8(path + ".txt")));
        try {
            text->Open();
        } catch (xException const& e) {  // the base class catches them all
            Show("opening a file that is no database", e);
            if (e.get_ErrorCode() == kErrNotDatabaseFile) std::printf("  which is kErrNotDatabaseFile\n");
        }
    } catch (xException const& e) {
        std::printf("failed: %s\n", e.what());
        ZephrineShutDown();
        return 1;
    }
    ZephrineShutDown();
    return 0;
}
// Prints:
// a second start: 0x93504, The kernel is already started.
// opening what is not there: 0x59504, The file cannot be opened: <db> (open: No such file or directory)
// a field name twice: 0x80501, Field name 'email' is already used.
// a unique value twice: 0x23503, Unique constraint violation: value already present in 'People.Email' (U_People_Email).
//   argument 1: People.Email
//   argument 2: U_People_Email
// People holds 1 record
// a misspelt field name: 0x51500, Identifier 'People.Emial' not found.
// opening a file that is no database: 0x59509, '<db>.txt' is not a database file or is damaged.
//   which is kErrNotDatabaseFile
