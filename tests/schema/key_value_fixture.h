// Key-value store tests: a started kernel, databases on disk (in a fresh
// folder) or in memory, values of a few kinds, and the store's own faces.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "database/create_database.h"
#include "database/database_imp.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/startup.h"
#include "schema/key_values/key_value_on_index_imp.h"
#include "schema/key_values/key_value_stores.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::test {

// The code of the xException that f throws, 0 when it throws none; the
// last argument of the error goes to `reason` when asked.
inline std::uint32_t KvErrorOf(std::function<void()> const& f, std::string* reason = nullptr) {
    try {
        f();
    } catch (xException const& e) {
        if (reason && e.get_ArgCount() > 0) *reason = String(e.get_Arg(e.get_ArgCount() - 1)).toUtf8();
        return e.get_ErrorCode();
    }
    return 0;
}

inline smart_ptr<I_Value> TextValue(std::string const& text) {
    String s = String::fromUtf8(text);
    smart_ptr<I_Value> v(new Value_string(kTypeVarChar, static_cast<std::uint32_t>(s.length()) + 1, nullptr, true));
    v->put_String(s);
    return v;
}

// Bytes of a binary type (VarBinary 22, Picture 25), each `fill` + its place.
inline smart_ptr<I_Value> BytesValue(std::uint32_t type, std::uint32_t n, std::uint8_t fill = 'a') {
    smart_ptr<I_Value> v = internal::CreateValue(type, internal::kValueNullable);
    std::string bytes(n, '\0');
    for (std::uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(fill + i % 7);
    v->put_Allocated(n);
    static_cast<I_ValueBinary*>(v->QueryInterface(IID_I_ValueBinary))
        ->put_Data(reinterpret_cast<std::uint8_t const*>(bytes.data()), n);
    return v;
}

inline smart_ptr<I_Value> LongValue(long long n) {
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLLong, internal::kValueNullable);
    v->put_LLong(n);
    return v;
}

inline I_KeyValueEx* Ex(I_KeyValue* store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

inline KeyValue_OnIndex_imp* Imp(I_KeyValue* store) { return dynamic_cast<KeyValue_OnIndex_imp*>(store); }

// The text of a value the store gave back ("<none>" for null, "<null>").
inline std::string TextOf(smart_ptr<I_Value> const& v) {
    if (!v) return "<none>";
    if (v->get_IsNull()) return "<null>";
    return v->get_String().toUtf8();
}

class KeyValueTest : public ::testing::Test {
protected:
    void SetUp() override { ZephrineInit(16 << 20); }
    void TearDown() override {
        db = nullptr;
        ZephrineShutDown();
    }

    std::string Path(char const* name = "db") const { return (folder.path() / name).string(); }

    // A new database, created and open: on disk unless memory is asked for.
    smart_ptr<I_Database> MakeDatabase(EStorageType type = kStorage_Default, char const* name = "db") {
        db = CreateDatabase(type);
        db->put_Location(CreateDiskLocation(String::fromUtf8(Path(name))));
        db->Create();
        return db;
    }

    void Reopen(bool readOnly = false) {
        db->Close();
        if (readOnly) db->put_IsReadOnly(true);
        db->Open();
    }

    Database_imp& DbImp() { return *dynamic_cast<Database_imp*>(db.get()); }

    TempFolder folder;
    smart_ptr<I_Database> db;
};

}  // namespace orx::test
