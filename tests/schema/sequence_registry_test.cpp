// Sequences in a database: creating them with every check, their item in
// the schema with the next value that survives reopening, drops, renames,
// auto-dropped sequences, and each client's values forgotten when it goes.
#include <gtest/gtest.h>

#include <thread>

#include "kernel/process/client_context.h"
#include "kernel/objects/schema_object_lists.h"
#include "schema/client_key_scope.h"
#include "schema/expect_error.h"
#include "schema/schema_doubles.h"
#include "schema/schema_fixture.h"

namespace orx::test {
namespace {

// Runs sequences through a real database, where names, IDs, stored values and dependencies meet.
// The helpers create a sequence, look one up by name and give its goods side for registering
// consumers. Most of the checks compare the state before and after Reopen, which closes and opens
// the same database, to tell what was stored from what lived only in memory. The last tests switch
// client keys, since the current value belongs to a client while the next value is shared.
class SequenceRegistry : public SchemaTest {
protected:
    // The argument order differs from CreateSequence, which takes autoDropped before temporary and
    // both before the bounds. Sequences made here are not cycled; a test that wants a cycle sets
    // it afterwards.
    smart_ptr<I_Sequence> New(char const* name, long long min = 1, long long max = 1000, long long increment = 1,
                              long long start = 1, bool temporary = false, bool autoDropped = false) {
        return Ex().CreateSequence(String(name), autoDropped, temporary, min, max, increment, false, start);
    }
    smart_ptr<I_Sequence> Named(char const* name) { return Ex().get_Sequence(String(name)); }
    // The pointer is only borrowed: the caller's smart_ptr has to keep the sequence alive while it
    // is used.
    static I_Goods* Goods(smart_ptr<I_Sequence> const& s) {
        return static_cast<I_Goods*>(s->QueryInterface(I_Goods::kIID));
    }
};

TEST_F(SequenceRegistry, CreateChecksTheNameThenTheBounds) {
    // Three settings are wrong at once: minimum 5 above maximum 1, start 9 outside them, and
    // increment 0. The increment is the one reported, so it is checked first.
    EXPECT_RAISES(New("s", 5, 1, 0, 9), 0x52507, "s", "0");
    // With a valid increment the crossed bounds are reported before the start of 3, which is also
    // below the minimum of 5.
    EXPECT_RAISES(New("s", 5, 1, 1, 3), 0x52505, "s");
    EXPECT_RAISES(New("s", 1, 10, 1, 11), 0x52506, "s", "11");
    EXPECT_RAISES(New("9s"), 0x52503, "9s");
    New("s");
    // Names are compared without regard to letter case, so "S" collides with "s".
    EXPECT_RAISES(New("S"), 0x52502, "S");
    // Each refusal after the ID step used one.
    smart_ptr<I_Sequence> unnamed = New("");
    // Six calls came before this one, five refused and one successful, and each used up an ID, so
    // this sequence gets 7.
    EXPECT_EQ(unnamed->get_ID(), 7);
    EXPECT_EQ(unnamed->get_Name(), String("Sequence_7"));
    EXPECT_EQ(Ex().get_SequenceCount(), 2u);
    // The numeric overload takes a position counted from 1, not an ID: this sequence has ID 7 but
    // stands at position 2, and position 3 is past the end.
    EXPECT_EQ(Ex().get_Sequence(2u), unnamed);
    EXPECT_EQ(Ex().GetSequenceByID(7), unnamed);
    EXPECT_EQ(Ex().get_Sequence(3u), nullptr);
}

TEST_F(SequenceRegistry, ThePersistentNextValueSurvivesReopening) {
    smart_ptr<I_Sequence> s = New("s", 1, 1000, 1, 10);
    std::uint64_t changes = Changes();
    EXPECT_EQ(s->get_NextValue(), 10);
    EXPECT_EQ(s->get_NextValue(), 11);
    EXPECT_EQ(s->get_NextValue(), 12);
    // Handing out values is not a change of the schema.
    EXPECT_EQ(Changes(), changes);
    // Drops the old object first, so that the values checked below come from the reopened
    // database.
    s = nullptr;
    Reopen();
    s = Named("s");
    ASSERT_NE(s, nullptr);
    // 10, 11 and 12 were handed out before closing, so the stored next value is 13, not the start
    // of 10.
    EXPECT_EQ(s->get_NextValue(), 13);
    EXPECT_EQ(s->get_StartValue(), 10);
    EXPECT_EQ(s->get_MaxValue(), 1000);
    EXPECT_EQ(s->get_ID(), 1);
    // The ID counter goes on from the stored sequences, so a new one does not reuse ID 1.
    EXPECT_EQ(New("t")->get_ID(), 2);
}

TEST_F(SequenceRegistry, SettingsAndNamesAreWrittenAtOnce) {
    smart_ptr<I_Sequence> s = New("s");
    s->put_BoundaryParams(100, 200, -5, 150);
    s->put_IsCycled(true);
    s->put_Name(String("renamed"));
    // The sequence now descends from 150 towards 100, so 120 lies on its path and is accepted.
    s->put_CurrentValue(120);
    EXPECT_EQ(Named("s"), nullptr);
    EXPECT_EQ(Named("RENAMED"), s);
    Reopen();
    s = Named("renamed");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_MinValue(), 100);
    EXPECT_EQ(s->get_IncrementValue(), -5);
    EXPECT_TRUE(s->get_IsCycled());
    // The value that was set is itself the next one handed out, not 120 - 5 = 115.
    EXPECT_EQ(s->get_NextValue(), 120);
}

TEST_F(SequenceRegistry, ARenameToAUsedNameIsRefused) {
    smart_ptr<I_Sequence> s = New("s");
    New("t");
    EXPECT_RAISES(s->put_Name(String("T")), 0x52502, "T");
    // Its own name in another case is no clash, but it is no change either: the stored spelling
    // stays "s".
    s->put_Name(String("S"));
    EXPECT_EQ(s->get_Name(), String("s"));
}

TEST_F(SequenceRegistry, ATemporarySequenceNeverReachesTheSchema) {
    smart_ptr<I_Sequence> kept = New("kept");
    kept = nullptr;
    Reopen(true);
    EXPECT_RAISES(New("p"), 0x51503);
    smart_ptr<I_Sequence> t = New("t", 1, 10, 1, 1, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_ID(), -1);
    EXPECT_EQ(Named("t"), t);
    EXPECT_EQ(t->get_NextValue(), 1);
    // Even a rename to the same name is refused, so the read-only check comes before the shortcut
    // for an unchanged name.
    EXPECT_RAISES(Named("kept")->put_Name(String("kept")), 0x51503);
    EXPECT_RAISES(Named("kept")->put_CurrentValue(5), 0x51503);
    EXPECT_RAISES(Ex().DropSequence(Named("kept")), 0x51503);
    Ex().DropSequence(t);
    db->put_IsReadOnly(false);
    // The database is writable by now, so it is the temporary flag alone that keeps t2 from being
    // there after reopening.
    New("t2", 1, 10, 1, 1, true);
    Reopen();
    EXPECT_EQ(Named("t2"), nullptr);
    EXPECT_NE(Named("kept"), nullptr);
}

TEST_F(SequenceRegistry, DroppedSequencesResetTheirUsersOrAreRefused) {
    smart_ptr<I_Sequence> s = New("s");
    smart_ptr<ConsumerDouble> check(new ConsumerDouble(kObjectKind_Check, "check 'c'"));
    check->AddGoods(Goods(s));
    // A check has no query or tree to reset, so it blocks the drop and is named in the error.
    EXPECT_RAISES(Ex().DropSequence(s), 0x52509, "s", "check 'c'");
    EXPECT_EQ(Named("s"), s);
    check->UnregisterFromAllGoods();
    check = nullptr;
    smart_ptr<ConsumerDouble> view(new ConsumerDouble(kObjectKind_View, "v"));
    view->AddGoods(Goods(s));
    Ex().DropSequence(s);
    EXPECT_EQ(view->mResets, 1);
    EXPECT_EQ(view->get_GoodsCount(), 0u);
    EXPECT_EQ(Named("s"), nullptr);
    Reopen();
    EXPECT_EQ(Named("s"), nullptr);
}

TEST_F(SequenceRegistry, AnAutoDroppedSequenceGoesWithItsOnlyUser) {
    smart_ptr<I_Sequence> s = New("auto", 1, 1000, 1, 1, false, true);
    smart_ptr<ConsumerDouble> field(new ConsumerDouble(kObjectKind_Field, "field 'T.id'"));
    smart_ptr<ConsumerDouble> other(new ConsumerDouble(kObjectKind_Field, "field 'T.x'"));
    field->AddGoods(Goods(s));
    other->AddGoods(Goods(s));
    // The sequence must outlive this notice because other still uses it. Once other has left, the
    // same notice from field drops it.
    field->NotifyAllGoods();
    EXPECT_EQ(Named("auto"), s);
    other->UnregisterFromAllGoods();
    other = nullptr;
    field->NotifyAllGoods();
    EXPECT_EQ(Named("auto"), nullptr);
    EXPECT_EQ(field->get_GoodsCount(), 0u);
    Reopen();
    EXPECT_EQ(Named("auto"), nullptr);
}

TEST_F(SequenceRegistry, ADepartingClientsValuesAreForgotten) {
    smart_ptr<I_Sequence> s = New("s");
    {
        ClientKeyScope a(11);
        s->get_NextValue();
        s->get_NextValue();
    }
    ClientKeyScope b(12);
    s->get_NextValue();
    {
        ClientKeyScope a(11);
        EXPECT_EQ(s->get_CurrentValue(), 2);
    }
    // Client 12 is current here, yet only the values of client 11 are forgotten: 11 falls back to
    // minus the increment, -1, and 12 keeps its 3.
    OnClientDestroy(11);
    ClientKeyScope a(11);
    EXPECT_EQ(s->get_CurrentValue(), -1);
    ClientKeyScope again(12);
    EXPECT_EQ(s->get_CurrentValue(), 3);
}

TEST_F(SequenceRegistry, SequenceThreadsEachReadTheirOwnCurrentValue) {
    smart_ptr<I_Sequence> s = New("s", 1, 1000000, 1, 1);
    constexpr int kCalls = 200;
    long long last[2] = {0, 0};
    long long current[2] = {0, 0};
    auto work = [&](int t) {
        {
            ClientKeyScope client(static_cast<std::uintptr_t>(50 + t));
            for (int i = 0; i < kCalls; ++i) last[t] = s->get_NextValue();
            current[t] = s->get_CurrentValue();
        }
        // The inner braces end the key scope before the context of this thread is freed.
        FreeCurrentClientContext();
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(current[0], last[0]);
    EXPECT_EQ(current[1], last[1]);
    EXPECT_NE(last[0], last[1]);
    // Two threads of 200 calls share one run of values, so the highest is 400 and the next one is
    // 401.
    EXPECT_EQ(std::max(last[0], last[1]), 2 * kCalls);
    EXPECT_EQ(s->get_CurrentValue_Simple(), 2 * kCalls + 1);
}

}  // namespace
}  // namespace orx::test
