// A started kernel and a fresh folder for database files, with helpers that
// make disk databases, tables and fields and read values back as text.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "database/create_database.h"
#include "database/database_imp.h"
#include "kernel/errors/exceptions.h"
#include "fields/i_field_ex.h"
#include "kernel/process/startup.h"
#include "support/temp_folder.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx::test {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { ZephrineInit(8 << 20); }
    void TearDown() override { ZephrineShutDown(); }

    std::string Path(char const* name = "db") const { return (folder.path() / name).string(); }

    // A disk database at the path, not yet created.
    smart_ptr<I_Database> NewDatabase(char const* name = "db", EStorageType type = kStorage_Default) {
        smart_ptr<I_Database> db = CreateDatabase(type);
        if (type != kStorage_RAM) db->put_Location(CreateDiskLocation(String::fromUtf8(Path(name))));
        return db;
    }

    // Writes a file format version into the header record of a closed
    // database's description file (a file as an older engine left it).
    void StampFormatVersion(std::uint16_t version, char const* name = "db") const {
        std::fstream f(Path(name), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1024 + 4 + 2);
        char bytes[2] = {static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)};
        f.write(bytes, 2);
    }

    static Database_imp& Imp(smart_ptr<I_Database> const& db) { return *dynamic_cast<Database_imp*>(db.get()); }

    static I_FieldEx* AddField(I_TableEx* t, char const* name, std::uint32_t type, std::uint16_t flags = 0,
                               smart_ptr<I_PropertyContainer> props = nullptr) {
        return t->CreateField(String(name), type, flags, props).get();
    }

    static void Put(I_TableEx* t, char const* field, std::string const& text) {
        I_FieldEx* f = t->get_Field(String(field));
        ASSERT_NE(f, nullptr) << field;
        if (text == "<null>") {
            f->put_IsNull(true, kValueAccessUpdate);
        } else {
            f->get_Value(kValueAccessUpdate)->put_String(String::fromUtf8(text));
            f->put_IsNull(false, kValueAccessUpdate);
        }
        f->put_IsDirty(true);
    }

    // The properties of a binary link on disk between the two tables (one
    // to one, deletion rule set-null).
    static smart_ptr<I_PropertyContainer const> BinaryLink(I_TableEx* left, I_TableEx* right) {
        smart_ptr<PropertyContainer> c = new PropertyContainer;
        c->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(left)));
        c->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(right)));
        c->Add(new Prop_Simple(String("LeftType"), 0LL));
        c->Add(new Prop_Simple(String("RightType"), 0LL));
        c->Add(new Prop_Simple(String("StorageType"), static_cast<long long>(kStorage_Disk)));
        c->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(kOnDelete_SetNull)));
        return smart_ptr<I_PropertyContainer const>(c.get());
    }

    static std::string Get(I_TableEx* t, char const* field) {
        I_FieldEx* f = t->get_Field(String(field));
        if (!f) return "<no field>";
        if (f->get_IsNull()) return "<null>";
        return f->get_Value()->get_String().toUtf8();
    }

    TempFolder folder;
};

}  // namespace orx::test
