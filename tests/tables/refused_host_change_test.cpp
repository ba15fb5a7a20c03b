// A host's change of one record (UpdateRecord, the single-field update,
// DeleteRecord, AddRecord) refused after its rules or triggers wrote other
// records leaves every table as it was before the call: outside a
// transaction, and inside one, whose earlier writes COMMIT keeps and
// ROLLBACK undoes; after a reopen too.
#include <string>
#include <utility>
#include <vector>

#include "links/link_fixture.h"
#include "tables/recording_trigger.h"

namespace orx::test {
namespace {

enum Way { kUpdate, kOneField, kOneFieldUnchecked, kDelete, kAdd };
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
    {"DeleteCascadeTriggerNamesOldKey", kDelete, kOnDelete_Cascade, true, 0x81521},
    {"DeleteCascadeTriggerNamesNoKey", kDelete, kOnDelete_Cascade, false, 0x81521},
    {"DeleteSetNullTriggerNamesOldKey", kDelete, kOnDelete_SetNull, true, 0x81521},
    {"DeleteSetNullTriggerNamesNoKey", kDelete, kOnDelete_SetNull, false, 0x81521},
    {"AddTriggerRewritesAndNamesNoKey", kAdd, kOnUpdate_Cascade, false, 0x81521},
};

class RefusedHostChange : public LinkTest {
protected:
    void Build(HostCase const& c) {
        bool const deletion = c.way == kDelete;
        MakeTwoKeysThreePointers(deletion ? c.rule : static_cast<long long>(kOnDelete_Restrict),
                                 deletion ? static_cast<long long>(kOnUpdate_Restrict) : c.rule);
    }

    std::string Tables() const {
        return "K " + Column(Table("K").get(), "id") + " | P " + Column(Table("P").get(), "ptr") + " / " +
               Column(Table("P").get(), "note");
    }

    // The call, with its trigger registered for it alone.
    std::uint32_t Refused(HostCase const& c) {
        I_TableEx* k = Table("K").get();
        I_TableEx* p = Table("P").get();
        std::vector<std::string> log;
        std::uint16_t const event = c.way == kAdd                                          ? kTriggerInsert
                                    : c.way == kDelete && c.rule == kOnDelete_Cascade ? kTriggerDelete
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
                case kDelete:
                    k->DeleteRecord(1);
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

}  // namespace
}  // namespace orx::test
