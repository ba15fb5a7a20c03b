// Field_Imp: searches for values, ranges, lists, NULLs and distinct values.
// A field without an index answers them by a full scan of its cells.
#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <vector>

#include "fields/explain_steps.h"
#include "fields/field_imp.h"
#include "fields/formulas.h"
#include "indexes/i_index.h"
#include "kernel/index_usability.h"
#include "planner/i_node_explain.h"
#include "tables/i_table_ex.h"
#include "zshared/convert_value.h"
#include "zshared/field_types.h"

namespace orx {
namespace {

smart_ptr<BitSet> NullIfEmpty(smart_ptr<BitSet> s) { return (s && s->get_IsEmpty()) ? nullptr : s; }

RecID Count(smart_ptr<BitSet> const& s) { return s ? s->get_Count() : 0; }

bool IsIntegerType(std::uint32_t t) {
    return (t >= kTypeByte && t <= kTypeULLong) || t == kTypeObjectPtr || t == kTypeMoney;
}

Node_Explain* StartChild(Node_Explain* node, char const* target, String const& detail) {
    return StartExplainChild(node, target, detail);
}

void EndChild(Node_Explain* child, char const* action, RecID rows) {
    EndExplainChild(child, action);
    if (child) child->put_Rows(rows, true);
}

// An index result within the selection; null when nothing is left.
smart_ptr<BitSet> FinishIndexResult(smart_ptr<BitSet> result, smart_ptr<BitSet> const& selection) {
    if (result && selection) result->Intersection(*selection);
    return NullIfEmpty(std::move(result));
}

}  // namespace

I_Index* Field_Imp::SearchIndex_() const { return mpStorage ? mpStorage->get_IndexFile(true).get() : nullptr; }

RecID Field_Imp::PhysicalCount_() const {
    I_TableEx* t = get_TableEx();
    return t ? t->get_PhysicalRecordCount() : 0;
}

smart_ptr<I_Value const> Field_Imp::CastValueType(smart_ptr<I_Value const> value) const {
    if (!value || value->get_Type() == mpValue->get_Type()) return value;
    smart_ptr<I_Value> copy = mpValue->Clone(false);
    ConvertValue(*value, *copy);
    return copy;
}

smart_ptr<Range const> Field_Imp::CastRangeType(smart_ptr<Range const> range) const {
    if (!range || range->get_Type() == get_Type() || range->get_Type() == 0) return range;
    return Range::ConvertToType(range, get_Type());
}

smart_ptr<BitSet> Field_Imp::SelectionOrAll_(smart_ptr<BitSet> const& selection) const {
    if (selection) return selection;
    I_TableEx* t = get_TableEx();
    return t ? t->SelectAllRecords() : nullptr;
}

namespace {

// Marks in `out` the records of `sel` (64 records a word, from word `w0`)
// whose cell equals the key; answers the number marked.
// Records a scan may match: the selection's words less the NULL records.
struct ScanMask {
    std::uint64_t const* sel;
    std::uint64_t const* nulls;  // may be null
    std::size_t nullWords;
    std::uint64_t at(std::size_t w) const {
        std::uint64_t m = sel[w];
        if (nulls && w < nullWords) m &= ~nulls[w];
        return m;
    }
};

template <class T>
RecID MatchWords(char const* cells, T key, ScanMask const& sel, std::size_t w0, std::size_t words,
                 std::uint64_t* out) {
    RecID found = 0;
    T const* c = reinterpret_cast<T const*>(cells);
    for (std::size_t w = 0; w < words; ++w, c += 64) {
        std::uint64_t mask = sel.at(w0 + w);
        if (mask == 0) continue;
        std::uint64_t hits = 0;
        for (unsigned j = 0; j < 64; ++j) hits |= std::uint64_t(c[j] == key) << j;
        hits &= mask;
        out[w0 + w] |= hits;
        found += static_cast<RecID>(std::popcount(hits));
    }
    return found;
}

template <class T>
RecID ScanEqualCells(I_LogicalFile& file, char const* keyBytes, BitSet const& records, BitSet const* nulls,
                     std::uint64_t* out) {
    constexpr std::size_t kWordsPerChunk = 256;  // 16384 records a read
    T key;
    std::memcpy(&key, keyBytes, sizeof(T));
    ScanMask sel{records.get_Words(), nulls ? nulls->get_Words() : nullptr, nulls ? nulls->get_WordCount() : 0};
    std::size_t wordCount = records.get_WordCount();
    std::uint64_t fileLength = file.get_Length();
    std::vector<char> cells(kWordsPerChunk * 64 * sizeof(T));
    RecID found = 0;
    for (std::size_t w0 = 0; w0 < wordCount; w0 += kWordsPerChunk) {
        std::size_t words = std::min(kWordsPerChunk, wordCount - w0);
        bool any = false;
        for (std::size_t w = w0; w < w0 + words && !any; ++w) any = sel.at(w) != 0;
        if (!any) continue;
        std::uint64_t offset = std::uint64_t(w0) * 64 * sizeof(T);
        std::uint64_t want = std::uint64_t(words) * 64 * sizeof(T);
        std::uint64_t have = offset < fileLength ? std::min(want, fileLength - offset) : 0;
        // Cells past the file's end read as zero bytes, as new cells are.
        if (have < want) std::memset(cells.data() + have, 0, want - have);
        if (have) file.Read(cells.data(), offset, static_cast<std::uint32_t>(have));
        found += MatchWords<T>(cells.data(), key, sel, w0, words, out);
    }
    return found;
}

}  // namespace

bool Field_Imp::ScanCells_(BitSet const& records, Predicate_Field const& predicate, bool skipNulls,
                           BitSet& result) const {
    I_Value const* x = predicate.get_EqualValue();
    I_LogicalFile* file = mpStorage ? mpStorage->get_File() : nullptr;
    if (!x || x->get_IsNull() || !file || !mpStorageMaster || !mpStorageMaster->get_HasPlainCells()) return false;
    if (!skipNulls || file->get_NeedByteSwap() || x->get_Type() != get_Type() || !IsIntegerType(get_Type()))
        return false;
    if (result.get_MaxValue() < records.get_MaxValue()) return false;
    // NULL records never match; the rest are equal exactly when their cells
    // are, byte for byte, for integer values.
    smart_ptr<BitSet> nulls = mpStorageMaster->FindNulls();
    std::uint32_t w = mpValue->get_StorageSize();
    auto* out = reinterpret_cast<std::uint64_t*>(result.get_BitsArray());
    RecID found = 0;
    BitSet const* n = nulls.get();
    switch (w) {
        case 1: found = ScanEqualCells<std::uint8_t>(*file, x->begin(), records, n, out); break;
        case 2: found = ScanEqualCells<std::uint16_t>(*file, x->begin(), records, n, out); break;
        case 4: found = ScanEqualCells<std::uint32_t>(*file, x->begin(), records, n, out); break;
        case 8: found = ScanEqualCells<std::uint64_t>(*file, x->begin(), records, n, out); break;
        default: result.RecountItems(); return false;
    }
    result.put_ItemCount(found);
    mStatistics.counters[Field_Statistics::kReads] += records.get_Count();
    return true;
}

smart_ptr<BitSet> Field_Imp::Find_NotIndexed(smart_ptr<BitSet> selection, smart_ptr<Predicate_Field const> predicate,
                                             bool skipNulls, std::uint32_t* rowsToScan) const {
    I_TableEx* table = get_TableEx();
    if (!table) return nullptr;
    smart_ptr<BitSet> result = table->SelectNoneRecords();
    smart_ptr<BitSet> records = SelectionOrAll_(selection);
    if (rowsToScan) *rowsToScan = Count(records);
    mStatistics.Increment(Field_Statistics::kScans);
    if (!records || records->get_IsEmpty()) return nullptr;
    if (ScanCells_(*records, *predicate, skipNulls, *result)) return NullIfEmpty(result);
    smart_ptr<SearchByFormula> formula(new SearchByFormula(result, predicate, skipNulls));
    UseFormula task(this, formula.get(), smart_ptr<Set>(records.get()), kMaxRecID, nullptr);
    task.Run();
    return formula->get_Result();
}

smart_ptr<ArraySet> Field_Imp::ScanAsArraySet_(smart_ptr<BitSet> selection, smart_ptr<Predicate_Field const> predicate,
                                               std::uint32_t limit) const {
    smart_ptr<ArraySet> result(new ArraySet(10));
    smart_ptr<SearchByFormulaArraySet> formula(new SearchByFormulaArraySet(result, predicate));
    smart_ptr<BitSet> records = SelectionOrAll_(selection);
    mStatistics.Increment(Field_Statistics::kScans);
    if (!records) return nullptr;
    UseFormula task(this, formula.get(), smart_ptr<Set>(records.get()), limit, nullptr);
    task.Run();
    return formula->get_Result();
}

smart_ptr<BitSet> Field_Imp::FindValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                       ESearch kind) const {
    smart_ptr<I_Value const> v = CastValueType(value);
    if (!v || v->get_IsNull()) return get_Nullable() ? FindNulls(selection) : nullptr;
    if (I_Index* index = SearchIndex_(); IsIndexSearchAvailable(this, index, v.get(), kind))
        return FinishIndexResult(index->FindAsBitSet(*v, PhysicalCount_()), selection);
    return Find_NotIndexed(selection, smart_ptr<Predicate_Field const>(new Predicate_Field_Equal_Value(v)), true,
                           nullptr);
}

smart_ptr<BitSet> Field_Imp::FindNotValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                          ESearch kind) const {
    smart_ptr<I_Value const> v = CastValueType(value);
    if (!v || v->get_IsNull()) return FindNotNulls(selection, kind);
    if (I_Index* index = SearchIndex_(); IsIndexSearchAvailable(this, index, v.get(), kind)) {
        smart_ptr<BitSet> r = InvertSelection(index->FindAsBitSet(*v, PhysicalCount_()));
        if (r && selection) {
            if (r->get_IsEmpty() || selection->get_IsEmpty())
                r = nullptr;
            else
                r->Intersection(*selection);
        }
        return NullIfEmpty(r);
    }
    return Find_NotIndexed(selection, smart_ptr<Predicate_Field const>(new Predicate_Field_Not_Equal_Value(v)), true,
                           nullptr);
}

smart_ptr<ArraySet> Field_Imp::FindValueAsArraySet(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                                   std::uint32_t limit, ESearch kind) const {
    smart_ptr<I_Value const> v = CastValueType(value);
    if (!v || v->get_IsNull()) {
        if (!get_Nullable()) return nullptr;
        smart_ptr<BitSet> n = FindNulls(selection, kind);
        if (!n || n->get_IsEmpty()) return nullptr;
        return smart_ptr<ArraySet>(new ArraySet(*n, limit == 0 ? kMaxRecID : limit));
    }
    if (I_Index* index = SearchIndex_(); IsIndexSearchAvailable(this, index, v.get(), kind))
        return IndexArraySet_(index->FindAsArraySet(*v, selection ? kMaxRecID : limit), selection, limit);
    return ScanAsArraySet_(selection, smart_ptr<Predicate_Field const>(new Predicate_Field_Equal_Value(v)), limit);
}

RecID Field_Imp::FindSingleValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection, ESearch kind) const {
    if (value && value->get_MaxChars() > mpValue->get_MaxChars()) return 0;
    smart_ptr<ArraySet> s = FindValueAsArraySet(value, selection, 1, kind);
    return (s && !s->get_IsEmpty()) ? s->get_ItemAt(1) : 0;
}

bool Field_Imp::ValueExists(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection, std::uint32_t* count,
                            ESearch kind) const {
    smart_ptr<I_Value const> v = CastValueType(value);
    if (v && v->get_MaxChars() > mpValue->get_MaxChars()) {
        if (count) *count = 0;
        return false;
    }
    if (!v || v->get_IsNull()) {
        std::uint32_t n = get_Nullable() ? Count(FindNulls(selection, kind)) : 0;
        if (count) *count = n;
        return n != 0;
    }
    if (I_Index* index = SearchIndex_(); IsIndexSearchAvailable(this, index, v.get(), kind)) {
        if (!selection) return index->ValueExists(*v, count);
        // The index answers for the whole table; the selection narrows it.
        std::uint32_t n = Count(FinishIndexResult(index->FindAsBitSet(*v, PhysicalCount_()), selection));
        if (count) *count = n;
        return n != 0;
    }
    smart_ptr<ValueExistsCount> formula(
        new ValueExistsCount(smart_ptr<Predicate_Field const>(new Predicate_Field_Equal_Value(v)), count != nullptr));
    smart_ptr<BitSet> records = SelectionOrAll_(selection);
    std::uint32_t n = 0;
    if (records) {
        UseFormula task(this, formula.get(), smart_ptr<Set>(records.get()), count ? kMaxRecID : 1, nullptr);
        task.Run();
        n = formula->get_Result();
    }
    if (count) *count = n;
    mStatistics.Increment(Field_Statistics::kScans);
    return n != 0;
}

smart_ptr<BitSet> Field_Imp::FindRange(smart_ptr<Range const> range, smart_ptr<BitSet> selection,
                                       ESearch kind) const {
    smart_ptr<Range const> r = CastRangeType(range);
    if (I_Index* index = ListIndex_(kind))
        return FinishIndexResult(index->FindAsBitSet(*r, PhysicalCount_()), selection);
    return Find_NotIndexed(selection, MakeRangePredicate(r), true, nullptr);
}

smart_ptr<ArraySet> Field_Imp::FindRangeAsArraySet(smart_ptr<Range const> range, smart_ptr<BitSet> selection,
                                                   std::uint32_t limit, ESearch kind) const {
    smart_ptr<Range const> r = CastRangeType(range);
    if (I_Index* index = ListIndex_(kind))
        return IndexArraySet_(index->FindAsArraySet(*r, selection ? kMaxRecID : limit), selection, limit);
    return ScanAsArraySet_(selection, MakeRangePredicate(r), limit);
}

smart_ptr<BitSet> Field_Imp::FindValues(ValueList& values, smart_ptr<BitSet> selection, ESearch kind) const {
    bool hasNull = CastValues_(values);
    if (I_Index* index = ListIndex_(kind); index && (get_Nullable() || !hasNull))
        return FinishIndexResult(index->FindAsBitSet(values, PhysicalCount_()), selection);
    return Find_NotIndexed(selection, smart_ptr<Predicate_Field const>(new Predicate_Field_Equal_Values(values)), true,
                           nullptr);
}

smart_ptr<BitSet> Field_Imp::FindRanges(RangeList& ranges, smart_ptr<BitSet> selection, ESearch kind) const {
    for (auto& r : ranges) r = CastRangeType(r);
    if (I_Index* index = ListIndex_(kind))
        return FinishIndexResult(index->FindAsBitSet(ranges, PhysicalCount_()), selection);
    return Find_NotIndexed(selection, smart_ptr<Predicate_Field const>(new Predicate_Field_Ranges(ranges)), true,
                           nullptr);
}

smart_ptr<BitSet> Field_Imp::FindValuesAndRanges(ValueList& values, RangeList& ranges, smart_ptr<BitSet> selection,
                                                 ESearch kind) const {
    bool hasNull = CastValues_(values);
    for (auto& r : ranges) r = CastRangeType(r);
    if (I_Index* index = ListIndex_(kind); index && (get_Nullable() || !hasNull))
        return FinishIndexResult(index->FindAsBitSet(values, ranges, PhysicalCount_()), selection);
    return Find_NotIndexed(
        selection, smart_ptr<Predicate_Field const>(new Predicate_Field_ValuesAndRanges(values, ranges)), true,
        nullptr);
}

smart_ptr<ArraySet> Field_Imp::IndexArraySet_(smart_ptr<ArraySet> found, smart_ptr<BitSet> const& selection,
                                              std::uint32_t limit) const {
    if (found && selection) {
        found->Intersection(ArraySet(*selection, kMaxRecID));
        // The index was asked for every match, so the limit applies here.
        if (limit != 0 && found->get_Count() > limit) found->RemoveAt(limit + 1, found->get_Count() - limit);
    }
    return (found && found->get_IsEmpty()) ? nullptr : found;
}

I_Index* Field_Imp::ListIndex_(ESearch kind) const {
    // Range and list searches never use a hash index, and pass no value.
    if (CheckFlags(kFieldIndexHashed)) return nullptr;
    I_Index* index = SearchIndex_();
    return IsIndexSearchAvailable(this, index, nullptr, kind) ? index : nullptr;
}

bool Field_Imp::CastValues_(ValueList& values) const {
    bool hasNull = false;
    for (auto& item : values) {
        item = CastValueType(item);
        hasNull = hasNull || !item || item->get_IsNull();
    }
    return hasNull;
}

smart_ptr<BitSet> Field_Imp::FindNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                                   Node_Explain* node) const {
    smart_ptr<BitSet> r = get_IsMethod() ? FindNulls_WithExplain_OnMethod(selection, kind, node)
                                         : FindNulls_WithExplain_OnField(selection, node);
    mStatistics.Increment(Field_Statistics::kNullSearches);
    return r;
}

smart_ptr<BitSet> Field_Imp::FindNulls_WithExplain_OnField(smart_ptr<BitSet> selection, Node_Explain* node) const {
    Node_Explain* child = StartChild(node, "Field", mName);
    smart_ptr<BitSet> r = mpStorageMaster ? mpStorageMaster->FindNulls() : nullptr;
    if (r) {
        smart_ptr<BitSet> within = SelectionOrAll_(selection);
        if (within)
            r->Intersection(*within);
        else
            r->Clear();
        r = NullIfEmpty(r);
    }
    EndChild(child, "FindNulls using BitSet file", Count(r));
    return r;
}

smart_ptr<BitSet> Field_Imp::FindNulls_WithExplain_OnMethod(smart_ptr<BitSet> selection, ESearch kind,
                                                            Node_Explain* node) const {
    Node_Explain* child = StartChild(node, "Method", mName);
    if (I_Index* index = SearchIndex_(); index && get_Indexed() && kind != kSearchScan) {
        Range everything(false, nullptr, nullptr, false);
        smart_ptr<BitSet> notNull = index->FindAsBitSet(everything, PhysicalCount_());
        smart_ptr<BitSet> r;
        if (smart_ptr<BitSet> all = SelectionOrAll_(nullptr)) {
            r = all;
            if (notNull) r->Difference(*notNull);
            if (selection) r->Intersection(*selection);
        }
        smart_ptr<BitSet> result = NullIfEmpty(r);
        EndChild(child, "FindNulls using index of method", Count(result));
        return result;
    }
    smart_ptr<I_Value> nullValue = mpValue->Clone(true);
    nullValue->put_IsNull(true);
    std::uint32_t rowsToScan = 0;
    smart_ptr<BitSet> r = Find_NotIndexed(
        selection, smart_ptr<Predicate_Field const>(new Predicate_Field_Equal_Value(nullValue)), false, &rowsToScan);
    if (child) child->put_RowsToScan(rowsToScan, true);
    EndChild(child, "FindNulls using SCAN BY COLUMNS", Count(r));
    return r;
}

smart_ptr<BitSet> Field_Imp::FindNotNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                                      Node_Explain* node) const {
    Node_Explain* child = StartChild(node, "Field", mName);
    smart_ptr<BitSet> n = FindNulls_WithExplain(selection, kind, child);
    smart_ptr<BitSet> result;
    if (!n || n->get_IsEmpty()) {
        // Every record of the selection, returned also when it is empty.
        smart_ptr<BitSet> all = SelectionOrAll_(selection);
        result = all ? smart_ptr<BitSet>(new BitSet(*all)) : nullptr;
        if (!result && get_TableEx()) result = get_TableEx()->SelectNoneRecords();
    } else {
        n->Invert();
        smart_ptr<BitSet> within = SelectionOrAll_(selection);
        if (within)
            n->Intersection(*within);
        else
            n->Clear();
        result = NullIfEmpty(n);
    }
    mStatistics.Increment(Field_Statistics::kNullSearches);
    EndChild(child, "FindNotNulls", Count(result));
    return result;
}

smart_ptr<BitSet> Field_Imp::InvertSelection_WithExplain(smart_ptr<BitSet> set, Node_Explain* node) const {
    Node_Explain* child = StartChild(node, "Field", mName);
    I_TableEx* table = get_TableEx();
    smart_ptr<BitSet> inverted = table ? table->InvertSelection_WithExplain(set, child) : nullptr;
    smart_ptr<BitSet> result;
    // No record outside the set: nothing is left to search among.
    if (inverted && !inverted->get_IsEmpty()) result = FindNotNulls_WithExplain(inverted, kSearchUseIndex, child);
    EndChild(child, "InvertSelection", Count(result));
    return result;
}

smart_ptr<BitSet> Field_Imp::FindDistinct(smart_ptr<BitSet> selection, ESearch) const {
    I_TableEx* table = get_TableEx();
    if (!table || table->get_RecordCount() == 0) return nullptr;
    smart_ptr<BitSet> records = SelectionOrAll_(selection);
    smart_ptr<BitSet> result = table->SelectNoneRecords();
    if (!records) return result;
    // One record per distinct value: the first in ascending RecID order.
    struct Less {
        bool operator()(smart_ptr<I_Value> const& a, smart_ptr<I_Value> const& b) const {
            return a->Compare(*b, kCompareDefault) < 0;
        }
    };
    std::map<smart_ptr<I_Value>, RecID, Less> seen;
    smart_ptr<I_Value> buffer = mpValue->Clone(false);
    records->ForEach([&](RecID id) {
        ReadValue(id, buffer.get());
        if (seen.emplace(buffer, id).second) buffer = mpValue->Clone(false);
    });
    for (auto const& [value, id] : seen) result->Include(id);
    return result;
}

}  // namespace orx
