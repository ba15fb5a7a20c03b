/*
 * Finds the key-value store a statement names and turns key expressions into the form a store
 * takes. ResolveKeyValueStore goes from the environment's database, through the owning table or
 * link if there is one, to the store; a step that finds nothing ends in an exception of its own
 * kind. Lookups by name run with gWarningsMode at 0. KeyText gives the text of a key, and
 * FillStructuredKey splits such a text into the parts of a compound key.
 */
#include "sql/keyvalue/keyvalue_store.h"

#include <string>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "sql/data_change/data_change_frame.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "links/i_link.h"
#include "schema/constraints/key_texts.h"
#include "sql/sql_environment.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

I_DatabaseEx& StatementDatabase(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xDBError(0x51505);
    return *db;
}

smart_ptr<I_TableEx> OwnerTable(I_DatabaseEx& db, String const& name) {
    smart_ptr<I_TableEx> table;
    {
        // The block ends before the null check, so the exception below is raised with the caller's
        // warnings mode back in place.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        table = db.get_Table(name);
    }
    if (!table) throw xTableError(0x70503, name);
    return table;
}

smart_ptr<I_Link> OwnerLink(I_DatabaseEx& db, String const& name) {
    smart_ptr<I_Link> link;
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        link = db.get_Link(name);
    }
    if (!link) throw xLinkError(0x81502, name);
    return link;
}

smart_ptr<I_KeyValueEx> ResolveKeyValueStore(SqlEnvironment& env, EKeyValueOwner owner, String const& ownerName,
                                             String const& storeName) {
    I_DatabaseEx& db = StatementDatabase(env);
    I_KeyValue* store = nullptr;
    smart_ptr<I_KeyValue> held;
    switch (owner) {
        case EKeyValueOwner::kDatabase: {
            StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
            held = db.get_KeyValue(storeName);
            store = held.get();
            break;
        }
        case EKeyValueOwner::kTable: {
            // A missing table throws its own error here, before the store is looked up.
            smart_ptr<I_TableEx> table = OwnerTable(db, ownerName);
            StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
            held = smart_ptr<I_KeyValue>(table->get_KeyValue(storeName));
            store = held.get();
            break;
        }
        case EKeyValueOwner::kLink: {
            smart_ptr<I_Link> link = OwnerLink(db, ownerName);
            StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
            held = smart_ptr<I_KeyValue>(link->get_KeyValue(storeName));
            store = held.get();
            break;
        }
    }
    // A store not found and one without the I_KeyValueEx face end in the same error. Until the
    // returned pointer is made, held keeps the store alive.
    auto* ex = store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
    if (!ex) throw xKeyValueError(0x69503, storeName);
    return smart_ptr<I_KeyValueEx>(ex);
}

// Null stands for SQL NULL; an empty string stays a text of its own.
std::unique_ptr<String> TextOf(I_ENode& node) {
    std::unique_ptr<String> text = node.str_val(0, -1);
    // A bound NULL still writes an (empty) text.
    if (text && node.is_null()) text = nullptr;
    return text;
}

String KeyText(I_ENode& key, I_KeyValueEx const& store) {
    std::unique_ptr<String> text = TextOf(key);
    if (!text) throw xKeyValueError(0x69507, store.get_Name(), String("null"), String("Key must not be NULL."));
    return *text;
}

void FillStructuredKey(I_KeyValueEx const& store, String const& text, I_ValueCompound& key, char16_t delimiter) {
    // The pieces are counted before any is read into its part, so that a
    // key of the wrong shape is told as such.
    int pieces = text.isEmpty() ? 0 : 1;
    // Counts delimiters wherever they stand, so neighbouring ones enclose an empty piece: with ';'
    // the text "a;;b" goes from 1 to 3. An empty text stays at 0 and is refused even for a key of
    // one part.
    for (int i = 0; i < text.length(); ++i)
        if (text[i] == delimiter) ++pieces;
    auto const parts = static_cast<int>(key.get_PartCount());
    if (pieces == parts) {
        KeyToCompoundValue(text, key, delimiter, store.get_Name());
        return;
    }
    std::string message = "Key must contain " + std::to_string(parts) + " parts but contains " +
                          std::to_string(pieces) + ".";
    throw xKeyValueError(0x69507, store.get_Name(), text, String(message.c_str()));
}

void DumpLikeFlags(I_OStream& stream, bool like, bool rlike) {
    if (like) print(stream, 1, "Like");
    if (rlike) print(stream, 1, "RLike");
}

// Items count from 1, and a null array writes nothing.
void DumpKeys(I_OStream& stream, ArrayOfSmartPtrs<smart_ptr<I_ENode>>* keys) {
    for (std::uint32_t i = 1; keys && i <= keys->get_Count(); ++i) {
        print(stream, "Keys");
        stream.IndentRight();
        print(stream, Shown(keys->get_ItemAt(i).get()));
        stream.IndentLeft();
    }
}

// The result is a bare pointer into the object key holds, so the caller must keep key while using
// it.
I_ValueCompound* CompoundOf(smart_ptr<I_Value> const& key) {
    return key ? static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound)) : nullptr;
}

}  // namespace orx::zsql
