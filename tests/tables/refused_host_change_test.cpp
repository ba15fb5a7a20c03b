// A host's change of one record (UpdateRecord, the single-field update,
// DeleteRecord, AddRecord) or of a set (UpdateAllRecords, DeleteAllRecords) refused after its rules or triggers wrote other
// records leaves every table as it was before the call: outside a
// transaction, and inside one, whose earlier writes COMMIT keeps and
// ROLLBACK undoes; after a reopen too. Seeded random host changes under
// random rules and triggers keep the link whole and leave nothing behind
// a refusal.
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "links/link_fixture.h"
#include "support/differential_seeds.h"
#include "tables/recording_trigger.h"

namespace orx::test {
namespace {

enum Way { kUpdate, kOneField, kOneFieldUnchecked, kUpdateSet, kDelete, kDeleteSet, kAdd };
enum Ending { kNoTransaction, kCommit, kRollback };

struct HostCase {
    char const* name;
    Way way;
    long long rule;  // K -> P: the deletion rule for kDelete, the update rule otherwise
    // What P's row trigger (K's insert trigger for kAdd) does, once: adds a
    // row naming the key the call takes away (the link refuses it), or
    // rewrites a row of P and then adds one naming no key.
    bool namesOldKey;
    std::uint32_t error;
};

HostCase const kCases[] = {
    {"UpdateCascadeTriggerNamesOldKey", kUpdate, kOnUpdate_Cascade, true, 0x81521},
    {"UpdateCascadeTriggerNamesNoKey", kUpdate, kOnUpdate_Cascade, false, 0x81521},
    {"UpdateSetNullTriggerNamesOldKey", kUpdate, kOnUpdate_SetNull, true, 0x81521},
    {"UpdateSetNullTriggerNamesNoKey", kUpdate, kOnUpdate_SetNull, false, 0x81521},
    {"OneFieldCascadeTriggerNamesOldKey", kOneField, kOnUpdate_Cascade, true, 0x81521},
    {"OneFieldCascadeTriggerNamesNoKey", kOneField, kOnUpdate_Cascade, false, 0x81521},
    {"OneFieldUncheckedCascadeTriggerNamesOldKey", kOneFieldUnchecked, kOnUpdate_Cascade, true, 0x81521},
    {"OneFieldUncheckedCascadeTriggerNamesNoKey", kOneFieldUnchecked, kOnUpdate_Cascade, false, 0x81521},
    {"UpdateSetCascadeTriggerNamesOldKey", kUpdateSet, kOnUpdate_Cascade, true, 0x81521},
    {"UpdateSetSetNullTriggerNamesNoKey", kUpdateSet, kOnUpdate_SetNull, false, 0x81521},
    {"DeleteCascadeTriggerNamesOldKey", kDelete, kOnDelete_Cascade, true, 0x81521},
    {"DeleteCascadeTriggerNamesNoKey", kDelete, kOnDelete_Cascade, false, 0x81521},
    {"DeleteSetNullTriggerNamesOldKey", kDelete, kOnDelete_SetNull, true, 0x81521},
    {"DeleteSetNullTriggerNamesNoKey", kDelete, kOnDelete_SetNull, false, 0x81521},
    {"DeleteSetCascadeTriggerNamesOldKey", kDeleteSet, kOnDelete_Cascade, true, 0x81521},
    {"DeleteSetSetNullTriggerNamesNoKey", kDeleteSet, kOnDelete_SetNull, false, 0x81521},
    {"AddTriggerRewritesAndNamesNoKey", kAdd, kOnUpdate_Cascade, false, 0x81521},
};

class RefusedHostChange : public LinkTest {
protected:
    void Build(HostCase const& c) {
        bool const deletion = c.way == kDelete || c.way == kDeleteSet;
        MakeTwoKeysThreePointers(deletion ? c.rule : static_cast<long long>(kOnDelete_Restrict),
                                 deletion ? static_cast<long long>(kOnUpdate_Restrict) : c.rule);
    }

    std::string Tables() const {
        return "K " + Column(Table("K").get(), "id") + " | P " + Column(Table("P").get(), "ptr") + " / " +
               Column(Table("P").get(), "note");
    }

    // The pointers of P that name no key of K (none while the link is whole).
    static std::string PointersNamingNoKey(I_TableEx* k, I_TableEx* p) {
        std::set<std::string> keys;
        for (bool on = k->FirstRecord(); on; on = k->NextRecord()) keys.insert(Get(k, "id"));
        std::string out;
        for (bool on = p->FirstRecord(); on; on = p->NextRecord()) {
            std::string const ptr = Get(p, "ptr");
            if (ptr != "<null>" && !keys.count(ptr)) out += " " + std::to_string(p->get_RecID()) + ":" + ptr;
        }
        return out;
    }

    // A set of K's first record, as a host's change of a set takes it.
    smart_ptr<Set> KeyOne() const {
        smart_ptr<BitSet> one(new BitSet(Table("K")->get_PhysicalRecordCount()));
        one->Include(1);
        return smart_ptr<Set>(one.get());
    }

    // The call, with its trigger registered for it alone.
    std::uint32_t Refused(HostCase const& c) {
        I_TableEx* k = Table("K").get();
        I_TableEx* p = Table("P").get();
        std::vector<std::string> log;
        std::uint16_t const event = c.way == kAdd                                          ? kTriggerInsert
                                    : (c.way == kDelete || c.way == kDeleteSet) && c.rule == kOnDelete_Cascade
                                        ? kTriggerDelete
                                                                                          : kTriggerUpdate;
        I_TableEx* fired = c.way == kAdd ? k : p;
        smart_ptr<RecordingTrigger> trigger(new RecordingTrigger(event, kTriggerAfter, true, log));
        bool done = false;
        trigger->action = [&](RecID) {
            if (std::exchange(done, true)) return;
            if (c.namesOldKey) {
                Add(p, {{"ptr", "1"}, {"note", "late"}});
            } else {
                Update(p, 3, {{"note", "rewritten"}});
                Add(p, {{"ptr", "99"}, {"note", "none"}});
            }
        };
        fired->RegisterTrigger(trigger.get());
        std::uint32_t const error = ErrorOf([&] {
            switch (c.way) {
                case kUpdate:
                    Update(k, 1, {{"id", "10"}});
                    break;
                case kOneField:
                case kOneFieldUnchecked:
                    k->put_RecID(1);
                    Put(k, "id", "10");
                    k->UpdateRecord_SingleField_WithOut_OnEachStatement_Triggers_ex(k->get_Field(String("id")),
                                                                                      c.way == kOneFieldUnchecked,
                                                                                      false, false);
                    break;
                case kUpdateSet:
                    k->put_RecID(1);
                    Put(k, "id", "10");
                    k->UpdateAllRecords(KeyOne());
                    break;
                case kDelete:
                    k->DeleteRecord(1);
                    break;
                case kDeleteSet:
                    k->DeleteAllRecords(KeyOne());
                    break;
                case kAdd:
                    Add(k, {{"id", "7"}});
                    break;
            }
        });
        fired->UnRegisterTrigger(trigger.get());
        EXPECT_FALSE(log.empty()) << "the trigger never fired";
        return error;
    }
};

TEST_F(RefusedHostChange, LeavesEveryTableAsItWasInAndOutOfATransaction) {
    for (HostCase const& c : kCases)
        for (Ending const ending : {kNoTransaction, kCommit, kRollback}) {
            SCOPED_TRACE(std::string(c.name) + (ending == kNoTransaction ? "" : ending == kCommit ? ", COMMIT" : ", ROLLBACK"));
            Build(c);
            if (HasFatalFailure()) return;
            std::string const initial = Tables();
            if (ending != kNoTransaction) {
                Imp(db).StartTransaction();
                // Earlier writes of the transaction, which its end decides.
                Add(Table("K").get(), {{"id", "5"}});
                Update(Table("P").get(), 2, {{"note", "earlier"}});
            }
            std::string const before = Tables();
            EXPECT_EQ(Refused(c), c.error);
            EXPECT_EQ(Tables(), before) << "after the refused call";
            EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
            std::string after = before;
            if (ending == kCommit) Imp(db).Commit();
            if (ending == kRollback) {
                Imp(db).Cancel();
                after = initial;
            }
            EXPECT_EQ(Tables(), after) << "at the transaction's end";
            Reopen();
            EXPECT_EQ(Tables(), after) << "after a reopen";
            EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
        }
}

// Each seed: K's rules drawn, a host trigger on P (after an update or a
// deletion) or on K (after an insert) whose body at times adds a row of P
// naming a drawn key (one the change takes away, one that stays, none) or
// rewrites a note first; then host updates of keys and pointers,
// deletions and adds, of one record or a set, some inside transactions
// committed or rolled back.
// A refused call leaves every table as it was before it, a taken one
// leaves no pointer naming no key; ROLLBACK puts back the tables as at
// BEGIN; a reopen keeps them, the database sound.
TEST_F(RefusedHostChange, RandomHostChangesLeaveTheLinkWholeAndNothingOfARefusal) {
    int const seeds = DifferentialSeeds(40);
    unsigned const first = DifferentialFirstSeed();
    int refused = 0, taken = 0;
    for (int i = 0; i < seeds && !HasFailure(); ++i) {
        unsigned const seed = first + static_cast<unsigned>(i);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        long long const deletion[] = {kOnDelete_SetNull, kOnDelete_Cascade, kOnDelete_Restrict};
        long long const update[] = {kOnUpdate_SetNull, kOnUpdate_Cascade, kOnUpdate_Restrict};
        MakeTwoKeysThreePointers(deletion[pick(3)], update[pick(3)]);
        if (HasFatalFailure()) return;
        Add(Table("K").get(), {{"id", "3"}});
        Add(Table("P").get(), {{"ptr", "3"}, {"note", "d"}});
        Add(Table("P").get(), {{"ptr", "<null>"}, {"note", "e"}});
        std::vector<std::string> log;
        int const on = pick(3);
        std::uint16_t const event = on == 0 ? kTriggerUpdate : on == 1 ? kTriggerDelete : kTriggerInsert;
        smart_ptr<RecordingTrigger> trigger(new RecordingTrigger(event, kTriggerAfter, true, log));
        bool inBody = false;
        trigger->action = [&](RecID) {
            if (inBody || pick(3) != 0) return;
            inBody = true;
            struct StOut {
                bool& in;
                ~StOut() { in = false; }
            } out{inBody};
            I_TableEx* p = Table("P").get();
            if (pick(2) == 0 && p->get_RecordCount() > 0 && event != kTriggerUpdate) {
                RecID const r = p->FirstRecord() ? p->get_RecID() : 0;
                if (r) Update(p, r, {{"note", "body"}});
            }
            Add(p, {{"ptr", std::to_string(1 + pick(12))}, {"note", "late"}});
        };
        (on == 2 ? Table("K") : Table("P"))->RegisterTrigger(trigger.get());
        std::string atBegin;
        bool inside = false;
        for (int step = 0; step < 12 && !HasFailure(); ++step) {
            I_TableEx* k = Table("K").get();
            I_TableEx* p = Table("P").get();
            if (!inside && pick(3) == 0) {
                atBegin = Tables();
                Imp(db).StartTransaction();
                inside = true;
            }
            std::string const before = Tables();
            auto recordOf = [&](I_TableEx* t) -> RecID {
                std::vector<RecID> ids;
                for (bool more = t->FirstRecord(); more; more = t->NextRecord()) ids.push_back(t->get_RecID());
                return ids.empty() ? 0 : ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))];
            };
            std::string const key = std::to_string(1 + pick(12));
            std::uint32_t const error = ErrorOf([&] {
                switch (pick(7)) {
                    case 0:
                    case 1:
                        if (RecID const r = recordOf(k)) Update(k, r, {{"id", key}});
                        break;
                    case 2:
                        if (RecID const r = recordOf(k)) k->DeleteRecord(r);
                        break;
                    case 3: Add(k, {{"id", key}}); break;
                    case 4:
                        if (RecID const r = recordOf(p)) Update(p, r, {{"ptr", pick(4) ? key : "<null>"}});
                        break;
                    case 5: Add(p, {{"ptr", key}, {"note", "host"}}); break;
                    default:
                        // A set of one or two records of K: deleted, or given
                        // one key (two of them refused by its uniqueness).
                        if (RecID const r = recordOf(k)) {
                            smart_ptr<BitSet> set(new BitSet(k->get_PhysicalRecordCount()));
                            set->Include(r);
                            if (RecID const other = pick(2) ? recordOf(k) : 0) set->Include(other);
                            if (pick(2)) {
                                k->DeleteAllRecords(smart_ptr<Set>(set.get()));
                            } else {
                                k->put_RecID(r);
                                Put(k, "id", key);
                                k->UpdateAllRecords(smart_ptr<Set>(set.get()));
                            }
                        }
                        break;
                }
            });
            ++(error ? refused : taken);
            if (error) {
                EXPECT_EQ(Tables(), before) << "refused 0x" << std::hex << error;
            }
            EXPECT_EQ(PointersNamingNoKey(k, p), "") << "after a call answering 0x" << std::hex << error;
            if (inside && pick(3) == 0) {
                if (pick(2)) {
                    Imp(db).Commit();
                } else {
                    Imp(db).Cancel();
                    EXPECT_EQ(Tables(), atBegin) << "after ROLLBACK";
                }
                inside = false;
            }
        }
        (on == 2 ? Table("K") : Table("P"))->UnRegisterTrigger(trigger.get());
        if (inside) Imp(db).Commit();
        std::string const last = Tables();
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
        Reopen();
        EXPECT_EQ(Tables(), last) << "after a reopen";
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
    }
    // The draws reach both outcomes.
    if (seeds >= 40) {
        EXPECT_GT(refused, 0);
        EXPECT_GT(taken, 0);
    }
}

}  // namespace
}  // namespace orx::test
