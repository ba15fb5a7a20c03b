// A seeded workload of single-record changes over three tables: parent(id
// primary key, u unique, v), childc(cid, pid) whose foreign key cascades and
// childr(cid, pid) whose foreign key restricts. Each change is also given as
// SQL, so that an SQLite peer can run the same one; the contents of the
// tables come out as sorted rows of text.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "support/error_of.h"
#include "zshared/system/property_container.h"

namespace orx::test {

using Rows = std::vector<std::string>;

// The text "<null>" stands for a null throughout this header: KeyOrNull makes it, DatabaseTestPut
// and Contents know it too. Here it becomes the bare keyword, while everything else is quoted,
// numbers included; SQLite turns '7' back into an integer when it stores it in an INTEGER column.
// Quotes inside the text are not doubled, so a value must hold none, as the digits and "v" plus
// digits from Next do.
inline std::string SqlText(std::string const& text) { return text == "<null>" ? "NULL" : "'" + text + "'"; }

// Which members count depends on the kind: an add leaves keyField null and key 0, a deletion
// leaves values empty. The names are bare pointers, so they must outlive the change, as literals
// do.
struct RecordChange {
    enum Kind { kAdd, kUpdate, kDelete } kind;
    char const* table;
    char const* keyField;  // the field that finds the record of an update or deletion
    int key;
    std::vector<std::pair<char const*, std::string>> values;

    // An update of childc with key 4 and pid "<null>" gives "UPDATE childc SET pid = NULL WHERE
    // cid = 4". An add or update needs at least one value to form a valid statement.
    std::string Sql() const {
        std::string sql;
        if (kind == kAdd) {
            std::string names, texts;
            for (auto const& [f, v] : values) {
                names += (names.empty() ? "" : ", ") + std::string(f);
                texts += (texts.empty() ? "" : ", ") + SqlText(v);
            }
            return "INSERT INTO " + std::string(table) + "(" + names + ") VALUES(" + texts + ")";
        }
        // Built only once adds have returned, since their keyField is null and a std::string must
        // not be made from a null pointer.
        std::string where = " WHERE " + std::string(keyField) + " = " + std::to_string(key);
        if (kind == kDelete) return "DELETE FROM " + std::string(table) + where;
        for (auto const& [f, v] : values) sql += (sql.empty() ? "" : ", ") + std::string(f) + " = " + SqlText(v);
        return "UPDATE " + std::string(table) + " SET " + sql + where;
    }
};

class RecordWorkload {
public:
    explicit RecordWorkload(unsigned seed) : mRandom(seed) {}

    // The parent comes first because each child's foreign key refers to its id field. The raw
    // pointers id and pid outlive the smart pointers CreateField returned, so they rely on the
    // table keeping its fields.
    static void MakeTables(I_Database& db) {
        smart_ptr<I_TableEx> parent = db.CreateTable(String("parent"));
        I_FieldEx* id = parent->CreateField(String("id"), kTypeLong, kFieldNullable, nullptr).get();
        parent->CreateField(String("u"), kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique, nullptr);
        smart_ptr<PropertyContainer> len = new PropertyContainer;
        len->Add(new Prop_Simple(String("MaxLen"), 40LL));
        parent->CreateField(String("v"), kTypeString, kFieldNullable, smart_ptr<I_PropertyContainer>(len.get()));
        smart_ptr<PropertyContainer> pk = new PropertyContainer;
        pk->Add(new Prop_Simple(String("PrimaryKey"), smart_ptr<I_Unknown>(id)));
        parent->CreateConstraint(String("pk"), kConstraint_PrimaryKey, false,
                                 smart_ptr<I_PropertyContainer const>(pk.get()));
        for (char const* name : {"childc", "childr"}) {
            smart_ptr<I_TableEx> child = db.CreateTable(String(name));
            child->CreateField(String("cid"), kTypeLong, kFieldIndexed, nullptr);
            I_FieldEx* pid = child->CreateField(String("pid"), kTypeLong, kFieldNullable, nullptr).get();
            // The sixth letter tells the children apart: "childc" gets 2, the cascading rule, and
            // "childr" gets 3, the restricting one. Both must agree with the ON DELETE and ON
            // UPDATE clauses in SqliteSchema, or the two sides refuse different changes.
            long long rule = name[5] == 'c' ? 2 : 3;
            smart_ptr<PropertyContainer> c = new PropertyContainer;
            c->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(id)));
            c->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(pid)));
            c->Add(new Prop_Simple(String("OnDeletion"), rule));
            c->Add(new Prop_Simple(String("OnUpdate"), rule));
            child->CreateConstraint(String("fk_") << name, kConstraint_ForeignKey, false,
                                    smart_ptr<I_PropertyContainer const>(c.get()));
        }
    }

    static char const* SqliteSchema() {
        // SQLite enforces foreign keys only on a connection that has switched them on. A column
        // named by REFERENCES must be unique, which id is here without becoming an alias of the
        // rowid.
        return "PRAGMA foreign_keys = ON;"
               "CREATE TABLE parent(id INTEGER NOT NULL UNIQUE, u INTEGER UNIQUE, v TEXT);"
               "CREATE TABLE childc(cid INTEGER, pid INTEGER REFERENCES parent(id) ON DELETE CASCADE ON UPDATE "
               "CASCADE);"
               "CREATE TABLE childr(cid INTEGER, pid INTEGER REFERENCES parent(id) ON DELETE RESTRICT ON UPDATE "
               "RESTRICT)";
    }

    // The next change; the keys it names may exist or not.
    RecordChange Next() {
        // Of nine equally likely draws, two add a parent, one updates and one deletes a parent,
        // two add to childc, one adds to childr, and one each updates or deletes a child. Parent
        // ids stay within 1 to 30 while pid reaches 35, so a pid of 31 to 35 is sure to name no
        // parent.
        int what = Pick(9);
        if (what <= 1)
            return {RecordChange::kAdd, "parent", nullptr, 0,
                    {{"id", std::to_string(1 + Pick(30))}, {"u", KeyOrNull(40)}, {"v", "v" + std::to_string(Pick(1000))}}};
        if (what == 2) {
            // Half the parent updates change id, which sets off the foreign key rules; the others
            // change u, which can only clash with its unique constraint.
            bool key = Pick(2) == 0;
            return {RecordChange::kUpdate, "parent", "id", 1 + Pick(30),
                    {{key ? "id" : "u", key ? std::to_string(1 + Pick(30)) : KeyOrNull(40)}}};
        }
        if (what == 3) return {RecordChange::kDelete, "parent", "id", 1 + Pick(30), {}};
        if (what <= 6)
            return {RecordChange::kAdd, what <= 5 ? "childc" : "childr", nullptr, 0,
                    {{"cid", std::to_string(mNextChild++)}, {"pid", KeyOrNull(35)}}};
        char const* table = Pick(2) ? "childc" : "childr";
        // With mNextChild at 5, cids 1 to 4 are handed out and this draws 1 to 5. The cid may
        // belong to the other child table, to a refused add or to a deleted record; Apply then
        // returns false.
        int cid = 1 + Pick(mNextChild);
        if (what == 7) return {RecordChange::kUpdate, table, "cid", cid, {{"pid", KeyOrNull(35)}}};
        return {RecordChange::kDelete, table, "cid", cid, {}};
    }

    // The record whose field holds the value, 0 when none.
    static RecID Find(I_TableEx& t, char const* field, long long value) {
        I_FieldEx* f = t.get_Field(String(field));
        // The value is set on a clone, which has the field's type and leaves the field's own value
        // alone.
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        v->put_LLong(value);
        smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(v), nullptr);
        return found && !found->get_IsEmpty() ? found->FindFirst() : 0;
    }

    // Applies the change to our tables: false when a record it names is
    // not there; `refused` tells whether the change was refused.
    static bool Apply(I_Database& db, RecordChange const& c, bool& refused) {
        I_TableEx* t = db.get_Table(String(c.table)).get();
        RecID id = c.kind == RecordChange::kAdd ? 0 : Find(*t, c.keyField, c.key);
        // Returns before refused is written, so the caller must set it beforehand.
        if (c.kind != RecordChange::kAdd && !id) return false;
        refused = ErrorOf([&] {
                      if (c.kind == RecordChange::kDelete) {
                          t->DeleteRecord(id);
                          return;
                      }
                      // The record is made current before its values are put: an update names one
                      // field, and the others must hold what is stored.
                      if (id)
                          t->put_RecID(id);
                      else
                          t->SetBlank(kValueAccessNew);
                      for (auto const& [field, text] : c.values) DatabaseTestPut(t, field, text);
                      if (id)
                          t->UpdateRecord(id);
                      else
                          t->AddRecord();
                  }) != 0;
        return true;
    }

    // Row order must not matter, so rows are sorted as text, "10|7" before "9|7". A parent with id
    // 3, no u and v "v12" reads "3|<null>|v12". Reading moves the table's current record.
    static Rows Contents(I_Database& db, char const* table, std::vector<char const*> const& fields) {
        Rows rows;
        I_TableEx* t = db.get_Table(String(table)).get();
        smart_ptr<BitSet> all = t->SelectAllRecords();
        if (all)
            all->ForEach([&](RecID r) {
                t->put_RecID(r);
                std::string row;
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    I_FieldEx* f = t->get_Field(String(fields[i]));
                    row += (i ? "|" : "") + (f->get_IsNull() ? std::string("<null>") : f->get_Value()->get_String().toUtf8());
                }
                rows.push_back(row);
            });
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The three tables as one text.
    static std::string State(I_Database& db) {
        std::string text;
        for (auto const& [table, fields] : Tables())
            for (std::string const& row : Contents(db, table, fields)) text += std::string(table) + " " + row + "\n";
        return text;
    }

    // Built once and returned by reference, so loops may keep references into it. Its fixed order
    // makes equal contents give equal text in State.
    static std::vector<std::pair<char const*, std::vector<char const*>>> const& Tables() {
        static std::vector<std::pair<char const*, std::vector<char const*>>> const tables = {
            {"parent", {"id", "u", "v"}}, {"childc", {"cid", "pid"}}, {"childr", {"cid", "pid"}}};
        return tables;
    }

private:
    static void DatabaseTestPut(I_TableEx* t, char const* field, std::string const& text) {
        I_FieldEx* f = t->get_Field(String(field));
        if (text == "<null>") {
            f->put_IsNull(true, kValueAccessUpdate);
        } else {
            f->get_Value(kValueAccessUpdate)->put_String(String::fromUtf8(text));
            // The null flag is cleared explicitly, as the field may have been null before, after
            // SetBlank for one.
            f->put_IsNull(false, kValueAccessUpdate);
        }
        f->put_IsDirty(true);
    }
    // Gives 0 to n - 1; n must be above zero. The plain remainder keeps a seed's changes the same
    // on every platform, which the standard library's distributions do not promise.
    int Pick(int n) { return static_cast<int>(mRandom() % static_cast<unsigned>(n)); }
    std::string KeyOrNull(int n) { return Pick(6) == 0 ? std::string("<null>") : std::to_string(1 + Pick(n)); }

    std::mt19937 mRandom;
    int mNextChild = 1;
};

}  // namespace orx::test
