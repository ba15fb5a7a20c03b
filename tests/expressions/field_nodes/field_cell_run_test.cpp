// Field nodes reading a run of cells at a time: over every fixed-width
// field type, NULLs included, across the chunk edges and past the last
// record, in ascending, descending, random and sparse orders over many
// seeds, each read equals the value-by-value read of the same node, after
// a close and reopen between the writes and the reads; texts (empty,
// at and past the field's length) included; nodes inside a CASE read in
// runs too; NEW references keep their own reads; reads from a run count in
// the field's statistics; after the run a change is seen.
#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/expression_fixture.h"
#include "expressions/field_nodes/field_cell_run.h"
#include "expressions/table_fixture.h"
#include "kernel/objects/compile_expression.h"
#include "kernel/logs/field_statistics.h"
#include "schema/i_goods.h"
#include "zshared/values/field_types.h"
#include "support/converted_value.h"

namespace orx::test {
namespace {

struct Column {
    char const* name;
    std::uint32_t type;
    bool nullable;
};
Column const kColumns[] = {
    {"i8", kTypeByte, false},    {"i16", kTypeShort, true},  {"u16", kTypeUShort, false}, {"i24", kTypeMedium, true},
    {"i32", kTypeLong, true},    {"u32", kTypeULong, false}, {"i64", kTypeLLong, true},   {"u64", kTypeULLong, false},
    {"f", kTypeFloat, true},     {"d", kTypeDouble, true},   {"dt", kTypeDate, false},    {"tm", kTypeTime, true},
    {"ts", kTypeDateTime, false}, {"s", kTypeVarChar, true},  {"fs", kTypeString, true},   {"vs", kTypeVarChar, false},
};
constexpr RecID kRecords = 2 * FieldCellRun::kChunk + 37;

class FieldCellRuns : public ExpressionTableTest {
protected:
    void SetUp() override {
        ExpressionTableTest::SetUp();
        I_TableEx* t = NewTable("t");
        for (Column const& c : kColumns)
            t->CreateField(String(c.name), c.type, c.nullable ? kFieldNullable : 0,
                           c.type == kTypeVarChar || c.type == kTypeString ? Props({{"MAX_LEN", 12}}) : nullptr);
        std::mt19937 rng(7);
        for (RecID r = 1; r <= kRecords; ++r)
            AddRecord(t, [&] {
                // The numbers wrap into each width and the texts are cut to
                // the length, as the value classes convert them.
                auto set = [&](char const* name, std::function<void(I_Value&)> const& put) {
                    Set(t, name, [&](I_Value& v) { test::PutConverted(v, put); });
                };
                for (Column const& c : kColumns) {
                    if (c.nullable && rng() % 5 == 0) continue;  // NULL
                    long long n = static_cast<long long>(rng() % 2000) - 1000;
                    if (c.type == kTypeVarChar || c.type == kTypeString) {
                        std::string const text =
                            n % 7 == 0 ? std::string() : std::to_string(n) + std::string(r % 9, 'q');
                        set(c.name, [&](I_Value& v) { v.put_String(String::fromUtf8(text)); });
                    } else if (c.type == kTypeFloat || c.type == kTypeDouble) {
                        set(c.name, [&](I_Value& v) { v.put_Double(static_cast<double>(n) / 8); });
                    } else if (c.type == kTypeDate) {
                        set(c.name, [&](I_Value& v) { v.put_Long((2000 << 9) | (1 + r % 12) << 5 | (1 + r % 28)); });
                    } else {
                        long long const number = c.type == kTypeULLong ? n * 1'000'000'007LL : n;
                        set(c.name, [&](I_Value& v) { v.put_LLong(number); });
                    }
                }
            });
        // The reads below come from the files, not from what the writes left.
        Reopen();
    }

    smart_ptr<I_ENode> Node(char const* field) {
        smart_ptr<I_ENode> n(NodeOf(Table("t"), field).get());
        auto env = EnvOver({{"t", nullptr}});
        if (smart_ptr<I_ENode> r = n->Preprocess(env.get())) n = r;
        return n;
    }

    static std::string Read(I_ENode& n, RecID id) {
        std::string text;
        if (n.get_ResultType() == I_ENode::kString) {
            std::unique_ptr<String> s = n.str_val(id, -1);
            text = s ? s->toUtf8() : "";
        } else {
            text = std::to_string(n.llong_val(id)) + "/" + std::to_string(n.double_val(id));
        }
        return n.is_null() ? "<null>" : text;
    }

    static std::vector<std::vector<RecID>> Orders(unsigned seed) {
        std::vector<RecID> up;
        for (RecID r = 1; r <= kRecords; ++r) up.push_back(r);
        std::vector<RecID> down(up.rbegin(), up.rend()), shuffled = up, sparse;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
        for (RecID r = 1 + seed % 7; r <= kRecords; r += 997) sparse.push_back(r);
        // The edges of the chunks and one past the last record.
        std::vector<RecID> edges;
        for (RecID e : {RecID{1}, FieldCellRun::kChunk, FieldCellRun::kChunk + 1, 2 * FieldCellRun::kChunk,
                        2 * FieldCellRun::kChunk + 1, kRecords, kRecords + 1})
            edges.push_back(e);
        return {up, down, shuffled, sparse, edges};
    }

    // Every order read in a run gives what the node reads value by value.
    void ExpectSameInRuns(I_ENode& n, unsigned seed) {
        for (auto const& order : Orders(seed)) {
            std::vector<std::string> plain, inRuns;
            for (RecID id : order) plain.push_back(Read(n, id));
            {
                StFieldRuns runs(&n);
                for (RecID id : order) inRuns.push_back(Read(n, id));
            }
            ASSERT_EQ(inRuns, plain);
        }
    }
};

TEST_F(FieldCellRuns, EveryTypeReadsInRunsWhatItReadsValueByValue) {
    for (Column const& c : kColumns) {
        SCOPED_TRACE(c.name);
        smart_ptr<I_ENode> n = Node(c.name);
        auto* field = dynamic_cast<ENode_Field*>(n.get());
        ASSERT_TRUE(field);
        EXPECT_TRUE(field->BeginCellRun());
        field->EndCellRun();
        for (unsigned seed = 1; seed <= 4; ++seed) ExpectSameInRuns(*n, seed);
        // Reads served from a run count as the field's reads, as the others do.
        Field_Statistics const& statistics = Field(Table("t"), c.name)->get_Statistics();
        auto readsOf = [&](bool inRuns) {
            std::uint64_t before = statistics.Get(Field_Statistics::kReads);
            std::optional<StFieldRuns> runs;
            if (inRuns) runs.emplace(n.get());
            for (RecID id = 1; id <= kRecords; ++id) (void)Read(*n, id);
            return statistics.Get(Field_Statistics::kReads) - before;
        };
        std::uint64_t plain = readsOf(false);
        EXPECT_GE(plain, kRecords);
        EXPECT_EQ(readsOf(true), plain);
    }
}

TEST_F(FieldCellRuns, ExpressionsAndCaseBranchesReadInRuns) {
    for (char const* text : {"i32 * i16 + i64", "d * 2 - i8", "u16 + u32 > i24"}) {
        SCOPED_TRACE(text);
        smart_ptr<ArrayOfPtrs<I_Goods*>> goods;
        smart_ptr<I_ENode> n = CompileExpression(Table("t"), String(text), goods);
        ASSERT_TRUE(n);
        for (unsigned seed = 1; seed <= 8; ++seed) ExpectSameInRuns(*n, seed);
    }
    smart_ptr<ENode_Func_SimpleCase> choose(new ENode_Func_SimpleCase);
    choose->put_CaseValue(smart_ptr<I_ENode>(NodeOf(Table("t"), "s").get()));
    choose->AddWhen(smart_ptr<I_ENode>(new ENode_Str(String("7"))));
    choose->AddThen(smart_ptr<I_ENode>(NodeOf(Table("t"), "i32").get()));
    choose->put_Else(smart_ptr<I_ENode>(NodeOf(Table("t"), "i64").get()));
    smart_ptr<I_ENode> n(choose.get());
    auto env = EnvOver({{"t", nullptr}});
    if (smart_ptr<I_ENode> r = n->Preprocess(env.get())) n = r;
    for (unsigned seed = 1; seed <= 8; ++seed) ExpectSameInRuns(*n, seed);
}

// A CASE on a text field compares the text where the field's run holds it:
// over each text column, WHEN texts that some records hold (texts of
// records in the first and the third chunk) and the empty one, which NULLs
// read as and must not match, pick the same branches as reads value by
// value.
TEST_F(FieldCellRuns, CaseOnATextComparesInTheRunAsValueByValue) {
    auto env = EnvOver({{"t", nullptr}});
    for (char const* column : {"s", "fs", "vs"}) {
        SCOPED_TRACE(column);
        smart_ptr<I_ENode> plain = Node(column);
        std::vector<std::string> whens = {""};
        for (RecID id : {RecID{17}, 2 * FieldCellRun::kChunk + 5}) {
            std::string text = Read(*plain, id);
            for (; text == "<null>" || std::find(whens.begin(), whens.end(), text) != whens.end(); text = Read(*plain, ++id)) {}
            whens.push_back(text);
        }
        smart_ptr<ENode_Func_SimpleCase> choose(new ENode_Func_SimpleCase);
        choose->put_CaseValue(smart_ptr<I_ENode>(NodeOf(Table("t"), column).get()));
        long long branch = 0;
        for (std::string const& w : whens) {
            choose->AddWhen(smart_ptr<I_ENode>(new ENode_Str(String::fromUtf8(w))));
            choose->AddThen(smart_ptr<I_ENode>(new ENode_Int(++branch)));
        }
        choose->put_Else(smart_ptr<I_ENode>(new ENode_Int(0)));
        smart_ptr<I_ENode> n(choose.get());
        if (smart_ptr<I_ENode> r = n->Preprocess(env.get())) n = r;
        // The branch of the first WHEN text equal to the record's.
        std::vector<long long> want;
        std::vector<int> hits(whens.size() + 1);
        for (RecID id = 1; id <= kRecords; ++id) {
            std::string text = Read(*plain, id);
            auto at = std::find(whens.begin(), whens.end(), text);
            want.push_back(text == "<null>" || at == whens.end() ? 0 : at - whens.begin() + 1);
            ++hits[static_cast<std::size_t>(want.back())];
        }
        for (std::size_t i = 2; i < hits.size(); ++i) EXPECT_GT(hits[i], 0) << "WHEN " << i << " never held";
        std::vector<long long> got, gotInRun;
        for (RecID id = 1; id <= kRecords; ++id) got.push_back(n->llong_val(id));
        {
            StFieldRuns runs(n.get());
            for (RecID id = 1; id <= kRecords; ++id) gotInRun.push_back(n->llong_val(id));
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(gotInRun, want);
        for (unsigned seed = 1; seed <= 4; ++seed) ExpectSameInRuns(*n, seed);
    }
}

TEST_F(FieldCellRuns, NewReferencesKeepTheBufferAndARunsEndSeesChanges) {
    I_TableEx* t = Table("t");
    smart_ptr<I_ENode> fresh(NodeOf(t, "i32", kTriggerRefNew).get());
    auto env = EnvOver({{"t", nullptr}});
    if (smart_ptr<I_ENode> r = fresh->Preprocess(env.get())) fresh = r;
    EXPECT_FALSE(dynamic_cast<ENode_Field*>(fresh.get())->BeginCellRun());
    Field(t, "i32")->get_Value(kValueAccessNew)->put_Long(4321);
    Field(t, "i32")->put_IsNull(false, kValueAccessNew);
    {
        StFieldRuns runs(fresh.get());
        EXPECT_EQ(fresh->llong_val(3), 4321) << "a NEW reference reads the record buffer";
    }
    smart_ptr<I_ENode> n = Node("i32");
    {
        StFieldRuns runs(n.get());
        (void)n->llong_val(5);
    }
    t->SetBlank(kValueAccessUpdate);
    Field(t, "i32")->get_Value(kValueAccessUpdate)->put_Long(-77);
    Field(t, "i32")->put_IsNull(false, kValueAccessUpdate);
    Field(t, "i32")->put_IsDirty(true);
    t->UpdateRecord(5);
    EXPECT_EQ(n->llong_val(5), -77) << "after its run the node reads the field again";
    StFieldRuns runs(n.get());
    EXPECT_EQ(n->llong_val(5), -77) << "a new run reads the new cells";
}

}  // namespace
}  // namespace orx::test
