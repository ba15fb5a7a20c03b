// Test doubles for string-like fields: a table with its own language
// settings (the parent of its fields' settings) and a database that keeps
// index styles in memory.
#pragma once

#include <vector>

#include "database/i_database_ex.h"
#include "fields/field_fixture.h"
#include "fields/i_fld_string.h"
#include "fields/text/string_field.h"
#include "indexes/index_style.h"
#include "kernel/locale/localizable.h"
#include "storage/tables/table_storage_doubles.h"
#include "zshared/values/value_string.h"

namespace orx::test {

// A database over volumes in memory that keeps index styles.
class StyleDatabase : public TestDatabase {
public:
    // The flag goes straight to the new TestDbStorage, which is handed to the base class.
    explicit StyleDatabase(bool bigEndian = false) : TestDatabase(new TestDbStorage(bigEndian)) {}

    smart_ptr<I_IndexStyle> CreateIndexStyle(String const& name, bool temporary) override {
        // The number is taken before the push, so the first style gets 1 and style n sits at
        // styles[n - 1]. get_IndexStyle counts on this, so a style must not be erased from the
        // middle of the vector.
        smart_ptr<I_IndexStyle> s(new IndexStyle(this, name, temporary, static_cast<std::uint32_t>(styles.size() + 1)));
        styles.push_back(s);
        return s;
    }
    smart_ptr<I_IndexStyle> get_IndexStyle(std::uint32_t id) const override {
        // Testing id >= 1 first keeps id - 1 from wrapping round for id 0. Zero and numbers past
        // the end give null.
        return id >= 1 && id <= styles.size() ? styles[id - 1] : nullptr;
    }

    std::vector<smart_ptr<I_IndexStyle>> styles;
};

// A table whose language settings are its own; its fields inherit them.
class LocalTable : public TestTable, public Localizable_Imp {
public:
    LocalTable(std::uint32_t id, std::string folder, Cache* cache, I_DatabaseEx* db)
        : TestTable(id, std::move(folder), cache), Localizable_Imp(true, false), mDb(db) {}

    // One pair of overrides serves whichever base's interface a caller holds, so the table has a
    // single count, the one in TestTable.
    std::uint32_t AddRef() const override { return TestTable::AddRef(); }
    std::uint32_t Release() const override { return TestTable::Release(); }
    void* QueryInterface(unsigned int iid) const override {
        // The cast to I_Localizable* has to come before the pointer becomes void*: the class has
        // two bases, and callers such as Loc cast the void* back to exactly this type.
        if (iid == IID_I_Localizable) return static_cast<I_Localizable*>(const_cast<LocalTable*>(this));
        return TestTable::QueryInterface(iid);
    }
    bool get_NeedSwap() const override { return false; }
    I_DatabaseEx* get_DatabaseEx() const override { return mDb; }

private:
    // A bare pointer without a reference: the database must outlive the table.
    I_DatabaseEx* mDb;
};

class StringFieldTest : public FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        NewTable(7);
    }
    void TearDown() override {
        // The base cleans up while the database is still held, since tables point to it without
        // owning it.
        FieldTest::TearDown();
        db = nullptr;
    }
    LocalTable* NewTable(std::uint32_t id) {
        // The fields of the previous table go first, while `table` still holds that table. Field
        // pointers a test got earlier must not be used after this call.
        fields.clear();
        auto* t = new LocalTable(id, folder.str(), &cache, db.get());
        table = t;
        return t;
    }
    LocalTable* Table() const { return static_cast<LocalTable*>(table.get()); }

    static smart_ptr<I_PropertyContainer> Props(long long maxLen, char const* locale = nullptr) {
        smart_ptr<I_PropertyContainer> c(new PropertyContainer);
        // A negative length adds no property at all, while 0 is passed on as a real length.
        if (maxLen >= 0) c->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLen)));
        if (locale) c->Add(smart_ptr<I_Property>(new Prop_Simple(String("LocaleName"), String(locale))));
        return c;
    }
    ZString* NewString(char const* name, std::uint32_t type, std::uint16_t flags = 0, long long maxLen = -1,
                       char const* locale = nullptr) {
        // The result is null if the field made is not a ZString.
        return dynamic_cast<ZString*>(NewField(name, type, flags, Props(maxLen, locale)));
    }
    // A new String field that reads its settings from the schema item, as
    // while its database opens.
    ZString* ReadBack(TestSchema* schema, std::uint32_t objectID) {
        smart_ptr<I_FieldEx> fresh = MakeNewField(String("s2"), kTypeString);
        auto* z = dynamic_cast<ZString*>(fresh.get());
        // Schema, object ID, parent and the opening state are all set before ReadProperties, which
        // reads the settings by them.
        z->put_Schema(schema);
        z->put_SchemaObjectID(objectID);
        z->put_ParentObject(static_cast<I_SchemaStorable*>(table.get()));
        z->put_DbOpening(true);
        z->ReadProperties();
        // `fields` keeps a reference, so the bare pointer returned stays valid after `fresh` goes
        // out of scope.
        fields.push_back(fresh);
        return z;
    }
    static I_FldString* Str(I_FieldEx* f) { return static_cast<I_FldString*>(f->QueryInterface(I_FldString::kIID)); }
    static I_Localizable* Loc(I_FieldEx* f) {
        return static_cast<I_Localizable*>(f->QueryInterface(IID_I_Localizable));
    }

    // Writes record `r` as a new record of the table.
    void Append(I_FieldEx* f, std::u16string const* text) {
        RecID r = table->AddRecord();
        if (text)
            f->get_Value(kValueAccessNew)->put_String(text->data(), text->data() + text->size());
        else
            f->put_IsNull(true, kValueAccessNew);
        f->WriteValue(r);
        // As a table does: the index follows the stored value.
        if (f->get_Indexed()) f->AddToIndex(r);
        // The record is stored, so the field starts the next one clean.
        f->put_IsDirty(false);
    }
    static std::u16string TextOf(I_FieldEx* f) {
        auto* v = static_cast<Value_string*>(f->get_Value()->QueryInterface(IID_Value_string));
        return std::u16string(v->get_Text(), v->get_Length());
    }
    smart_ptr<I_Value> Probe(I_FieldEx* f, std::u16string const& text) {
        // Filling a clone leaves the field's own buffer, and the record read into it, as they
        // were.
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        v->put_String(text.data(), text.data() + text.size());
        return v;
    }

    smart_ptr<StyleDatabase> db{new StyleDatabase};
};

}  // namespace orx::test
