// The eighteen sequence functions: their mappings, preparation errors, the
// values they leave across a close and reopen, and two threads that ask for
// next values at once.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "expressions/iso_database_test.h"
#include "expressions/constants/enode_date_time.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/environment.h"
#include "expressions/expression_fixture.h"
#include "expressions/functions/enode_func.h"
#include "expressions/functions/func_factory.h"
#include "schema/client_key_scope.h"
#include "zshared/values/date_time_encoded.h"

namespace orx {
namespace {

using test::ArgList;
using test::Node;
using test::TextOf;
using test::ThrownBy;

// The environment is built from the open database, so it is made after the base setup and released
// before the base teardown, the reverse order.
class SequenceFunctions : public test::IsoDatabaseTest {
protected:
    void SetUp() override {
        IsoDatabaseTest::SetUp();
        env = std::make_unique<Environment>(Ex());
    }
    void TearDown() override {
        env.reset();
        IsoDatabaseTest::TearDown();
    }
    // The start comes second here but goes last to CreateSequence. The bounds stop one short of
    // the limits of long long at both ends, which leaves negative numbers free to be set.
    smart_ptr<I_Sequence> MakeSequence(char const* name, long long start = 1, long long increment = 1,
                                       bool temporary = false) {
        return Ex()->CreateSequence(String(name), false, temporary, std::numeric_limits<long long>::min() + 1,
                                    std::numeric_limits<long long>::max() - 1, increment, false, start);
    }
    // A prepared call of the function over the sequence name (and a value).
    smart_ptr<ENode_Func> Call(char const* function, char const* sequence, smart_ptr<I_ENode> value = nullptr) {
        smart_ptr<ArgumentList> args = value ? ArgList(new ENode_Str(sequence), value.get()) : ArgList(new ENode_Str(sequence));
        smart_ptr<ENode_Func> f = make_func(function, args, Ex());
        f->Preprocess(env.get());
        return f;
    }
    // Functions prepared earlier belong to the old environment, so a test lets go of them before
    // it calls this and prepares new ones afterwards.
    void Reopen() {
        db->Close();
        db->Open();
        env = std::make_unique<Environment>(Ex());
    }

    std::unique_ptr<Environment> env;
};

// One prepared node draws a new number at each read. The whole run is 1, 2, then 10 after the set,
// 11 after a set to NULL, and 12 from the copy.
TEST_F(SequenceFunctions, IntegersAdvanceAndSet) {
    register_standart_funcs();
    MakeSequence("s");
    smart_ptr<ENode_Func> next = Call("nextval", "s");
    // A constant could be computed once and reused, and then the second read would not advance.
    EXPECT_FALSE(next->is_const());
    EXPECT_EQ(next->llong_val(0), 1);
    EXPECT_EQ(next->llong_val(0), 2);
    // Function names match in either case, and reading the current value does not advance the
    // sequence.
    EXPECT_EQ(Call("CURRVAL", "s")->llong_val(0), 2);
    {
        test::ClientKeyScope other(77);
        EXPECT_EQ(Call("currval", "s")->llong_val(0), -1);  // never called on this connection
    }
    // The value set is the one handed out next, not the one counted as already used: 10 is set and
    // 10 follows.
    smart_ptr<ENode_Func> set = Call("setval", "s", Node(new ENode_Int(10)));
    EXPECT_EQ(set->llong_val(0), 10);
    EXPECT_EQ(next->llong_val(0), 10);
    // A NULL value reads as 0 with is_null set and leaves the sequence alone, so the next number
    // is 11 and not 0.
    smart_ptr<ENode_Func> setNull = Call("setval", "s", Node(new ENode_Null));
    EXPECT_EQ(setNull->llong_val(0), 0);
    EXPECT_TRUE(setNull->is_null());
    EXPECT_EQ(next->llong_val(0), 11);
    // Five calls have been prepared over "s" by now, and they share one entry in the environment.
    EXPECT_EQ(env->get_Goods()->get_Count(), 1u);
    smart_ptr<I_ENode::SequenceList> used;
    next->GetSequences(used);
    ASSERT_TRUE(used);
    EXPECT_EQ(used->get_Count(), 1u);
    // A constant name is looked up while the call is prepared: nothing is read here. Below, the
    // missing argument is refused even earlier, by make_func.
    EXPECT_EQ(ThrownBy([&] { Call("nextval", "missing"); }).code, 0x52501u);
    EXPECT_EQ(ThrownBy([&] { make_func("setval", ArgList(new ENode_Str("s")), Ex()); }).code, 0x9050Cu);
    // A copy must be prepared again before it is read.
    smart_ptr<I_ENode> copy = next->CloneORX();
    copy->Preprocess(env.get());
    EXPECT_EQ(copy->llong_val(0), 12);
}

// The double is a tenth of the number: 1 reads as 0.1. Setting 0.25 answers 0.25 but stores a
// whole number, 2.5 rounded up to 3.
TEST_F(SequenceFunctions, DoublesMapByTenths) {
    register_standart_funcs();
    MakeSequence("s");
    EXPECT_DOUBLE_EQ(Call("nextdoubleval", "s")->double_val(0), 0.1);
    EXPECT_EQ(Call("setdoubleval", "s", Node(new ENode_Double(0.25)))->double_val(0), 0.25);
    EXPECT_EQ(Call("nextval", "s")->llong_val(0), 3);
    Call("setdoubleval", "s", Node(new ENode_Double(0.3)))->double_val(0);
    EXPECT_EQ(Call("nextval", "s")->llong_val(0), 3);
    // None of these has a whole number in range. The refusals move nothing: 3 was drawn before the
    // loop and 4 comes after it.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
        EXPECT_EQ(ThrownBy([&] { Call("setdoubleval", "s", Node(new ENode_Double(bad)))->double_val(0); }).code,
                  0x52508u);
    }
    EXPECT_EQ(Call("nextval", "s")->llong_val(0), 4);
}

// Days count from 1970-01-01 as 0, but times run one second ahead of the number: 0 is 00:00:01 and
// 60 is 00:01:01.
TEST_F(SequenceFunctions, DatesTimesAndTextsMapFromTheZeroPoint) {
    register_standart_funcs();
    MakeSequence("s", -100);
    // The set happens when the call is read, so the value is read here although nobody looks at
    // it.
    auto set = [&](long long v) { Call("setval", "s", Node(new ENode_Int(v)))->llong_val(0); };
    auto next = [&] { return Call("nextval", "s")->llong_val(0); };
    set(0);
    EXPECT_EQ(TextOf(*Call("nexttimeval", "s")), "00:00:01");
    set(60);
    EXPECT_EQ(TextOf(*Call("nexttimeval", "s")), "00:01:01");
    set(1);
    EXPECT_EQ(TextOf(*Call("nextdateval", "s")), "1970-01-02");
    EXPECT_EQ(TextOf(*Call("currdateval", "s")), "1970-01-02");
    Call("setdateval", "s", Node(new ENode_Str("1970-01-11")))->long_val(0);
    EXPECT_EQ(next(), 10);
    // The way back takes the second off again: midnight is stored as -1.
    Call("settimeval", "s", Node(new ENode_Str("00:00:00")))->long_val(0);
    EXPECT_EQ(next(), -1);
    set(86400);
    EXPECT_EQ(TextOf(*Call("nextdatetimeval", "s")), "1970-01-02 00:00:01");
    // Past 2038 the seconds have no 32-bit form: refused, nothing set.
    EXPECT_EQ(ThrownBy([&] { Call("setdatetimeval", "s", Node(new ENode_Str("2050-01-01 00:00:00")))->llong_val(0); })
                  .code,
              0x52508u);
    EXPECT_EQ(next(), 86401);
    // Text that is no date gives NULL at the read and sets nothing, while an integer argument is
    // refused at preparation, as the last check of this group shows.
    smart_ptr<ENode_Func> unconvertible = Call("setdateval", "s", Node(new ENode_Str("no date")));
    EXPECT_EQ(unconvertible->long_val(0), 0);
    EXPECT_TRUE(unconvertible->is_null());
    EXPECT_EQ(next(), 86402);
    EXPECT_EQ(ThrownBy([&] { Call("setdateval", "s", Node(new ENode_Int(3))); }).code, 0x9050Bu);

    set(2);
    // The number picks the first letter, counted from a as 0, and the alphabet runs round from
    // there: 2 begins at c.
    EXPECT_EQ(TextOf(*Call("nextstringval", "s")), "cdefghijklmnopqrstuvwxyzab");
    EXPECT_EQ(TextOf(*Call("currstringval", "s"), 3), "cde");
    // "cat" is answered whole but stores 2, the place of its c.
    EXPECT_EQ(TextOf(*Call("setstringval", "s", Node(new ENode_Str("cat")))), "cat");
    EXPECT_EQ(next(), 2);
    smart_ptr<ENode_Func> upper = Call("setstringval", "s", Node(new ENode_Str("Cat")));
    EXPECT_EQ(TextOf(*upper), "<null>");
    EXPECT_EQ(next(), 3);
    set(-27);
    // The sign plays no part: 27 modulo 26 is 1, which begins at b.
    EXPECT_EQ(TextOf(*Call("nextstringval", "s")), "bcdefghijklmnopqrstuvwxyza");
    // A value beyond 32 bits has no date: NULL, not a wrapped day.
    set(1LL << 40);
    smart_ptr<ENode_Func> far = Call("nextdateval", "s");
    // The low 32 bits of 1 << 40 are 0 and a NULL reads as 0 too, so is_null is what tells them
    // apart.
    EXPECT_EQ(far->long_val(0), 0);
    EXPECT_TRUE(far->is_null());
}

// The name is still unset at preparation, so the lookup falls to the read, and an unknown name is
// raised there instead.
TEST_F(SequenceFunctions, ANameComputedPerRecordIsLookedUpEachTime) {
    register_standart_funcs();
    MakeSequence("a", 100);
    MakeSequence("b", 200);
    smart_ptr<test::Probe> name(new test::Probe(I_ENode::kString));
    smart_ptr<ENode_Func> next = make_func("nextval", ArgList(name.get()), Ex());
    next->Preprocess(env.get());
    name->text = String("a");
    EXPECT_EQ(next->llong_val(1), 100);
    name->text = String("b");
    EXPECT_EQ(next->llong_val(2), 200);
    name->text = String("c");
    EXPECT_EQ(ThrownBy([&] { next->llong_val(3); }).code, 0x52501u);
}

TEST_F(SequenceFunctions, ValuesSurviveACloseAndReopen) {
    register_standart_funcs();
    MakeSequence("s", 10);
    smart_ptr<ENode_Func> next = Call("nextval", "s");
    EXPECT_EQ(next->llong_val(0), 10);
    EXPECT_EQ(next->llong_val(0), 11);
    // No number is drawn between this set and the close, so 40 after the reopen shows that the set
    // itself was kept. The second reopen continues with 41, read as 4.1.
    Call("setval", "s", Node(new ENode_Int(40)))->llong_val(0);
    next = nullptr;
    Reopen();
    EXPECT_EQ(Call("nextval", "s")->llong_val(0), 40);
    Reopen();
    EXPECT_DOUBLE_EQ(Call("nextdoubleval", "s")->double_val(0), 4.1);
}

// The same fixture under a suite name of its own, so a filter can pick or leave out the thread
// test.
class SequenceFunctionThreads : public SequenceFunctions {};

TEST_F(SequenceFunctionThreads, TwoThreadsNeverReceiveOneValueTwice) {
    register_standart_funcs();
    MakeSequence("s");
    constexpr int kPerThread = 2000;
    // Each thread appends to its own vector and the test reads both after the joins, so no lock is
    // needed.
    std::vector<long long> got[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            // Declared first and so destroyed last: the client context is freed after the
            // functions, the environment and the key scope of this thread are gone.
            struct StThreadEnd {
                ~StThreadEnd() { FreeCurrentClientContext(); }
            } end;
            test::ClientKeyScope client(static_cast<std::uintptr_t>(100 + t));
            Environment own(Ex());
            smart_ptr<ENode_Func> next = make_func("nextval", ArgList(new ENode_Str("s")), Ex());
            next->Preprocess(&own);
            for (int i = 0; i < kPerThread; ++i) got[t].push_back(next->llong_val(0));
            smart_ptr<ENode_Func> current = make_func("currval", ArgList(new ENode_Str("s")), Ex());
            current->Preprocess(&own);
            // The current value belongs to the client key, so it is this thread's last number even
            // if the other thread has drawn since.
            EXPECT_EQ(current->llong_val(0), got[t].back());
        });
    }
    for (auto& th : threads) th.join();
    std::set<long long> all;
    for (auto const& v : got) all.insert(v.begin(), v.end());
    // The set drops duplicates, so 4000 entries mean no number came twice. With a start of 1, a
    // largest value of 4000 also means none was skipped.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(2 * kPerThread));
    EXPECT_EQ(*all.rbegin(), 2 * kPerThread);
}

}  // namespace
}  // namespace orx
