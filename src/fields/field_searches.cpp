// Field_Imp: searches for values, ranges, lists, NULLs and distinct values.
// A field without an index answers them by a full scan of its cells.
#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "fields/explain_steps.h"
#include "fields/field_scan_split.h"
#include "fields/field_imp.h"
#include "fields/formulas.h"
#include "fields/join_column.h"
#include "kernel/errors/exceptions.h"
#include "indexes/i_index.h"
#include "kernel/objects/index_usability.h"
#include "planner/plan/i_node_explain.h"
#include "storage/files/file_spans.h"
#include "tasks/parallel_parts.h"
#include "tables/i_table_ex.h"
#include "zshared/values/cell_match.h"
#include "zshared/values/convert_value.h"
#include "zshared/values/field_types.h"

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

std::atomic<std::size_t> gFieldScan_CellsPerTask{std::size_t(1) << 20};

I_Index* Field_Imp::SearchIndex_() const { return mpStorage ? mpStorage->get_IndexFile(true).get() : nullptr; }

RecID Field_Imp::PhysicalCount_() const {
    I_TableEx* t = get_TableEx();
    return t ? t->get_PhysicalRecordCount() : 0;
}

namespace {

// Whether the value is longer than any the field holds, so none of them: a
// value of a wider field (a foreign key's pointer wider than its key) is one
// when it fits.
bool LongerThanHeld(I_Value const& value, I_Value const& held) {
    return value.get_MaxChars() > held.get_MaxChars() && !value.get_IsNull() &&
           value.get_Length() > held.get_MaxChars();
}

}  // namespace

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

template <class T>
std::uint64_t LoadCell(char const* bytes) {
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
}


// Calls cells(part, bytes, firstWord, words) for the cells of the records
// of the selection words [first, last) (64 records a word, record 64 * w + 1
// first) that the file holds, `width` bytes each, where they lie (a memory
// file's bytes or the cache's pages); answers the word from which on the
// file holds none (their cells read as zero bytes, as new cells are). A
// large range is cut into page-aligned ranges of the file, at most `parts`,
// one a worker task: a page holds whole words of cells, so each task visits
// words of its own.
template <class Cells>
std::size_t VisitCellWordsInParts(I_LogicalFile& file, unsigned width, std::size_t first, std::size_t last,
                                  std::size_t parts, Cells const& cells) {
    std::uint64_t const wordBytes = 64 * std::uint64_t(width);
    std::vector<std::size_t> ends(std::max<std::size_t>(parts, 1), first);  // words each part visited
    VisitFileBytesInParts(file, first * wordBytes, (last - first) * wordBytes, parts,
                          [&](std::size_t part, FileSpan const* spans, std::size_t n) {
                              for (std::size_t i = 0; i < n; ++i) {
                                  std::size_t word = static_cast<std::size_t>(spans[i].offset / wordBytes);
                                  std::size_t whole = static_cast<std::size_t>(spans[i].length / wordBytes);
                                  if (whole) cells(part, spans[i].data, word, whole);
                                  ends[part] = word + whole;
                                  if (auto rest = static_cast<std::uint32_t>(spans[i].length % wordBytes)) {
                                      // The file ends inside this word: the missing cells are zeros.
                                      alignas(64) char tail[512] = {};
                                      std::memcpy(tail, spans[i].data + whole * wordBytes, rest);
                                      cells(part, tail, word + whole, 1);
                                      ends[part] = word + whole + 1;
                                  }
                              }
                          });
    return *std::max_element(ends.begin(), ends.end());
}

// The selection words [first, last) of the records, less empty words at
// either end.
std::pair<std::size_t, std::size_t> SelectedWords(BitSet const& records) {
    std::uint64_t const* sel = records.get_Words();
    std::size_t const wordCount = records.get_WordCount();
    std::size_t first = 0;
    while (first < wordCount && sel[first] == 0) ++first;
    std::size_t last = wordCount;
    while (last > first && sel[last - 1] == 0) --last;
    return {first, last};
}

// Marks in `out` the records of `records` less the NULL ones whose cell
// passes `match`; answers the number marked. match(cells, words, selected
// words, null words or null, null words left, out words) tests the cells of
// `words` result words and answers how many it marked; each task writes
// words of its own. Cells past the file's end pass when `zeroPasses`.
template <class Match>
RecID ScanCellsInParts(I_LogicalFile& file, unsigned width, BitSet const& records, BitSet const* nulls,
                       std::uint64_t* out, bool zeroPasses, Match const& matchCells) {
    std::uint64_t const* sel = records.get_Words();
    std::uint64_t const* nullWords = nulls ? nulls->get_Words() : nullptr;
    std::size_t nullCount = nulls ? nulls->get_WordCount() : 0;
    auto const [first, last] = SelectedWords(records);
    if (first == last) return 0;
    std::size_t parts = ParallelPartsFor((last - first) * 64, gFieldScan_CellsPerTask.load());
    std::vector<std::uint64_t> counts(parts, 0);
    std::size_t const done =
        VisitCellWordsInParts(file, width, first, last, parts,
                              [&](std::size_t part, char const* cells, std::size_t firstWord, std::size_t words) {
                                  std::size_t nullsLeft = firstWord < nullCount ? nullCount - firstWord : 0;
                                  counts[part] += matchCells(cells, words, sel + firstWord,
                                                             nullWords ? nullWords + firstWord : nullptr,
                                                             nullsLeft, out + firstWord);
                              });
    std::uint64_t found = 0;
    for (std::uint64_t c : counts) found += c;
    // Words past the file's end: every cell is zero.
    if (zeroPasses) {
        for (std::size_t w = done; w < last; ++w) {
            std::uint64_t mask = sel[w];
            if (w < nullCount) mask &= ~nullWords[w];
            out[w] |= mask;
            found += static_cast<std::uint64_t>(std::popcount(mask));
        }
    }
    return static_cast<RecID>(found);
}

RecID ScanEqualCells(I_LogicalFile& file, unsigned width, std::uint64_t key, BitSet const& records,
                     BitSet const* nulls, std::uint64_t* out) {
    return ScanCellsInParts(file, width, records, nulls, out, key == 0,
                            [&](char const* cells, std::size_t words, std::uint64_t const* sel,
                                std::uint64_t const* nullWords, std::size_t nullsLeft, std::uint64_t* to) {
                                return cellmatch::MatchEqual(cells, width, key, words, sel, nullWords, nullsLeft, to);
                            });
}

// As ScanEqualCells for the cells in (or outside) the range.
RecID ScanRangeCells(I_LogicalFile& file, unsigned width, cellmatch::CellRange const& range, BitSet const& records,
                     BitSet const* nulls, std::uint64_t* out) {
    return ScanCellsInParts(file, width, records, nulls, out, cellmatch::RangePasses(range, width, 0),
                            [&](char const* cells, std::size_t words, std::uint64_t const* sel,
                                std::uint64_t const* nullWords, std::size_t nullsLeft, std::uint64_t* to) {
                                return cellmatch::MatchRange(cells, width, range, words, sel, nullWords, nullsLeft,
                                                             to);
                            });
}

// The cells a one-range predicate passes, as a cell range of the width:
// the bounds' images moved into the cells' unsigned order, an excluded
// bound stepped inward. False when a bound is not of the field's type.
bool CellRangeOf(I_Value const* left, bool leftIncluded, I_Value const* right, bool rightIncluded,
                 std::uint32_t type, unsigned width, bool isSigned, std::uint64_t (*image)(I_Value const&, unsigned),
                 cellmatch::CellRange& out) {
    if ((left && left->get_Type() != type) || (right && right->get_Type() != type)) return false;
    std::uint64_t mask = width >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * width)) - 1;
    std::uint64_t flip = isSigned ? std::uint64_t(1) << (8 * width - 1) : 0;
    std::uint64_t low = 0, high = mask;
    bool empty = false;
    if (left) {
        low = (image(*left, width) ^ flip) & mask;
        if (!leftIncluded) {
            if (low == mask) empty = true;
            else ++low;
        }
    }
    if (right) {
        high = (image(*right, width) ^ flip) & mask;
        if (!rightIncluded) {
            if (high == 0) empty = true;
            else --high;
        }
    }
    if (empty || low > high) {
        low = mask;
        high = 0;
    }
    out.low = low ^ flip;
    out.high = high ^ flip;
    out.isSigned = isSigned;
    return true;
}

// Whether the sorted keys hold the key: a search without branches on the
// comparisons, which a scan's random cells would mispredict.
bool SortedKeysHold(std::uint64_t const* keys, std::size_t n, std::uint64_t key) {
    std::uint64_t const* at = keys;
    while (n > 1) {
        std::size_t half = n / 2;
        at = at[half] <= key ? at + half : at;
        n -= half;
    }
    return *at == key;
}

// As ScanEqualCells for a cell equal to any of the sorted keys (not empty).
template <class Cell>
RecID ScanCellsInKeys(I_LogicalFile& file, std::vector<std::uint64_t> const& keys, BitSet const& records,
                      BitSet const* nulls, std::uint64_t* out) {
    bool zeroPasses = keys.front() == 0;
    return ScanCellsInParts(
        file, sizeof(Cell), records, nulls, out, zeroPasses,
        [&](char const* cells, std::size_t words, std::uint64_t const* sel, std::uint64_t const* nullWords,
            std::size_t nullsLeft, std::uint64_t* to) {
            std::uint64_t found = 0;
            for (std::size_t w = 0; w < words; ++w) {
                std::uint64_t mask = sel[w];
                if (w < nullsLeft) mask &= ~nullWords[w];
                std::uint64_t hits = 0;
                char const* word = cells + w * 64 * sizeof(Cell);
                while (mask) {
                    int bit = std::countr_zero(mask);
                    mask &= mask - 1;
                    std::uint64_t cell = LoadCell<Cell>(word + bit * sizeof(Cell));
                    if (SortedKeysHold(keys.data(), keys.size(), cell)) hits |= std::uint64_t(1) << bit;
                }
                to[w] |= hits;
                found += static_cast<std::uint64_t>(std::popcount(hits));
            }
            return found;
        });
}

// The low `width` bytes of an integer value's image, as its cell holds them.
std::uint64_t CellImage(I_Value const& v, unsigned width) {
    switch (width) {
        case 1: return static_cast<std::uint8_t>(*v.begin());
        case 2: return LoadCell<std::uint16_t>(v.begin());
        case 4: return LoadCell<std::uint32_t>(v.begin());
        default: return LoadCell<std::uint64_t>(v.begin());
    }
}

// Integer types whose cells order as their values do: signed or unsigned
// numbers of the cell's width (a Money cell holds a double).
bool OrdersByCell(std::uint32_t type) { return IsIntegerType(type) && type != kTypeMoney; }

}  // namespace

bool Field_Imp::ScanCells_(BitSet const& records, Predicate_Field const& predicate, bool skipNulls,
                           BitSet& result) const {
    I_Value const* x = predicate.get_EqualValue();
    ValueList const* list = x ? nullptr : predicate.get_EqualValues();
    I_Value const* notX = x || list ? nullptr : predicate.get_NotEqualValue();
    // One range, or several (an OR of ranges, NOT BETWEEN): each tested in
    // turn, the passes or-ed together.
    std::vector<Predicate_Field const*> ranges;
    if (!x && !list && !notX) {
        I_Value const* l = nullptr;
        I_Value const* r = nullptr;
        bool li = false, ri = false;
        if (predicate.get_RangeBounds(l, li, r, ri))
            ranges.push_back(&predicate);
        else
            for (std::size_t i = 0; Predicate_Field const* one = predicate.get_RangeAt(i); ++i) ranges.push_back(one);
    }
    bool isRange = !ranges.empty();
    if (x ? x->get_IsNull() : list ? list->empty() : !notX && !isRange) return false;
    if (notX && notX->get_IsNull()) return false;
    I_LogicalFile* file = mpStorage ? mpStorage->get_File() : nullptr;
    if (!file || !mpStorageMaster || !mpStorageMaster->get_HasPlainCells()) return false;
    std::uint32_t type = get_Type();
    if (!skipNulls || file->get_NeedByteSwap() || !IsIntegerType(type)) return false;
    if ((notX || isRange) && !OrdersByCell(type)) return false;
    if ((x && x->get_Type() != type) || (notX && notX->get_Type() != type)) return false;
    if (list)
        for (auto const& item : *list)
            if (!item || item->get_IsNull() || item->get_Type() != type) return false;
    if (result.get_MaxValue() < records.get_MaxValue()) return false;
    std::uint32_t w = mpValue->get_StorageSize();
    if (w != 1 && w != 2 && w != 4 && w != 8) return false;
    bool isSigned = mpValue->get_Category() == vcIntegerType;
    std::vector<cellmatch::CellRange> cellRanges;
    if (notX) {
        cellmatch::CellRange range;
        range.low = range.high = CellImage(*notX, w);
        range.isSigned = isSigned;
        range.outside = true;
        cellRanges.push_back(range);
    }
    for (Predicate_Field const* one : ranges) {
        I_Value const* left = nullptr;
        I_Value const* right = nullptr;
        bool leftIncluded = false, rightIncluded = false;
        cellmatch::CellRange range;
        if (!one->get_RangeBounds(left, leftIncluded, right, rightIncluded) ||
            !CellRangeOf(left, leftIncluded, right, rightIncluded, type, w, isSigned, CellImage, range))
            return false;
        cellRanges.push_back(range);
    }
    // NULL records never match; the rest pass exactly when their cells do,
    // byte for byte for equality, in the width's signed or unsigned order
    // for a range.
    smart_ptr<BitSet> nulls = mpStorageMaster->FindNulls();
    auto* out = reinterpret_cast<std::uint64_t*>(result.get_BitsArray());
    RecID found = 0;
    if (x) {
        found = ScanEqualCells(*file, w, CellImage(*x, w), records, nulls.get(), out);
    } else if (list) {
        std::vector<std::uint64_t> keys;
        keys.reserve(list->size());
        for (auto const& item : *list) keys.push_back(CellImage(*item, w));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        switch (w) {
            case 1: found = ScanCellsInKeys<std::uint8_t>(*file, keys, records, nulls.get(), out); break;
            case 2: found = ScanCellsInKeys<std::uint16_t>(*file, keys, records, nulls.get(), out); break;
            case 4: found = ScanCellsInKeys<std::uint32_t>(*file, keys, records, nulls.get(), out); break;
            default: found = ScanCellsInKeys<std::uint64_t>(*file, keys, records, nulls.get(), out); break;
        }
    } else {
        for (cellmatch::CellRange const& range : cellRanges)
            found = ScanRangeCells(*file, w, range, records, nulls.get(), out);
    }
    // Ranges that overlap mark some records twice: count what they marked.
    if (cellRanges.size() > 1)
        result.RecountItems();
    else
        result.put_ItemCount(found);
    mStatistics.counters[Field_Statistics::kReads] += records.get_Count();
    return true;
}

namespace {

// Calls put(i, cell bytes) for the records ids[i * stride] (ascending,
// non-zero, i < count) whose `width`-byte cells the file holds, in order,
// the cells read where they lie; answers how many it reached (the rest lie
// past the file's end). False when the ids are not ascending.
template <class Put>
bool VisitCellsOf(I_LogicalFile& file, std::uint32_t const* ids, std::size_t stride, std::size_t count,
                  unsigned width, std::size_t& reached, Put put) {
    reached = 0;
    for (std::size_t i = 1; i < count; ++i)
        if (ids[i * stride] <= ids[(i - 1) * stride] || ids[i * stride] == 0) return false;
    if (ids[0] == 0) return false;
    std::uint64_t first = std::uint64_t(ids[0] - 1) * width;
    std::uint64_t end = std::uint64_t(ids[(count - 1) * stride]) * width;
    std::size_t i = 0;
    VisitFileBytes(file, first, end - first, [&](FileSpan const* spans, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            std::uint64_t spanEnd = spans[k].offset + spans[k].length;
            for (; i < count; ++i) {
                std::uint64_t at = std::uint64_t(ids[i * stride] - 1) * width;
                if (at + width > spanEnd) break;
                put(i, spans[k].data + (at - spans[k].offset));
            }
        }
    });
    reached = i;
    return true;
}

}  // namespace

bool Field_Imp::ReadCellImages32(std::uint32_t const* ids, std::uint32_t* out, std::size_t stride,
                                 std::size_t count, std::uint32_t bias, std::uint32_t nullImage) const {
    I_LogicalFile* file = mpStorage ? mpStorage->get_File() : nullptr;
    if (count == 0 || !file || !mpStorageMaster || !mpStorageMaster->get_HasPlainCells() ||
        file->get_NeedByteSwap() || !IsIntegerType(get_Type()) || mpValue->get_StorageSize() != 4)
        return false;
    std::size_t i = 0;
    if (!VisitCellsOf(*file, ids, stride, count, 4, i, [&](std::size_t j, char const* cell) {
            out[j * stride] = static_cast<std::uint32_t>(LoadCell<std::uint32_t>(cell)) + bias;
        }))
        return false;
    // Cells past the file's end read as zero bytes, as new cells are.
    for (; i < count; ++i) out[i * stride] = bias;
    if (smart_ptr<BitSet> nulls = mpStorageMaster->FindNulls(); nulls && !nulls->get_IsEmpty()) {
        for (std::size_t j = 0; j < count; ++j)
            if (nulls->Contains(ids[j * stride])) out[j * stride] = nullImage;
    }
    mStatistics.counters[Field_Statistics::kReads] += count;
    return true;
}

namespace {

// Calls with(load) with the load that reads a cell of the type as
// ReadCells64 answers it, and answers what it answers; false where the
// field's cells are of no such type or not `width` bytes.
template <class With>
bool WithCellLoad(std::uint32_t type, unsigned width, With const& with) {
    auto widened = [](auto cell) { return [](char const* bytes) { return LoadCell<decltype(cell)>(bytes); }; };
    switch (type) {
        case kTypeByte: return width == 1 && with(widened(std::uint8_t()));
        case kTypeShort: return width == 2 && with(widened(std::int16_t()));
        case kTypeUShort: return width == 2 && with(widened(std::uint16_t()));
        case kTypeLong:
        case kTypeDate: return width == 4 && with(widened(std::int32_t()));
        case kTypeULong:
        case kTypeTime: return width == 4 && with(widened(std::uint32_t()));
        case kTypeLLong:
        case kTypeULLong:
        case kTypeDouble:
        case kTypeDateTime: return width == 8 && with(widened(std::uint64_t()));
        case kTypeFloat:
            return width == 4 && with([](char const* bytes) {
                       float f;
                       std::memcpy(&f, bytes, sizeof f);
                       return std::bit_cast<std::uint64_t>(static_cast<double>(f));
                   });
        default: return false;
    }
}

}  // namespace

I_LogicalFile* Field_Imp::PlainCellsFile_() const {
    I_LogicalFile* file = mpStorage ? mpStorage->get_File() : nullptr;
    if (!file || !mpStorageMaster || !mpStorageMaster->get_HasPlainCells() || file->get_NeedByteSwap()) return nullptr;
    return file;
}

bool Field_Imp::ReadCells64(std::uint32_t const* ids, std::uint64_t* out, std::size_t count) const {
    I_LogicalFile* file = PlainCellsFile_();
    if (count == 0 || !file) return false;
    std::uint32_t const width = mpValue->get_StorageSize();
    std::size_t i = 0;
    bool const read = WithCellLoad(get_Type(), width, [&](auto load) {
        return VisitCellsOf(*file, ids, 1, count, width, i, [&](std::size_t j, char const* cell) { out[j] = load(cell); });
    });
    if (!read) return false;
    for (; i < count; ++i) out[i] = 0;
    mStatistics.counters[Field_Statistics::kReads] += count;
    return true;
}

I_LogicalFile* Field_Imp::ValueBytesFile_() const {
    I_LogicalFile* file = PlainCellsFile_();
    if (!file) return nullptr;
    switch (get_Type()) {
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeLong:
        case kTypeULong:
        case kTypeLLong:
        case kTypeULLong:
        case kTypeFloat:
        case kTypeDouble: break;
        default: return nullptr;
    }
    // The value keeps the cell's bytes as they are stored.
    std::uint32_t const width = mpValue->get_StorageSize();
    return width != 0 && mpValue->get_BinaryRepresentationByteLength() == width ? file : nullptr;
}

bool Field_Imp::ReadCellBytes(std::uint32_t const* ids, char* out, std::uint8_t* nulls, std::size_t count) const {
    I_LogicalFile* file = ValueBytesFile_();
    if (count == 0 || !file) return false;
    std::uint32_t const width = mpValue->get_StorageSize();
    std::size_t i = 0;
    if (!VisitCellsOf(*file, ids, 1, count, width, i,
                      [&](std::size_t j, char const* cell) { std::memcpy(out + j * width, cell, width); }))
        return false;
    // Cells past the file's end read as zero bytes, as new cells are.
    std::memset(out + i * width, 0, (count - i) * width);
    mpStorageMaster->ReadNulls(ids, nulls, count);
    mStatistics.counters[Field_Statistics::kReads] += count;
    return true;
}

bool Field_Imp::VisitCells64(BitSet const& records, std::size_t parts, CellWordsVisit const& visit) const {
    I_LogicalFile* file = PlainCellsFile_();
    if (!file) return false;
    // Plain names, not a structured binding: the lambdas below capture them.
    std::pair<std::size_t, std::size_t> const selected = SelectedWords(records);
    std::size_t const first = selected.first, last = selected.second;
    std::uint32_t const width = mpValue->get_StorageSize();
    // The cells of a block of words are widened into a buffer of the
    // task's own, small enough to stay in its cache.
    constexpr std::size_t kBlockWords = 16;
    bool const read = WithCellLoad(get_Type(), width, [&](auto load) {
        if (first == last) return true;
        std::size_t const done = VisitCellWordsInParts(
            *file, width, first, last, parts,
            [&](std::size_t part, char const* bytes, std::size_t firstWord, std::size_t words) {
                std::uint64_t block[kBlockWords * 64];
                for (std::size_t w = 0; w < words; w += kBlockWords) {
                    std::size_t const n = std::min(kBlockWords, words - w);
                    char const* at = bytes + w * 64 * width;
                    for (std::size_t c = 0; c < n * 64; ++c) block[c] = load(at + c * width);
                    visit(part, firstWord + w, n, block);
                }
            });
        // Words past the file's end: their cells are zero bytes.
        std::uint64_t const zeros[kBlockWords * 64] = {};
        for (std::size_t w = done; w < last; w += kBlockWords) visit(0, w, std::min(kBlockWords, last - w), zeros);
        return true;
    });
    if (read) mStatistics.counters[Field_Statistics::kReads] += records.get_Count();
    return read;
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
    if (skipNulls && predicate->get_TestsUnits() && result->get_MaxValue() >= records->get_MaxValue() &&
        ScanTexts_(*records, *predicate, *result))
        return NullIfEmpty(result);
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
    mGone.Check();
    smart_ptr<I_Value const> v = CastValueType(value);
    if (!v || v->get_IsNull()) return get_Nullable() ? FindNulls(selection) : nullptr;
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source())
        return j.Search(selection.get(), false, [&](I_FieldEx& f, smart_ptr<BitSet> r) { return f.FindValue(v, r, kind); });
    if (I_Index* index = SearchIndex_(); IsIndexSearchAvailable(this, index, v.get(), kind))
        return FinishIndexResult(index->FindAsBitSet(*v, PhysicalCount_()), selection);
    return Find_NotIndexed(selection, smart_ptr<Predicate_Field const>(new Predicate_Field_Equal_Value(v)), true,
                           nullptr);
}

smart_ptr<BitSet> Field_Imp::FindNotValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                          ESearch kind) const {
    mGone.Check();
    smart_ptr<I_Value const> v = CastValueType(value);
    if (!v || v->get_IsNull()) return FindNotNulls(selection, kind);
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source())
        return j.Search(selection.get(), false,
                        [&](I_FieldEx& f, smart_ptr<BitSet> r) { return f.FindNotValue(v, r, kind); });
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
    mGone.Check();
    smart_ptr<I_Value const> v = CastValueType(value);
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source()) {
        smart_ptr<BitSet> rows = FindValue(v, selection, kind);
        if (!rows || rows->get_IsEmpty()) return nullptr;
        return smart_ptr<ArraySet>(new ArraySet(*rows, limit == 0 ? kMaxRecID : limit));
    }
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
    mGone.Check();
    if (value && LongerThanHeld(*value, *mpValue)) return 0;
    return FindFirst(std::move(value), std::move(selection), kind);
}

RecID Field_Imp::FindFirst(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection, ESearch kind) const {
    mGone.Check();
    // A value searched through the index over the whole table: the first
    // record straight from its page, no set made for it.
    if (value && !value->get_IsNull() && !selection && !JoinColumn::Of(*this).get_Source()) {
        smart_ptr<I_Value const> v = CastValueType(value);
        if (I_Index* index = SearchIndex_(); v && !v->get_IsNull() && IsIndexSearchAvailable(this, index, v.get(), kind)) {
            ArraySet found(1);
            std::uint32_t limit = 1;
            index->FindValue(*v, found, limit);
            return found.get_IsEmpty() ? 0 : found.get_ItemAt(1);
        }
    }
    smart_ptr<ArraySet> s = FindValueAsArraySet(value, selection, 1, kind);
    return (s && !s->get_IsEmpty()) ? s->get_ItemAt(1) : 0;
}

bool Field_Imp::ValueExists(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection, std::uint32_t* count,
                            ESearch kind) const {
    mGone.Check();
    smart_ptr<I_Value const> v = CastValueType(value);
    if (v && LongerThanHeld(*v, *mpValue)) {
        if (count) *count = 0;
        return false;
    }
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source()) {
        std::uint32_t n = Count(FindValue(v, selection, kind));
        if (count) *count = n;
        return n != 0;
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
    mGone.Check();
    if (!range) throw xMethodError(0x9050B, "FindRange", "range");
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source())
        return j.Search(selection.get(), false,
                        [&](I_FieldEx& f, smart_ptr<BitSet> r) { return f.FindRange(range, r, kind); });
    smart_ptr<Range const> r = CastRangeType(range);
    if (I_Index* index = ListIndex_(kind))
        return FinishIndexResult(index->FindAsBitSet(*r, PhysicalCount_()), selection);
    return Find_NotIndexed(selection, MakeRangePredicate(r), true, nullptr);
}

smart_ptr<ArraySet> Field_Imp::FindRangeAsArraySet(smart_ptr<Range const> range, smart_ptr<BitSet> selection,
                                                   std::uint32_t limit, ESearch kind) const {
    mGone.Check();
    if (!range) throw xMethodError(0x9050B, "FindRangeAsArraySet", "range");
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source()) {
        smart_ptr<BitSet> rows = FindRange(range, selection, kind);
        if (!rows || rows->get_IsEmpty()) return nullptr;
        return smart_ptr<ArraySet>(new ArraySet(*rows, limit == 0 ? kMaxRecID : limit));
    }
    smart_ptr<Range const> r = CastRangeType(range);
    if (I_Index* index = ListIndex_(kind))
        return IndexArraySet_(index->FindAsArraySet(*r, selection ? kMaxRecID : limit), selection, limit);
    return ScanAsArraySet_(selection, MakeRangePredicate(r), limit);
}

smart_ptr<BitSet> Field_Imp::FindValues(ValueList& values, smart_ptr<BitSet> selection, ESearch kind) const {
    mGone.Check();
    bool hasNull = CastValues_(values);
    // A NULL of the list takes the rows without a record too.
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source())
        return j.Search(selection.get(), hasNull,
                        [&](I_FieldEx& f, smart_ptr<BitSet> r) { return f.FindValues(values, r, kind); });
    if (I_Index* index = ListIndex_(kind); index && (get_Nullable() || !hasNull))
        return FinishIndexResult(index->FindAsBitSet(values, PhysicalCount_()), selection);
    return Find_NotIndexed(selection, smart_ptr<Predicate_Field const>(new Predicate_Field_Equal_Values(values)), true,
                           nullptr);
}

smart_ptr<BitSet> Field_Imp::FindRanges(RangeList& ranges, smart_ptr<BitSet> selection, ESearch kind) const {
    mGone.Check();
    RefuseNullRanges_(ranges, "FindRanges");
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source())
        return j.Search(selection.get(), false,
                        [&](I_FieldEx& f, smart_ptr<BitSet> r) { return f.FindRanges(ranges, r, kind); });
    for (auto& r : ranges) r = CastRangeType(r);
    if (I_Index* index = ListIndex_(kind))
        return FinishIndexResult(index->FindAsBitSet(ranges, PhysicalCount_()), selection);
    return Find_NotIndexed(selection, smart_ptr<Predicate_Field const>(new Predicate_Field_Ranges(ranges)), true,
                           nullptr);
}

smart_ptr<BitSet> Field_Imp::FindValuesAndRanges(ValueList& values, RangeList& ranges, smart_ptr<BitSet> selection,
                                                 ESearch kind) const {
    mGone.Check();
    RefuseNullRanges_(ranges, "FindValuesAndRanges");
    bool hasNull = CastValues_(values);
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source())
        return j.Search(selection.get(), hasNull, [&](I_FieldEx& f, smart_ptr<BitSet> r) {
            return f.FindValuesAndRanges(values, ranges, r, kind);
        });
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

void Field_Imp::RefuseNullRanges_(RangeList const& ranges, char const* operation) {
    for (auto const& r : ranges)
        if (!r) throw xMethodError(0x9050B, operation, "ranges");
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
    mGone.Check();
    // The missing side of an outer row is NULL.
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source())
        return j.Search(selection.get(), true, [&](I_FieldEx& f, smart_ptr<BitSet> r) {
            return f.FindNulls_WithExplain(r, kind, node);
        });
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
    mGone.Check();
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source()) {
        smart_ptr<BitSet> rows = j.Search(selection.get(), false, [&](I_FieldEx& f, smart_ptr<BitSet> r) {
            return f.FindNotNulls_WithExplain(r, kind, node);
        });
        // Returned also when it is empty, as for any field.
        if (!rows && get_TableEx()) rows = get_TableEx()->SelectNoneRecords();
        return rows;
    }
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
    mGone.Check();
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
    mGone.Check();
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
