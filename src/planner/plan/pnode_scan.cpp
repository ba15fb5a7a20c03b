#include "planner/plan/pnode_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/i_node.h"
#include "expressions/i_pred_after_join.h"
#include "expressions/i_value_kept_through_run.h"
#include "planner/predicates/enode_pred.h"
#include "planner/plan/plan.h"
#include "storage/tables/i_table_storage_join.h"
#include "tables/i_record.h"
#include "tables/i_table_ex.h"
#include "tables/table.h"
#include "tables/table_hooks.h"
#include "zshared/containers/mem_ptr.h"

namespace orx {

namespace {

// A predicate whose answer depends on a search of its own (IN of a
// subquery) takes a fresh one here: a kept plan runs again after the
// tables it reads have changed.
void PrepareEachPredicate(I_ENode* e) {
    if (!e) return;
    if (auto* p = dynamic_cast<ENode_Pred*>(e)) p->PrepareBeforeExecute();
    for (std::uint32_t i = 1; i <= e->get_ChildCount(); ++i) PrepareEachPredicate(e->get_Child(i).get());
}

// The bits of 64 answers (1 holds, 0 does not, -1 left to the row path):
// those that hold, those left.
void AnswerBits(signed char const* answers, std::uint64_t& yes, std::uint64_t& left) {
#if defined(__SSE2__)
    __m128i const zero = _mm_setzero_si128();
    for (int q = 0; q < 4; ++q) {
        __m128i const v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(answers + 16 * q));
        yes |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, zero)))) << (16 * q);
        left |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(v))) << (16 * q);
    }
#else
    for (int k = 0; k < 64; ++k) {
        yes |= static_cast<std::uint64_t>(answers[k] > 0) << k;
        left |= static_cast<std::uint64_t>(answers[k] < 0) << k;
    }
#endif
}

// Whether the condition reads a join row only through the row's record ids,
// each field node of the join table's columns reading its own record (a
// missing side as NULL): then positioning the join table need read none
// of its fields' buffers but those of `buffered`, the field nodes that
// read the buffer. False for a node that may read the join table
// otherwise (a predicate with a search of its own, an indirect node bound
// later, an aggregate, any other leaf than a constant or a field).
bool ReadsByRowIds(I_ENode* node, I_TableEx const* table, std::uint32_t columns, FieldArray& buffered) {
    if (!node) return true;
    if (auto* field = dynamic_cast<ENode_Field*>(node)) {
        I_FieldEx* f = field->get_Field();
        if (!f || f->get_TableEx() != table) return true;
        std::uint32_t const c = field->get_JoinColumnIndex();
        if (c == 0 || c > columns || field->get_TriggerReferencing() != kTriggerRefNone)
            buffered.push_back(smart_ptr<I_FieldEx>(f));
        return true;
    }
    // A value kept through the run (an uncorrelated subquery) reads no row.
    if (auto* kept = dynamic_cast<I_ValueKeptThroughRun*>(node); kept && kept->get_KeepsValueThroughRun()) return true;
    if (dynamic_cast<I_PredAfterJoin*>(node) || node->is_indirect() || node->get_IsAggregative()) return false;
    if (node->get_ChildCount() == 0 && !dynamic_cast<ENode_Func_CaseBase*>(node) && !node->is_const()) return false;
    bool plain = true;
    ForEachOperand(node, [&](I_ENode* operand) { plain = plain && ReadsByRowIds(operand, table, columns, buffered); });
    return plain;
}

}  // namespace

void PNode_Scan::DumpSelf(I_OStream& stream) {
    print(stream, "PNode_Scan");
    stream.IndentRight();
    auto* node = mExpression ? static_cast<I_Node*>(mExpression->QueryInterface(IID_I_Node)) : nullptr;
    if (node) {
        node->Dump(stream);
    } else {
        print(stream, "NUL");
    }
    stream.IndentLeft();
}

smart_ptr<BitSet> PNode_Scan::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    Node_Explain* entry = explain ? explain->MakeNewChild() : nullptr;
    if (entry) {
        entry->put_Target(String("EXPR"));
        entry->put_StartTime(GetMiliseconds());
    }
    PrepareEachPredicate(mExpression.get());
    smart_ptr<BitSet> result = ScanAlgorithm(std::move(input), entry);
    FinishExplainStep(entry,
                      mJoinTableMode ? "Scan of Join Table on condition(s), which could not be resolved before join"
                                     : "Scan of column",
                      result);
    return result;
}

// Read as 64 bits: a value used as a condition (a 64-bit field) is true
// for 2^40 as well; a NULL is never true.
bool PNode_Scan::Holds(RecID id) {
    long long v = mExpression->llong_val(id);
    return v != 0 && !mExpression->is_null();
}

void PNode_Scan::ScanChunks(BitSet const& scan, ValueRun& run, BitSet& result) {
    // The scan's words a chunk of the run at a time: each chunk with a
    // member is computed once, its members' answers taken from it, the
    // result's words made whole and written at once.
    std::uint64_t const* words = scan.get_Words();
    std::size_t const count = scan.get_WordCount();
    std::size_t const chunkWords = static_cast<std::size_t>(run.get_ChunkSize()) / 64;
    std::vector<std::uint64_t> held(count, 0);
    RecID members = 0;
    for (std::size_t w0 = 0; w0 < count; w0 += chunkWords) {
        std::size_t const end = std::min(count, w0 + chunkWords);
        if (std::all_of(words + w0, words + end, [](std::uint64_t w) { return w == 0; })) continue;
        RecID const first = static_cast<RecID>(w0 * 64 + 1);
        signed char const* holds = run.ChunkHolds(first);
        std::uint64_t served = 0;
        for (std::size_t w = w0; w < end; ++w) {
            // The members' answers a word at a time; a record the run
            // leaves to the row path is asked of Holds.
            std::uint64_t yes = 0, left = 0;
            AnswerBits(holds + (w - w0) * 64, yes, left);
            std::uint64_t const bits = words[w];
            std::uint64_t out = bits & yes;
            served += static_cast<std::uint64_t>(std::popcount(bits & ~left));
            for (std::uint64_t asked = bits & left; asked != 0; asked &= asked - 1) {
                int const bit = std::countr_zero(asked);
                if (Holds(static_cast<RecID>(w * 64 + static_cast<std::size_t>(bit) + 1))) out |= std::uint64_t(1) << bit;
            }
            held[w] = out;
            members += static_cast<RecID>(std::popcount(out));
        }
        run.CountReads(served);
    }
    // The bit array is the words' bytes, least significant first.
    unsigned char* raw = result.get_BitsArray();
    std::size_t const bytes = result.get_ByteSize();
    for (std::size_t w = 0; w < count && w * 8 < bytes; ++w) {
        unsigned char word[8];
        for (int k = 0; k < 8; ++k) word[k] = static_cast<unsigned char>(held[w] >> (8 * k));
        std::memcpy(raw + w * 8, word, std::min<std::size_t>(8, bytes - w * 8));
    }
    result.put_ItemCount(members);
}

smart_ptr<BitSet> PNode_Scan::ScanAlgorithm(smart_ptr<BitSet> input, Node_Explain* entry) {
    I_TableEx* table = get_Table();
    smart_ptr<BitSet> scan = input ? input : (table ? table->SelectAllRecords() : nullptr);
    if (entry) entry->put_RowsToScan(CountOf(scan), true);
    if (!scan || !mExpression || scan->get_IsEmpty()) return nullptr;

    smart_ptr<BitSet> result(new BitSet(scan->get_MaxValue()));
    I_TableStorage_Join* join = nullptr;
    std::uint32_t columns = 0;
    if (mJoinTableMode && table) {
        smart_ptr<I_TableStorage> storage = table->get_Storage();
        join = storage ? static_cast<I_TableStorage_Join*>(storage->QueryInterface(I_TableStorage_Join::kIID))
                       : nullptr;
        if (join) columns = join->get_ColumnCount();
    }
    // Over a table's records not too sparse, the condition is computed a
    // run of records at a time where the run evaluator covers it.
    std::unique_ptr<ValueRun> run;
    constexpr RecID kRunSpread = 32;
    if (!mJoinTableMode && pMakeValueRun && scan->get_Count() >= 64 &&
        scan->get_MaxValue() / kRunSpread <= scan->get_Count())
        run = pMakeValueRun(mExpression.get(), nullptr);
    if (run) {
        ScanChunks(*scan, *run, *result);
        return result;
    }
    // A join row is positioned reading only the buffers the condition
    // reads: every field of every joined table a row was most of a scan
    // whose condition reads two.
    FieldArray buffered;
    auto* joinTable = join ? dynamic_cast<Table*>(table) : nullptr;
    FieldArray const* reads = joinTable && ReadsByRowIds(mExpression.get(), table, columns, buffered) ? &buffered : nullptr;
    MemPtr<unsigned int> row(columns);
    smart_ptr<SetIterator> it = scan->MakeNewIterator();
    for (RecID id = it->First(); id != 0; id = it->Next()) {
        if (join) {
            if (reads)
                joinTable->put_RecID_ex(id, reads);
            else
                table->put_RecID(id);
            if (columns) join->Read(row.get());
            mExpression->Set_JoinMixedFields_Values(&row);
            if (Holds(0)) result->Include(id);
        } else if (Holds(id)) {
            result->Include(id);
        }
    }
    return result;
}

}  // namespace orx
