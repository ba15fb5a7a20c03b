// Key-value stores of a database: a store with a text key, pairs written,
// read, refused and deleted, a walk in key order; a store whose key has
// parts (a number and a text), read by the leading part; both still there
// after the database is closed and opened again.
#include <cstdio>
#include <string>

#include "database/create_database.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/startup.h"
#include "schema/i_key_value_ex.h"
#include "zshared/streams/disk_location.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

using namespace orx;

// A store's pair operations are on its I_KeyValueEx face.
static I_KeyValueEx* Pairs(smart_ptr<I_KeyValue> const& store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

static smart_ptr<I_Value> Text(char const* text) {
    return CreateValueString(String(text));
}

static smart_ptr<I_Value> Number(long long n) {
    smart_ptr<I_Value> v = CreateValueOfType(kTypeLLong);
    v->put_LLong(n);
    return v;
}

static std::string Read(I_KeyValueEx* store, char const* key) {
    smart_ptr<I_Value> v = store->Get(String(key));  // null: the key is not held
    return v ? v->get_String().toUtf8() : "(not held)";
}

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "key_values.zdb";
    ZephrineInit(8 << 20);
    try {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
        db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        if (db->get_Exists()) db->ThrowOut();
        db->Create();

        // A text key; flags may ask for compression, a temporary store or
        // one in memory.
        smart_ptr<I_KeyValue> settingsStore = db->CreateKeyValue(String("Settings"), 0);
        I_KeyValueEx* settings = Pairs(settingsStore);
        settings->Insert(String("theme"), Text("dark"));
        settings->Insert(String("language"), Text("en"));
        settings->Upsert(String("width"), Number(80));  // a value of any type
        try {
            settings->Insert(String("theme"), Text("light"));
        } catch (xException const& e) {
            std::printf("Insert of a held key: refused, 0x%05X\n", e.get_ErrorCode());
        }
        settings->Upsert(String("theme"), Text("light"));  // inserts or updates
        std::printf("theme = %s, colour = %s\n", Read(settings, "theme").c_str(), Read(settings, "colour").c_str());
        settings->Delete(String("language"));

        // A walk in key order; the key and value belong to the iterator.
        smart_ptr<I_KeyValueIterator> walk = settings->MakeNewIterator();
        I_Value* key = nullptr;
        I_Value* value = nullptr;
        for (bool more = walk->First(key, value); more; more = walk->Next(key, value))
            std::printf("  %s = %s\n", key->get_String().toUtf8().c_str(), value->get_String().toUtf8().c_str());
        walk = nullptr;

        // A key of two parts; its text joins them with the key delimiter ".".
        smart_ptr<I_KeyValue> visitsStore = db->CreateKeyValueWithKey(String("Visits"), String("ULong, VarChar"), 0);
        I_KeyValueEx* visits = Pairs(visitsStore);
        visits->Upsert(String("7.home"), Number(12));
        visits->Upsert(String("7.search"), Number(3));
        visits->Upsert(String("9.home"), Number(1));
        // The rows (key, value) under the leading part 7.
        smart_ptr<KeyValueMatrix> seven = visits->GetLike_Matrix(String("7"), 0xFFFFFFFF, 0);
        for (std::uint32_t i = 1; seven && i <= seven->get_Count(); ++i) {
            smart_ptr<KeyValueRow> row = seven->get_ItemAt(i);
            std::printf("  %s = %s\n", visits->KeyToString(row->get_ItemAt(1)).toUtf8().c_str(),
                        row->get_ItemAt(2)->get_String().toUtf8().c_str());
        }

        settingsStore = visitsStore = nullptr;
        db->Close();  // the stores are flushed and closed with their database
        db->Open();
        settingsStore = db->get_KeyValue(String("settings"));  // names do not count case
        visitsStore = db->get_KeyValue(String("Visits"));
        std::printf("after a reopen: Settings holds %u pairs, Visits %u\n", Pairs(settingsStore)->get_PairCount(),
                    Pairs(visitsStore)->get_PairCount());
        settingsStore = visitsStore = nullptr;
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
// Insert of a held key: refused, 0x83504
// theme = light, colour = (not held)
//   theme = light
//   width = 80
//   7.home = 12
//   7.search = 3
// after a reopen: Settings holds 2 pairs, Visits 3
