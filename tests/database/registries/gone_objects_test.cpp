// Objects a host still holds after they went: a field dropped, a table
// dropped, a database closed, a compound index or constraint dropped. Every
// call on such an object answers a coded error that says what went (and
// never reads freed memory: these run under the sanitizers); the database
// they came from opens again and passes diagnose with its other data whole.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "indexes/i_index.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "storage/fields/i_fld_storage.h"
#include "links/link_fixture.h"
#include "support/diagnose_report.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/table.h"
#include "values/array_forms.h"
#include "zshared/containers/range.h"
#include "zshared/values/value_factory.h"

namespace orx::test {
namespace {

// What the held object is.
enum class Held { kField, kTextField, kFieldIndex, kCompoundIndex, kConstraint, kTable, kLink, kPointerLink, kTableStore,
                  kDatabaseStore, kStoreWalk };
// What happened to it (or to what owns it).
enum class Cause { kFieldDropped, kTableDropped, kTableDroppedAndReleased, kDatabaseClosed, kCompoundDropped,
                   kConstraintDropped, kDatabaseReleased, kLinkDropped, kStoreDropped };

// One row drives one run of the test: an object of kind held is taken, cause is done to it or its
// owner, and each call in the list for that kind must answer code.
struct GoneCase {
    char const* name;
    Held held;
    Cause cause;
    std::uint32_t code;  // what every call answers
};

// GoogleTest prints a parameter through this operator; without it a failing case would show as raw
// bytes.
std::ostream& operator<<(std::ostream& out, GoneCase const& c) { return out << c.name; }

// The code follows what went, which need not be the held object: a field answers kFieldGone when
// it was dropped itself, but kTableGone when its table was. A dropped compound index answers
// kNoConstraint like a constraint, while the index of a single field answers kIndexGone.
constexpr std::uint32_t kFieldGone = 0x8050B, kTableGone = 0x70503, kClosed = 0x59505, kNoConstraint = 0x2350C,
                        kIndexGone = 0x83500, kLinkGone = 0x81502, kStoreGone = 0x69503;

// The list is a static inside a function, so it is built on first use, whatever the order in which
// globals are set up. The names become part of the test names, so each must be unique and hold
// only characters that GoogleTest allows there.
std::vector<GoneCase> const& Cases() {
    static std::vector<GoneCase> const cases = {
        {"FieldOfDroppedField", Held::kField, Cause::kFieldDropped, kFieldGone},
        {"TextFieldOfDroppedField", Held::kTextField, Cause::kFieldDropped, kFieldGone},
        {"FieldOfDroppedTable", Held::kField, Cause::kTableDropped, kTableGone},
        {"FieldOfDroppedReleasedTable", Held::kField, Cause::kTableDroppedAndReleased, kTableGone},
        {"TextFieldOfDroppedTable", Held::kTextField, Cause::kTableDropped, kTableGone},
        {"FieldOfClosedDatabase", Held::kField, Cause::kDatabaseClosed, kClosed},
        {"FieldOfReleasedDatabase", Held::kField, Cause::kDatabaseReleased, kClosed},
        {"TextFieldOfClosedDatabase", Held::kTextField, Cause::kDatabaseClosed, kClosed},
        {"FieldIndexOfDroppedField", Held::kFieldIndex, Cause::kFieldDropped, kIndexGone},
        {"FieldIndexOfDroppedTable", Held::kFieldIndex, Cause::kTableDroppedAndReleased, kIndexGone},
        {"FieldIndexOfClosedDatabase", Held::kFieldIndex, Cause::kDatabaseClosed, kClosed},
        {"CompoundIndexDropped", Held::kCompoundIndex, Cause::kCompoundDropped, kNoConstraint},
        // A table's compound indexes are dropped with it.
        {"CompoundIndexOfDroppedTable", Held::kCompoundIndex, Cause::kTableDropped, kNoConstraint},
        {"CompoundIndexOfDroppedReleasedTable", Held::kCompoundIndex, Cause::kTableDroppedAndReleased, kNoConstraint},
        {"CompoundIndexOfClosedDatabase", Held::kCompoundIndex, Cause::kDatabaseClosed, kClosed},
        {"CompoundIndexOfReleasedDatabase", Held::kCompoundIndex, Cause::kDatabaseReleased, kClosed},
        {"ConstraintDropped", Held::kConstraint, Cause::kConstraintDropped, kNoConstraint},
        {"ConstraintOfDroppedField", Held::kConstraint, Cause::kFieldDropped, kNoConstraint},
        {"ConstraintOfDroppedTable", Held::kConstraint, Cause::kTableDroppedAndReleased, kTableGone},
        {"ConstraintOfClosedDatabase", Held::kConstraint, Cause::kDatabaseClosed, kClosed},
        {"TableDropped", Held::kTable, Cause::kTableDropped, kTableGone},
        {"TableOfClosedDatabase", Held::kTable, Cause::kDatabaseClosed, kClosed},
        {"TableOfReleasedDatabase", Held::kTable, Cause::kDatabaseReleased, kClosed},
        {"LinkDropped", Held::kLink, Cause::kLinkDropped, kLinkGone},
        {"LinkOfDroppedTable", Held::kLink, Cause::kTableDroppedAndReleased, kLinkGone},
        {"LinkOfClosedDatabase", Held::kLink, Cause::kDatabaseClosed, kClosed},
        {"LinkOfReleasedDatabase", Held::kLink, Cause::kDatabaseReleased, kClosed},
        // The link of a pointer field of T: the field and the link at once.
        {"PointerLinkOfDroppedField", Held::kPointerLink, Cause::kFieldDropped, kFieldGone},
        {"PointerLinkOfDroppedTable", Held::kPointerLink, Cause::kTableDroppedAndReleased, kTableGone},
        {"PointerLinkOfClosedDatabase", Held::kPointerLink, Cause::kDatabaseClosed, kClosed},
        {"TableStoreDropped", Held::kTableStore, Cause::kStoreDropped, kStoreGone},
        {"TableStoreOfDroppedTable", Held::kTableStore, Cause::kTableDropped, kStoreGone},
        {"TableStoreOfDroppedReleasedTable", Held::kTableStore, Cause::kTableDroppedAndReleased, kStoreGone},
        {"TableStoreOfClosedDatabase", Held::kTableStore, Cause::kDatabaseClosed, kClosed},
        {"TableStoreOfReleasedDatabase", Held::kTableStore, Cause::kDatabaseReleased, kClosed},
        {"DatabaseStoreDropped", Held::kDatabaseStore, Cause::kStoreDropped, kStoreGone},
        {"DatabaseStoreOfClosedDatabase", Held::kDatabaseStore, Cause::kDatabaseClosed, kClosed},
        {"DatabaseStoreOfReleasedDatabase", Held::kDatabaseStore, Cause::kDatabaseReleased, kClosed},
        // A walk over a store the host let go of before.
        {"WalkOfADroppedStore", Held::kStoreWalk, Cause::kStoreDropped, kStoreGone},
        {"WalkOfAStoreOfADroppedTable", Held::kStoreWalk, Cause::kTableDroppedAndReleased, kStoreGone},
        {"WalkOfAStoreOfAClosedDatabase", Held::kStoreWalk, Cause::kDatabaseClosed, kClosed},
        {"WalkOfAStoreOfAReleasedDatabase", Held::kStoreWalk, Cause::kDatabaseReleased, kClosed},
    };
    return cases;
}

using Call = std::pair<char const*, std::function<void()>>;

// MakeTables sets up the data, and each of the ...Calls methods turns one held object into a list
// of named closures that the test runs one by one. A call added to a list is thereby checked for
// every case that uses that list, so it must answer the case's code under each cause, not just
// one.
class GoneObjects : public LinkTest, public ::testing::WithParamInterface<GoneCase> {
protected:
    static smart_ptr<I_Value const> Long(long long v) {
        smart_ptr<I_Value> x = internal::CreateValue(kTypeLong);
        x->put_Long(v);
        return x;
    }
    // The result is a plain pointer, so the caller must keep the table alive while using it.
    static I_Constrainable* Constraints(I_TableEx* t) {
        return static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID));
    }

    // T(n indexed, u unique, s, txt) with records, and K (kept whole).
    void MakeTables() {
        // The values are picked for the searches: n is i % 3, so records 1 to 6 hold 1, 2, 0, 1,
        // 2, 0 with repeats, while u holds 1 to 6 without any, as its unique flag demands.
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "n", kTypeLong, kFieldNullable | kFieldIndexed);
        AddField(t.get(), "u", kTypeLong, kFieldNullable | kFieldUnique);
        AddField(t.get(), "s", kTypeVarChar, kFieldNullable);
        AddField(t.get(), "txt", kTypeText, kFieldNullable);
        for (int i = 1; i <= 6; ++i)
            Add(t.get(), {{"n", std::to_string(i % 3)}, {"u", std::to_string(i)}, {"s", "s" + std::to_string(i)},
                          {"txt", "text " + std::to_string(i)}});
        // The array only lists the fields and doesn't own them (kNotOwnItems); they belong to the
        // table and must survive the array.
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> over = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        over->AddItem(t->get_Field(String("n")));
        over->AddItem(t->get_Field(String("s")));
        t->CreateCompoundIndex(String("ns"), over, false);
        smart_ptr<I_TableEx> k = db->CreateTable(String("K"));
        AddField(k.get(), "id", kTypeLong, kFieldNullable | kFieldIndexed);
        for (int i = 1; i <= 4; ++i) Add(k.get(), {{"id", std::to_string(i * 10)}});
        // T is the left table and K the right one, so in a pair of record numbers for this link
        // T's comes first.
        smart_ptr<PropertyContainer> c =
            Props({{"LeftTable", t.get()}, {"RightTable", k.get()}}, {{"StorageType", 1}, {"OnDeletion", 1}});
        smart_ptr<I_Link> link =
            db->CreateLink(String("tk"), kLink_Binary, smart_ptr<I_PropertyContainer const>(c.get()), false, true);
        // Record 2 of T is linked to record 3 of K. LinkCalls asks about and unlinks this same
        // pair, so keep the two in step.
        RecID pair[2] = {2, 3};
        link->LinkRecords(pair);
        smart_ptr<PropertyContainer> target = Props({{"Target", k.get()}}, {{"OnDeletion", 1}});
        // The pointer field is added when T already has its six records, and it is nullable, so
        // they can stay without a target. It gives the kPointerLink cases their link to K.
        AddField(t.get(), "p", kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                 smart_ptr<I_PropertyContainer>(target.get()));
        // One store belongs to the table and one to the database. Each gets the single pair "1.a",
        // which StoreCalls reads, replaces and deletes, and which lets a walk over the table's
        // store stand on a pair.
        for (I_KeyValue* store : {t->CreateKeyValue(String("tkv"), 0).get(), db->CreateKeyValue(String("dkv"), 0).get()})
            Store(store)->Insert(String("1.a"), Long(1));
    }

    // Gives a plain pointer to the wider interface of the same store; the caller has to keep its
    // own smart_ptr to the store.
    static I_KeyValueEx* Store(I_KeyValue* store) {
        return static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID));
    }

    // Each closure copies the smart_ptr, so the list keeps the iterator alive. The store isn't
    // captured: the walk cases are about an iterator whose store the test has let go of.
    static std::vector<Call> WalkCalls(smart_ptr<I_KeyValueIterator> walk) {
        return {
            {"First", [=] { walk->First(); }},
            {"Next", [=] { walk->Next(); }},
            {"Prev", [=] { walk->Prev(); }},
            {"GetCurrentValue", [=] {
                 Value_Variant* value = nullptr;
                 walk->GetCurrentValue(value);
             }},
        };
    }

    std::vector<Call> StoreCalls(smart_ptr<I_KeyValue> store) {
        // The closures use kv and so capture this plain pointer, not the smart_ptr parameter. The
        // test's own store variable must therefore live as long as the list is run. This line
        // itself runs after the store went, so QueryInterface must still answer on a gone store.
        I_KeyValueEx* kv = Store(store.get());
        return {
            {"Get", [=] { kv->Get(String("1.a")); }},
            {"Insert", [=] { kv->Insert(String("2.a"), Long(2)); }},
            {"Upsert", [=] { kv->Upsert(String("1.a"), Long(3)); }},
            {"Delete", [=] { kv->Delete(String("1.a")); }},
            {"DeleteAll", [=] { kv->DeleteAll(); }},
            {"get_PairCount", [=] { kv->get_PairCount(); }},
            {"MakeNewIterator", [=] { kv->MakeNewIterator(); }},
            {"Diagnose", [=] { kv->Diagnose(smart_ptr<I_OStream>(), kVerbose_None); }},
        };
    }

    // Tables a and b may already be freed when these run, as in LinkOfDroppedTable. They are
    // passed on as bare addresses, so the link has to answer its error before it follows either of
    // them.
    std::vector<Call> LinkCalls(smart_ptr<I_Link> l, I_TableEx* a, I_TableEx* b) {
        return {
            {"LinkRecords", [=] { RecID pair[2] = {1, 1}; l->LinkRecords(pair); }},
            {"UnlinkRecords", [=] { RecID pair[2] = {2, 3}; l->UnlinkRecords(pair); }},
            {"get_IsLinked", [=] { RecID pair[2] = {2, 3}; l->get_IsLinked(pair); }},
            {"get_Count", [=] { l->get_Count(); }},
            {"FindLinked", [=] { l->FindLinked(2, a, b, kFromParentToChild); }},
            {"CountLinked", [=] { l->CountLinked(2, a, b, kFromParentToChild); }},
            {"FindAllLinked", [=] { l->FindAllLinked(a, b, kFromParentToChild); }},
            {"IsDeletionAllowedFor", [=] { l->IsDeletionAllowedFor(a, 2, kFromParentToChild); }},
            {"put_LinkName", [=] { l->put_LinkName(String("renamed")); }},
            {"put_OnDelete", [=] { l->put_OnDelete(kOnDelete_Cascade); }},
            {"Diagnose", [=] { l->Diagnose(nullptr, kVerbose_None); }},
        };
    }

    // The constraint of the unique field u.
    static smart_ptr<I_Constraint> UniqueOfU(I_TableEx* t) {
        // Constraints count from 1. The first one that depends on u is returned, or null if there
        // is none, which the test stops on before it uses the result.
        I_Constrainable* c = Constraints(t);
        for (std::uint16_t i = 1; i <= c->get_ConstraintCount(); ++i)
            if (smart_ptr<I_Constraint> one = c->get_Constraint(i); one->get_DependOn(t->get_Field(String("u"))))
                return one;
        return nullptr;
    }

    // The range and the values fit n, which holds 0 to 2, yet the same list also runs on the text
    // field txt: a gone field must answer before it looks at the value's type. Both reading and
    // changing calls are listed, and even get_Value, which needs no record, must be refused.
    std::vector<Call> FieldCalls(smart_ptr<I_FieldEx> f) {
        smart_ptr<Range const> range(new Range(true, Long(0), Long(2), true));
        return {
            {"ReadValue", [=] { f->ReadValue(1); }},
            {"ReadValue into", [=] { f->ReadValue(1, f->get_Value()->Clone(false).get()); }},
            {"WriteValue", [=] { f->WriteValue(1); }},
            {"FindValue", [=] { f->FindValue(Long(1), nullptr); }},
            {"FindRange", [=] { f->FindRange(range, nullptr); }},
            {"FindRangeAsArraySet", [=] { f->FindRangeAsArraySet(range, nullptr, 0); }},
            {"ValueExists", [=] { f->ValueExists(Long(1), nullptr, nullptr); }},
            {"FindNulls", [=] { f->FindNulls(nullptr); }},
            {"FindNotNulls", [=] { f->FindNotNulls(nullptr); }},
            {"FindDistinct", [=] { f->FindDistinct(nullptr); }},
            {"put_Nullable", [=] { f->put_Nullable(false); }},
            {"put_Indexed", [=] { f->put_Indexed(!f->get_Indexed()); }},
            {"put_Unique", [=] { f->put_Unique(true); }},
            {"put_Name", [=] { f->put_Name(String("renamed")); }},
            {"put_MaxLength", [=] { f->put_MaxLength(40); }},
            {"SetBlank", [=] { f->SetBlank(kValueAccessNew); }},
            {"get_Value for change", [=] { f->get_Value(kValueAccessUpdate); }},
            {"get_Value", [=] { f->get_Value(); }},
            {"get_IsNull", [=] { f->get_IsNull(); }},
            {"put_IsNull", [=] { f->put_IsNull(true); }},
            {"Reindex", [=] { f->Reindex(); }},
            {"Compact", [=] { f->Compact(); }},
            {"Diagnose", [=] { f->Diagnose(nullptr, kVerbose_None); }},
            {"OnDeleteRecord", [=] { f->OnDeleteRecord(1); }},
            {"LoadOldValue", [=] { f->LoadOldValue(1); }},
        };
    }

    // Serves the index of a single field and the compound index alike. The range is given no
    // bounds, so it suits either kind of key, and the pairs use the index's own base value for the
    // same reason.
    std::vector<Call> IndexCalls(smart_ptr<I_Index> index) {
        smart_ptr<Range const> range(new Range(false, nullptr, nullptr, false));
        return {
            {"get_RecordCount", [=] { index->get_RecordCount(); }},
            {"get_DistinctValuesCount", [=] { index->get_DistinctValuesCount(); }},
            {"FindAsBitSet", [=] { index->FindAsBitSet(*range, 10); }},
            {"FindAsArraySet", [=] { index->FindAsArraySet(*range, 0); }},
            {"FindFirstN", [=] { index->FindFirstN(3, false); }},
            {"AddPair", [=] { index->AddPair(index->get_BaseValue(), 1); }},
            {"DeletePair", [=] { index->DeletePair(index->get_BaseValue(), 1); }},
            {"Diagnose", [=] { index->Diagnose(nullptr, 0); }},
            {"Open", [=] { index->Open(); }},
        };
    }

    // put_Enabled is given the opposite of the present state, so the call asks for a real change
    // whichever state the constraint was in.
    std::vector<Call> ConstraintCalls(smart_ptr<I_Constraint> c) {
        return {
            {"Check_OnAddRecord", [=] { c->Check_OnAddRecord(); }},
            {"Check_OnUpdateRecord", [=] { c->Check_OnUpdateRecord(1); }},
            {"Check_OnUpsertRecord", [=] { c->Check_OnUpsertRecord(); }},
            {"put_Enabled", [=] { c->put_Enabled(!c->get_Enabled()); }},
            {"put_Name", [=] { c->put_Name(String("other")); }},
            {"OnAddToOwner", [=] { c->OnAddToOwner(); }},
        };
    }

    // The closures copy the smart_ptr, so the list itself holds the table. get_Size is called on
    // the concrete orx::Table, and the cast to a reference would throw std::bad_cast for another
    // class. Constraints() follows the interface pointer at once, so a gone table must still hand
    // out I_Constrainable.
    std::vector<Call> TableCalls(smart_ptr<I_TableEx> t) {
        return {
            {"AddRecord", [=] { t->AddRecord(); }},
            {"UpdateRecord", [=] { t->UpdateRecord(1); }},
            {"DeleteRecord", [=] { t->DeleteRecord(1); }},
            {"get_RecordCount", [=] { t->get_RecordCount(); }},
            {"get_PhysicalRecordCount", [=] { t->get_PhysicalRecordCount(); }},
            {"get_RecordExists", [=] { t->get_RecordExists(1); }},
            {"put_RecID", [=] { t->put_RecID(1); }},
            {"FirstRecord", [=] { t->FirstRecord(); }},
            {"NextRecord", [=] { t->NextRecord(); }},
            {"SetBlank", [=] { t->SetBlank(kValueAccessNew); }},
            {"SelectAllRecords", [=] { t->SelectAllRecords(); }},
            {"CreateField", [=] { t->CreateField(String("z"), kTypeLong, 0, nullptr); }},
            {"DropField", [=] { t->DropField(t->get_Field(String("s"))); }},
            {"DeleteAllRecords", [=] { t->DeleteAllRecords(nullptr); }},
            {"UpdateAllRecords", [=] { t->UpdateAllRecords(nullptr); }},
            {"Truncate", [=] { t->Truncate(); }},
            {"LockRecord", [=] { t->LockRecord(1, 1, 1); }},
            {"CreateKeyValue", [=] { t->CreateKeyValue(String("kv"), 0); }},
            {"put_Name", [=] { t->put_Name(String("T2")); }},
            // The definition: fields, links, constraints, indexes, stores.
            {"get_Field", [=] { t->get_Field(String("s")); }},
            {"get_FieldEx", [=] { t->get_FieldEx(1); }},
            {"get_FieldCount", [=] { t->get_FieldCount(); }},
            {"GetFieldByIDEx", [=] { t->GetFieldByIDEx(1); }},
            {"get_IndexCount", [=] { t->get_IndexCount(); }},
            {"get_IndexSize", [=] { t->get_IndexSize(); }},
            {"get_Size", [=] { dynamic_cast<orx::Table&>(*t).get_Size(); }},
            {"get_LinkCount", [=] { t->get_LinkCount(); }},
            {"get_Link", [=] { t->get_Link(String("tk")); }},
            {"get_ConstraintCount", [=] { Constraints(t.get())->get_ConstraintCount(); }},
            {"get_CompoundIndexCount", [=] { t->get_CompoundIndexCount(); }},
            {"get_CompoundIndex", [=] { t->get_CompoundIndex(1); }},
            {"get_KeyValueCount", [=] { t->get_KeyValueCount(); }},
            {"get_KeyValue", [=] { t->get_KeyValue(String("tkv")); }},
            {"CreateCompoundIndex", [=] {
                 smart_ptr<ArrayOfPtrs<I_FieldEx*>> over = new ArrayOfPtrs<I_FieldEx*>(1, kNotOwnItems);
                 // On a gone table this lookup already throws, since get_Field is refused as well,
                 // and the error reaches the test from here.
                 over->AddItem(t->get_Field(String("n")));
                 t->CreateCompoundIndex(String("other"), over, false);
             }},
        };
    }
};

// The steps must stay in this order: take the object while all is whole, do the cause, let go of
// what the case shouldn't hold, run the calls, then open the database afresh and look at what is
// left.
TEST_P(GoneObjects, EveryCallAnswersWhatWentAndTheDatabaseStaysWhole) {
    GoneCase const& c = GetParam();
    MakeTables();
    smart_ptr<I_TableEx> t = Table("T");
    // Field n serves all the other kinds because it is indexed, which the kFieldIndex cases need.
    char const* fieldName = c.held == Held::kTextField ? "txt" : "n";
    // Taken in every case, whatever is held, since the kFieldDropped cause drops the field in this
    // variable unless a constraint is the held object.
    smart_ptr<I_FieldEx> field(t->get_Field(String(fieldName)));
    smart_ptr<I_Index> index;
    smart_ptr<I_Constraint> constraint;
    smart_ptr<I_Link> link;
    smart_ptr<I_KeyValue> store;
    smart_ptr<I_KeyValueIterator> walk;
    // Plain pointers, as a host gets them from a link: only compared, never
    // followed, once the tables went.
    I_TableEx* left = nullptr;
    I_TableEx* right = nullptr;
    switch (c.held) {
        case Held::kLink:
            // The two tables are noted now because LinkCalls needs them as arguments later, when
            // the link itself no longer has to answer.
            link = db->get_Link(String("tk"));
            left = link->get_Table(1);
            right = link->get_Table(2);
            break;
        case Held::kPointerLink:
            // The field variable is changed to p here, so that kFieldDropped drops the pointer
            // field and not n. The link is another interface of that same field, not an object
            // from the database's list, which is why the case then expects kFieldGone and not
            // kLinkGone.
            field = t->get_Field(String("p"));
            link = smart_ptr<I_Link>(static_cast<I_Link*>(field->QueryInterface(I_Link::kIID)));
            left = link->get_Table(1);
            right = link->get_Table(2);
            break;
        // The index is reached through the field's storage, as a field index isn't among the
        // table's compound indexes.
        case Held::kFieldIndex: index = field->get_Storage()->get_IndexFile(true); break;
        case Held::kCompoundIndex: index = smart_ptr<I_Index>(t->get_CompoundIndex(1)); break;
        case Held::kConstraint: constraint = UniqueOfU(t.get()); break;
        case Held::kTableStore: store = smart_ptr<I_KeyValue>(t->get_KeyValue(String("tkv"))); break;
        case Held::kStoreWalk:
            store = smart_ptr<I_KeyValue>(t->get_KeyValue(String("tkv")));
            walk = Store(store.get())->MakeNewIterator();
            // Puts the walk on the pair "1.a" before the cause, so that GetCurrentValue is later
            // refused because the store went and not because the walk had no position.
            ASSERT_TRUE(walk->First());
            break;
        case Held::kDatabaseStore: store = db->get_KeyValue(String("dkv")); break;
        default: break;
    }
    // Each of these reads as "if this kind is held, its pointer is set". A null pointer would
    // otherwise be followed in the calls below, and the test would crash instead of failing.
    ASSERT_TRUE(c.held != Held::kFieldIndex || index);
    ASSERT_TRUE(c.held != Held::kCompoundIndex || index);
    ASSERT_TRUE(c.held != Held::kConstraint || constraint);
    ASSERT_TRUE((c.held != Held::kLink && c.held != Held::kPointerLink) || link);
    ASSERT_TRUE((c.held != Held::kTableStore && c.held != Held::kDatabaseStore) || store);

    switch (c.cause) {
        case Cause::kFieldDropped:
            // The constraint under test is the unique one of u, so that field has to go for it to
            // be dropped; the other kinds drop the field they hold or came from.
            t->DropField(c.held == Held::kConstraint ? t->get_Field(String("u")) : field.get());
            break;
        case Cause::kTableDropped: db->DropTable(t); break;
        // The table variable keeps its reference here, which is the difference from the next
        // cause: the held object meets a table that is dropped but still alive.
        case Cause::kTableDroppedAndReleased:
            db->DropTable(t);
            t = nullptr;
            break;
        case Cause::kDatabaseClosed: db->Close(); break;
        case Cause::kDatabaseReleased:
            // Closed first and then let go of, so the held object outlives the database object too
            // and must answer kClosed without it. The null is noticed further down, where a new
            // database object is made.
            db->Close();
            db = nullptr;
            break;
        // The one case with this cause holds a compound index, so index is set and belongs to t.
        case Cause::kCompoundDropped: t->DropCompoundIndex(index.get()); break;
        case Cause::kConstraintDropped: Constraints(t.get())->DropConstraint(constraint); break;
        case Cause::kLinkDropped: db->DropLink(link); break;
        case Cause::kStoreDropped:
            // Both kTableStore and kStoreWalk took their store from T, so it has to be dropped
            // through the table; only the dkv store belongs to the database.
            if (c.held != Held::kDatabaseStore)
                t->DropKeyValue(store.get());
            else
                db->DropKeyValue(store);
            break;
    }
    // From here the held object has to stand without the host's reference to its table. The
    // exceptions are a table that is itself the held object and the cause that means the table to
    // stay referenced. In FieldOfDroppedField, for example, t goes here and field stays.
    if (c.held != Held::kTable && c.cause != Cause::kTableDropped) t = nullptr;
    // Leaves the walk without the host's reference to its store, which has to happen before the
    // calls run to test what the walk cases are for.
    if (c.held == Held::kStoreWalk) store = nullptr;

    // The lists are built only now, after the cause, so whatever a builder does itself, such as
    // asking a store for its wider interface, is also done on a gone object.
    std::vector<Call> calls;
    switch (c.held) {
        case Held::kField:
        case Held::kTextField: calls = FieldCalls(field); break;
        case Held::kFieldIndex:
        case Held::kCompoundIndex: calls = IndexCalls(index); break;
        case Held::kConstraint: calls = ConstraintCalls(constraint); break;
        case Held::kTable: calls = TableCalls(t); break;
        case Held::kLink:
        case Held::kPointerLink: calls = LinkCalls(link, left, right); break;
        case Held::kTableStore:
        case Held::kDatabaseStore: calls = StoreCalls(store); break;
        case Held::kStoreWalk: calls = WalkCalls(walk); break;
    }
    // The calls run in turn on the same object, so a refused one must not change what the next
    // answers. EXPECT lets the rest run after a failure, and the name tells which call it was.
    for (auto const& [name, call] : calls) EXPECT_EQ(ErrorOf(call), c.code) << name;

    // The database opens again and K is as it was.
    if (!db) db = NewDatabase();
    // After a drop the database is still open and is closed here; after kDatabaseClosed or
    // kDatabaseReleased it isn't, and a second close is avoided.
    if (db->get_IsOpen()) db->Close();
    // A new object makes the checks below read what was stored, not what the old object still had
    // in memory.
    db = NewDatabase();
    db->Open();
    {
        // An empty report means that diagnose found nothing to tell, so neither the cause nor the
        // refused calls left damage behind.
        EXPECT_EQ(orx::test::DiagnoseReport(*db, kVerbose_Low), "");
    }
    ASSERT_TRUE(Table("K"));
    // Each entry is record:value. K is the target of both the link and the pointer field of T, so
    // this shows that dropping T or either of them left K's four records alone.
    EXPECT_EQ(Column(Table("K").get(), "id"), "1:10 2:20 3:30 4:40");
    // T is gone after the two table drops only; every other cause, including the drop of one of
    // its fields, must leave it in the database.
    bool tableLeft = c.cause != Cause::kTableDropped && c.cause != Cause::kTableDroppedAndReleased;
    EXPECT_EQ(static_cast<bool>(Table("T")), tableLeft);
    // What the held objects let go of goes after the database (freed memory
    // would show here under the sanitizers).
    db->Close();
    // The held objects and the closures are locals destroyed at the return, so the database goes
    // first and their own clean-up runs without it.
    db = nullptr;
}

// A table with record locks, dropped and held past its database: its lock
// file goes with the drop, not when the host lets go of the table (when
// the volume it was on is gone; the sanitizers see that write).
TEST_F(GoneObjects, ALockedTableDroppedAndHeldPastItsDatabaseWritesNothingLater) {
    // The second pass empties the table between the lock and the drop, so the lock is followed by
    // a drop both with and without a Truncate.
    for (bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "emptied after the lock" : "locked");
        // The first pass ends with db set to null, so the second makes a database of its own under
        // the name "second".
        if (!db) {
            db = NewDatabase(emptied ? "second" : "db");
            db->Create();
        }
        smart_ptr<I_TableEx> t = db->CreateTable(String("L"));
        AddField(t.get(), "n", kTypeLong, kFieldNullable);
        for (int i = 1; i <= 3; ++i) Add(t.get(), {{"n", std::to_string(i)}});
        // The lock must come before the Truncate and the drop: it is what gives the table lock
        // data to clean up.
        t->LockRecord(2, 1, 5);
        if (emptied) t->Truncate();
        db->DropTable(t);
        // The table is still held here, and asking for a lock on it must be refused with the code
        // of a dropped table, not start new lock data.
        EXPECT_EQ(ErrorOf([&] { t->LockRecord(1, 1, 5); }), kTableGone);
        db->Close();
        db = nullptr;
        // Released last on purpose: the table's clean-up runs when its database is closed and
        // gone. Letting go of t any earlier would take away what this test checks.
        t = nullptr;
    }
}

// The suite makes one test for each row, named after it, so a single case such as TableDropped can
// be picked with a GoogleTest filter.
INSTANTIATE_TEST_SUITE_P(Cases, GoneObjects, ::testing::ValuesIn(Cases()),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::test
