/*
 * Tells whether a name is fit and free for a new schema object, makes names for objects created
 * without one, and adds or strips the client suffixes of local temporary tables. The uniqueness
 * checks look the name up and throw the error of their kind on a hit; they reserve nothing. The
 * choosers run a similar lookup in a loop until it misses. Lookups hold gWarningsMode at 0 for
 * their scope, so a check that has a warning of its own reads the mode outside such a scope.
 * Without a database the checks pass and the choosers return their first form.
 */
#include "kernel/objects/name_checks.h"

#include <unicode/uchar.h>

#include "database/i_database_ex.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/i_host_client.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "indexes/i_index.h"
#include "schema/i_key_value.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/st_value_changer.h"

namespace orx {

namespace {

using Quiet = StValueChanger2<GTLS_Var<unsigned short>>;

// Used by the table check, the link check and the table and link choosers alike, so what counts as
// taken is the same for all of them. The link is looked up only when no table has the name.
bool TableOrLinkHas(I_DatabaseEx* db, String const& name) {
    Quiet silent(gWarningsMode, 0);
    return db->get_Table(name) || db->get_Link(name);
}

bool SequenceHas(I_DatabaseEx* db, String const& name) {
    Quiet silent(gWarningsMode, 0);
    return db->get_Sequence(name) != nullptr;
}

// The number is appended before the first test and again after each hit, not counted up: "table_"
// with 5 gives table_5, then table_55, then table_555.
String ChooseName(I_DatabaseEx* db, char const* prefix, int number, bool (*taken)(I_DatabaseEx*, String const&)) {
    String name(prefix);
    do {
        name << number;
    } while (db && taken(db, name));
    return name;
}

String ChooseName(I_DatabaseEx* db, char const* prefix, int number) {
    return ChooseName(db, prefix, number, &TableOrLinkHas);
}

}  // namespace

bool isWellFormedName(String const& name, bool allowHash) {
    int n = name.length();
    if (n < 1 || n > 128) return false;
    // Only the first unit is judged, so later ones may be anything, blanks included. u_isalpha
    // gets a single UTF-16 unit, so a letter stored as a surrogate pair does not count as one
    // here.
    char16_t c = name[0];
    return c == u'_' || (allowHash && c == u'#') || u_isalpha(c);
}

bool isWellFormedName_Ident(String const& name) {
    int n = name.length();
    if (n < 1 || n > 128) return false;
    // Every unit is looked at and the first has no rule of its own: 1a passes here, though
    // isWellFormedName refuses it, and a:b fails.
    for (int i = 0; i < n; ++i)
        switch (name[i]) {
            case u':':
            case u',':
            case u'"':
            case u'\\':
            case u'\'': return false;
            default: break;
        }
    return true;
}

void CheckTableNameIsUnique(I_DatabaseEx* db, String const& name) {
    if (!db) return;
    if (TableOrLinkHas(db, name)) throw xTableError(0x70506, name);
    // Read after TableOrLinkHas has left its quiet scope; inside one the mode would be 0 and the
    // view would go unreported. With warnings off the view lookup is skipped, since only the
    // warning uses it.
    if (gWarningsMode.get_value() == 0) return;
    bool view;
    {
        Quiet silent(gWarningsMode, 0);
        view = static_cast<bool>(db->get_View(name));
    }
    // Logged outside the block above, when the caller's warning mode is back in force.
    if (view) LogWarning("CreateTable", String("Table name is unique but it will be hiden by the view with name ") << name);
}

void CheckLinkNameIsUnique(I_DatabaseEx* db, String const& name) {
    if (!db) return;
    if (TableOrLinkHas(db, name)) throw xLinkError(0x81501, name);
}

void CheckViewNameIsUnique(I_DatabaseEx* db, String const& name) {
    if (!db) return;
    bool table;
    {
        // The clash with a view is an error, so it is tested whatever the warning mode. The table
        // lookup further down serves only the warning, hence the test of the mode between the two
        // scopes.
        Quiet silent(gWarningsMode, 0);
        if (db->get_View(name)) throw xViewError(0x88502, name);
    }
    if (gWarningsMode.get_value() == 0) return;
    {
        Quiet silent(gWarningsMode, 0);
        table = static_cast<bool>(db->get_Table(name));
    }
    if (table) LogWarning("CreateView", String("View name is unique but it hides the table with name ") << name);
}

void CheckTriggerNameIsUnique(I_DatabaseEx* db, String const& name) {
    if (!db) return;
    Quiet silent(gWarningsMode, 0);
    if (db->get_Trigger(name)) throw xTriggerError(0x91502, name);
}

void CheckIndexNameIsUnique(I_DatabaseEx* db, String const& name) {
    if (!db) return;
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    if (db->get_Index(name)) throw xConstraintError(0x2350A, name);
}

String ChooseUniqueIndexName(I_DatabaseEx* db, std::uint32_t id) {
    // Kept as text because each round appends the same digits again.
    String number;
    number << id;
    String name("Index_");
    name << number;
    if (!db) return name;
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    // Each round makes the name longer, so the walk ends.
    while (db->get_Index(name) && name.length() < 4096) name << number;
    return name;
}

void CheckKeyValueNameIsUnique(I_DatabaseEx* db, String const& name) {
    if (!db) return;
    Quiet silent(gWarningsMode, 0);
    if (db->get_KeyValue(name)) throw xKeyValueError(0x69506, name);
}

void CheckTypeNameIsUnique(I_DatabaseEx* db, String const& name) {
    if (!db) return;
    Quiet silent(gWarningsMode, 0);
    if (db->get_Type(name)) throw xTypeError(0x96502, name);
}

void CheckSequenceNameIsUnique(I_DatabaseEx* db, String const& name) {
    if (db && SequenceHas(db, name)) throw xSequenceError(0x52502, name);
}

void CheckStoredProcedureNameIsUnique(I_DatabaseEx* db, String const& name) {
    if (!db) return;
    Quiet silent(gWarningsMode, 0);
    if (db->get_StoredProcedure(name)) throw xStoredProcedureError(0x92502, name);
}

void CheckFieldNameIsUnique(I_TableEx* table, String const& name) {
    // A query's result (a table over another's records, over rows of
    // values, over a join) may name two columns alike (SELECT a AS c, b AS
    // c), as the standard and SQLite let it.
    if (!table || !table->get_IsUsualTable()) return;
    Quiet silent(gWarningsMode, 0);
    if (table->get_Field(name)) throw xFieldError(0x80501, name);
}

String ChooseUniqueTableName(I_DatabaseEx* db, int number) { return ChooseName(db, "table_", number); }
String ChooseUniqueTmpTableName(I_DatabaseEx* db, int number) { return ChooseName(db, "tmp_table_", number); }
String ChooseUniqueLinkName(I_DatabaseEx* db, int number) { return ChooseName(db, "Link_", number); }
String ChooseUniqueTmpLinkName(I_DatabaseEx* db, int number) { return ChooseName(db, "_LNK_", number); }
// Sequences are tested only against other sequences, so the lookup is passed in place of the table
// and link default.
String ChooseUniqueSequenceName(I_DatabaseEx* db, int number) {
    return ChooseName(db, "Sequence_", number, &SequenceHas);
}

// With client key 7 and client number 3, #t becomes #t_7_3; without a client handler it becomes
// #t_7. The two functions below rely on this order and on the "_" signs, so all three must change
// together.
String GetRealNameForLocalTmpTable(String const& name) {
    ClientContext const* client = GetClientContext();
    String real(name);
    real << "_" << static_cast<unsigned long long>(client->mClientKey);
    if (client->mClientHandler) real << "_" << client->mClientHandler->get_ClientNumber();
    return real;
}

// The name is cut step by step, so it may be shorter even when the answer is false: for key 7 and
// number 3, #t_8_3 loses _3, then fails on 8 and stays #t_8. A caller that still needs the stored
// name must keep a copy.
bool Build_VisibleName_From_RealName_For_LocalTmpTable(String& name) {
    ClientContext const* client = GetClientContext();
    // Looks for the last "_", compares the number behind it with the expected one and, if they
    // agree, drops both the number and the "_". A name without "_" fails unchanged.
    auto cutLast = [&name](auto const& expected, auto parse) {
        int at = name.length();
        while (at > 0 && name[at - 1] != u'_') --at;
        if (at == 0) return false;
        String suffix(name.c_str() + at, name.length() - at);
        if ((suffix.*parse)() != expected) return false;
        name.truncate(at - 1);
        return true;
    };
    // The client number was appended last, so it has to come off first; only then is the key at
    // the end.
    if (client->mClientHandler &&
        !cutLast(client->mClientHandler->get_ClientNumber(), &String::parseUInt))
        return false;
    return cutLast(static_cast<unsigned long long>(client->mClientKey), &String::parseULLong);
}

// Takes the client from its arguments, not from the calling thread, so it can be asked about any
// client, and it leaves the name as it is.
bool IsLocalTmpTableOfClient(String const& realName, std::uint64_t clientKey, std::uint32_t const* clientNumber) {
    if (realName.isEmpty() || realName[0] != u'#') return false;
    String suffix;
    suffix << "_" << static_cast<unsigned long long>(clientKey);
    if (clientNumber) suffix << "_" << *clientNumber;
    int n = realName.length(), m = suffix.length();
    // Something must stay of the visible name after the "#".
    if (n <= m + 1) return false;
    // Compares the tails as text. For key 7 without a number the suffix is _7: #t_7 matches, while
    // #_7 was turned away above.
    for (int i = 0; i < m; ++i)
        if (realName[n - m + i] != suffix[i]) return false;
    return true;
}

}  // namespace orx
