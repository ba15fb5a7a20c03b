// Copies of a column's values for a walk over records in any order.
//
// A sorted result reads each record of its original at a random place in
// every column: one page-cache lookup, and for texts one page check and a
// search, per cell. The copy reads its column a chunk of FieldCellRun at a
// time when a record of that chunk is first asked for, and keeps every
// chunk it read, so a walk over a dense selection reads each stored page
// about once. A write of stored bytes after the copy was made ends it (the
// walk reads value by value from there), as does a failed read or a copy
// past its budget. A copy for a walk in record order keeps only the chunk
// it read last: each chunk is asked for once, then never again. A sorted
// walk fills runs of its next rows from the copy, column by column, so that
// the random reads of a column's cells are in flight together.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "expressions/field_nodes/field_cell_run.h"
#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "storage/files/cell_copy_epoch.h"
#include "tables/column_run.h"
#include "tables/table_hooks.h"
#include "zshared/values/i_value.h"

namespace orx {
namespace {

// A cell's bytes, the common widths copied without a call.
inline void CopyCell(void* to, char const* cell, std::uint32_t width) {
    switch (width) {
        case 4: std::memcpy(to, cell, 4); break;
        case 8: std::memcpy(to, cell, 8); break;
        default: std::memcpy(to, cell, width);
    }
}

class FieldColumnCopy final : public ColumnCopy {
public:
    // Past this many bytes of copies a column reads the rest value by value.
    static constexpr std::size_t kBudget = std::size_t(256) << 20;

    FieldColumnCopy(std::unique_ptr<FieldCellRun> run, std::uint64_t* reads, bool inOrder)
        : mRun(std::move(run)), mReads(reads), mWidth(mRun->get_Width()), mEpoch(cell_copies::Epoch()),
          mInOrder(inOrder) {
        // The copy counts the reads it serves, not the run's chunk loads.
        mRun->StopCounting();
    }

    bool Read(RecID id, I_Value& value) override {
        if (mBroken || id == 0 || cell_copies::Epoch() != mEpoch) return Break();
        std::size_t i = 0;
        Chunk const* held = ChunkOf(id, i);
        if (!held) return false;
        Chunk const& chunk = *held;
        if (mReads) ++*mReads;
        bool const isNull = (chunk.nulls[i / 8] >> (i % 8)) & 1;
        value.put_IsNull(isNull);
        if (isNull) return true;
        if (mWidth == 0) {
            char16_t const* text = chunk.texts.data() + chunk.ends[i];
            value.put_String(text, chunk.texts.data() + chunk.ends[i + 1]);
            return true;
        }
        char const* cell = chunk.cells.data() + i * mWidth;
        CopyCell(value.begin(), cell, mWidth);
        return true;
    }

    bool FillRun(RecID const* ids, std::size_t count) override {
        // In record order chunks go as the next comes: the run's texts would lose theirs.
        if (mInOrder) return false;
        if (mBroken || cell_copies::Epoch() != mEpoch) return Break();
        if (!Locate(ids, count)) return false;
        mRunNulls.resize(count);
        if (mWidth != 0) {
            mRunCells.resize(count * mWidth);
            TakeCells(mPlaces, [&](std::size_t k, char const* cell) {
                mRunNulls[k] = cell == nullptr;
                if (cell) CopyCell(mRunCells.data() + k * mWidth, cell, mWidth);
            });
            return true;
        }
        std::size_t const units = LocateTexts(mPlaces, mRunSpans, [&](std::size_t k, bool isNull) { mRunNulls[k] = isNull; });
        mRunTexts.resize(units);
        mRunEnds.assign(1, 0);
        TakeTexts(mRunSpans, [&](std::size_t, char16_t const* text, std::uint32_t length) {
            std::uint32_t const at = mRunEnds.back();
            if (length != 0) std::memcpy(mRunTexts.data() + at, text, 2 * std::size_t(length));
            mRunEnds.push_back(at + length);
        });
        return true;
    }

    bool ReadFromRun(std::size_t k, I_Value& value) override {
        if (mBroken || k >= mRunNulls.size() || cell_copies::Epoch() != mEpoch) return Break();
        if (mReads) ++*mReads;
        bool const isNull = mRunNulls[k] != 0;
        value.put_IsNull(isNull);
        if (isNull) return true;
        if (mWidth == 0) {
            value.put_String(mRunTexts.data() + mRunEnds[k], mRunTexts.data() + mRunEnds[k + 1]);
            return true;
        }
        char const* cell = mRunCells.data() + k * mWidth;
        CopyCell(value.begin(), cell, mWidth);
        return true;
    }

    bool AppendCells(RecID const* ids, std::size_t count, ColumnRun& run) override {
        if (mBroken || cell_copies::Epoch() != mEpoch) return Break();
        // In record order a chunk goes as the next comes: read in place.
        if (mInOrder) return AppendInPlace(ids, count, run);
        if (!Hold(ids, count)) return false;
        AppendHeld(ids, count, run);
        Served(count);
        return true;
    }

    bool Held(RecID const* ids, std::size_t count) const override {
        if (mInOrder || !Current() || count == 0) return false;
        RecID least = ids[0], most = ids[0];
        for (std::size_t k = 1; k < count; ++k) {
            least = std::min(least, ids[k]);
            most = std::max(most, ids[k]);
        }
        return least != 0 && (most - 1) / FieldCellRun::kChunk < mLeading;
    }

    bool Hold(RecID const* ids, std::size_t count) override {
        if (mInOrder) return false;
        if (mBroken || cell_copies::Epoch() != mEpoch) return Break();
        if (Held(ids, count)) return true;
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t i = 0;
            if (!ChunkOf(ids[k], i)) return false;
        }
        return true;
    }

    void AppendHeld(RecID const* ids, std::size_t count, ColumnRun& run) const override {
        // Each thread its own places: the copy itself is only read here.
        thread_local std::vector<Place> places;
        thread_local std::vector<Span> spans;
        places.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            RecID const at = ids[k] - 1;
            places[k] = {mChunks[at / FieldCellRun::kChunk].get(), static_cast<std::uint32_t>(at % FieldCellRun::kChunk)};
        }
        std::size_t const from = run.size();
        run.ends.resize(from + count);
        run.nulls.resize(from + count);
        std::size_t at = run.bytes.size();
        if (mWidth != 0) {
            run.bytes.resize(at + count * mWidth);
            char* bytes = run.bytes.data();
            TakeCells(places, [&](std::size_t k, char const* cell) {
                run.nulls[from + k] = cell == nullptr;
                if (cell) {
                    CopyCell(bytes + at, cell, mWidth);
                    at += mWidth;
                }
                run.ends[from + k] = static_cast<std::uint32_t>(at);
            });
            // A NULL keeps no bytes.
            run.bytes.resize(at);
            return;
        }
        std::size_t const units = LocateTexts(places, spans, [&](std::size_t k, bool isNull) { run.nulls[from + k] = isNull; });
        run.bytes.resize(at + 2 * units);
        char* bytes = run.bytes.data();
        TakeTexts(spans, [&](std::size_t k, char16_t const* text, std::uint32_t length) {
            if (length != 0) std::memcpy(bytes + at, text, 2 * std::size_t(length));
            at += 2 * std::size_t(length);
            run.ends[from + k] = static_cast<std::uint32_t>(at);
        });
    }

    bool Current() const override { return !mBroken && cell_copies::Epoch() == mEpoch; }

    void Served(std::size_t count) override {
        if (mReads) *mReads += count;
    }

    void Prefetch(RecID id) override {
        std::size_t const c = (id - 1) / FieldCellRun::kChunk;
        if (id == 0 || c >= mChunks.size() || !mChunks[c]) return;
        Chunk const& chunk = *mChunks[c];
        std::size_t const i = (id - 1) % FieldCellRun::kChunk;
        __builtin_prefetch(chunk.nulls.data() + i / 8);
        if (mWidth == 0) {
            __builtin_prefetch(chunk.ends.data() + i);
            __builtin_prefetch(chunk.texts.data() + chunk.ends[i]);
        } else {
            __builtin_prefetch(chunk.cells.data() + i * mWidth);
        }
    }

private:
    // How many rows ahead a run's reads are fetched.
    static constexpr std::size_t kAhead = 16;

    struct Chunk {
        std::vector<char> cells;             // plain cells, kChunk of mWidth bytes
        std::u16string texts;                // texts, one after another
        std::vector<std::uint32_t> ends;     // texts: record i's text is [ends[i], ends[i + 1])
        std::vector<unsigned char> nulls;    // a bit a record

        bool IsNull(std::size_t i) const { return (nulls[i / 8] >> (i % 8)) & 1; }
    };
    // Where a run's record lies: its chunk and its place there.
    struct Place {
        Chunk const* chunk;
        std::uint32_t i;
    };

    // Where each of the records lies (into mPlaces), every chunk they need
    // loaded and none let go before the end, so that the cells can then be
    // read some rows after they are asked for: the misses of rows at random
    // places are waited for together rather than one after another. False
    // when the copy can no longer answer.
    bool Locate(RecID const* ids, std::size_t count) {
        mPlaces.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t i = 0;
            Chunk const* held = ChunkOf(ids[k], i);
            if (!held) return false;
            mPlaces[k] = {held, static_cast<std::uint32_t>(i)};
        }
        return true;
    }
    // Where a located text lies in its chunk, and its length.
    using Span = std::pair<char16_t const*, std::uint32_t>;

    // Plain cells: take(k, cell) for each of the places, the cell null for
    // a NULL; each fetched kAhead places before.
    template <class Take>
    void TakeCells(std::vector<Place> const& places, Take const& take) const {
        std::size_t const count = places.size();
        for (std::size_t k = 0; k < count; ++k) {
            if (k + kAhead < count) {
                Place const& next = places[k + kAhead];
                __builtin_prefetch(next.chunk->cells.data() + std::size_t(next.i) * mWidth);
            }
            Place const& place = places[k];
            take(k, place.chunk->IsNull(place.i) ? nullptr : place.chunk->cells.data() + std::size_t(place.i) * mWidth);
        }
    }
    // Texts: where each of the places' texts lies (into spans; a NULL's
    // empty), its ends fetched kAhead places before; null(k, isNull) for
    // each. The code units of them all.
    template <class Null>
    std::size_t LocateTexts(std::vector<Place> const& places, std::vector<Span>& spans, Null const& null) const {
        std::size_t const count = places.size();
        spans.resize(count);
        std::size_t units = 0;
        for (std::size_t k = 0; k < count; ++k) {
            if (k + kAhead < count) {
                Place const& next = places[k + kAhead];
                __builtin_prefetch(next.chunk->ends.data() + next.i);
            }
            Place const& place = places[k];
            bool const isNull = place.chunk->IsNull(place.i);
            null(k, isNull);
            std::uint32_t const begin = place.chunk->ends[place.i];
            std::uint32_t const length = isNull ? 0 : place.chunk->ends[place.i + 1] - begin;
            spans[k] = {place.chunk->texts.data() + begin, length};
            units += length;
        }
        return units;
    }
    // take(k, text, length) for each span LocateTexts found, each fetched
    // kAhead places before.
    template <class Take>
    static void TakeTexts(std::vector<Span> const& spans, Take const& take) {
        std::size_t const count = spans.size();
        for (std::size_t k = 0; k < count; ++k) {
            if (k + kAhead < count) __builtin_prefetch(spans[k + kAhead].first);
            take(k, spans[k].first, spans[k].second);
        }
    }

    // AppendCells each from its chunk as it comes: cells of a fixed width
    // a stretch of records that follow one another at a time, texts a
    // record at a time.
    bool AppendInPlace(RecID const* ids, std::size_t count, ColumnRun& run) {
        std::size_t const from = run.size();
        run.ends.resize(from + count);
        run.nulls.resize(from + count);
        if (mWidth != 0) return AppendStretches(ids, count, run, from);
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t i = 0;
            Chunk const* held = ChunkOf(ids[k], i);
            if (!held) return false;
            Chunk const& chunk = *held;
            bool const isNull = chunk.IsNull(i);
            run.nulls[from + k] = isNull;
            if (!isNull) {
                std::size_t const at = run.bytes.size();
                std::size_t const n = 2 * std::size_t(chunk.ends[i + 1] - chunk.ends[i]);
                run.bytes.resize(at + n);
                if (n != 0) std::memcpy(run.bytes.data() + at, chunk.texts.data() + chunk.ends[i], n);
            }
            run.ends[from + k] = static_cast<std::uint32_t>(run.bytes.size());
        }
        if (mReads) *mReads += count;
        return true;
    }

    // AppendInPlace of fixed-width cells: the records of a chunk that follow
    // one another are copied together, NULLs (which keep no bytes) apart,
    // from the run's own chunk: in record order no copy of it is kept.
    bool AppendStretches(RecID const* ids, std::size_t count, ColumnRun& run, std::size_t from) {
        std::size_t at = run.bytes.size();
        run.bytes.resize(at + count * mWidth);
        for (std::size_t k = 0; k < count;) {
            std::size_t i = 0;
            InPlace chunk;
            if (!ReachInPlace(ids[k], chunk, i)) {
                run.bytes.resize(at);
                return false;
            }
            std::size_t n = 1;
            while (k + n < count && i + n < FieldCellRun::kChunk && ids[k + n] == ids[k] + n) ++n;
            char const* cells = chunk.at + i * mWidth;
            char* bytes = run.bytes.data();
            if (!AnyNullIn(chunk, i, n)) {
                std::memcpy(bytes + at, cells, n * mWidth);
                for (std::size_t j = 0; j < n; ++j) {
                    run.nulls[from + k + j] = false;
                    run.ends[from + k + j] = static_cast<std::uint32_t>(at + (j + 1) * mWidth);
                }
                at += n * mWidth;
            } else {
                for (std::size_t j = 0; j < n; ++j) {
                    bool const isNull = chunk.IsNull(i + j);
                    run.nulls[from + k + j] = isNull;
                    if (!isNull) {
                        CopyCell(bytes + at, cells + j * mWidth, mWidth);
                        at += mWidth;
                    }
                    run.ends[from + k + j] = static_cast<std::uint32_t>(at);
                }
            }
            k += n;
        }
        run.bytes.resize(at);
        if (mReads) *mReads += count;
        return true;
    }

    // Whether any of the chunk's records [i, i + n) is NULL.
    template <class Held>
    static bool AnyNullIn(Held const& chunk, std::size_t i, std::size_t n) {
        std::size_t const end = i + n;
        for (; i < end && i % 8 != 0; ++i)
            if (chunk.IsNull(i)) return true;
        for (; i + 8 <= end; i += 8)
            if (chunk.nulls[i / 8] != 0) return true;
        for (; i < end; ++i)
            if (chunk.IsNull(i)) return true;
        return false;
    }

    // The run's chunk where it lies, for a walk in record order: its cells
    // and NULL bits, valid until the run's next read.
    struct InPlace {
        char const* at = nullptr;
        unsigned char const* nulls = nullptr;

        bool IsNull(std::size_t i) const { return (nulls[i / 8] >> (i % 8)) & 1; }
    };
    // The run's chunk that holds record id (read if the run does not hold
    // it), and the record's place i in it; false when the copy can no
    // longer answer.
    bool ReachInPlace(RecID id, InPlace& chunk, std::size_t& i) {
        if (id == 0) return Break();
        RecID const first = (id - 1) / FieldCellRun::kChunk * FieldCellRun::kChunk + 1;
        try {
            chunk.at = mRun->ChunkAt(first, chunk.nulls);
        } catch (xException const&) {
            // The field's own read meets the fault again and answers it.
            return Break();
        }
        i = id - first;
        return true;
    }

    // The chunk that holds record id (loaded if it is not), and the
    // record's place i in it; null when the copy can no longer answer.
    Chunk const* ChunkOf(RecID id, std::size_t& i) {
        if (id == 0) {
            Break();
            return nullptr;
        }
        std::size_t const c = (id - 1) / FieldCellRun::kChunk;
        if (c >= mChunks.size()) mChunks.resize(c + 1);
        if (!mChunks[c] && !Load(c)) return nullptr;
        i = (id - 1) % FieldCellRun::kChunk;
        return mChunks[c].get();
    }

    bool Break() {
        mBroken = true;
        mChunks.clear();
        mLeading = 0;
        mRunNulls.clear();
        return false;
    }

    bool Load(std::size_t c) {
        if (mBytes >= kBudget) return Break();
        auto chunk = std::make_unique<Chunk>();
        RecID const first = static_cast<RecID>(c * FieldCellRun::kChunk + 1);
        chunk->nulls.assign(FieldCellRun::kChunk / 8, 0);
        try {
            if (mWidth == 0) {
                chunk->ends.reserve(FieldCellRun::kChunk + 1);
                chunk->ends.push_back(0);
                for (RecID k = 0; k < FieldCellRun::kChunk; ++k) {
                    std::u16string_view text;
                    if (mRun->ReadText(first + k, text)) chunk->nulls[k / 8] |= static_cast<unsigned char>(1u << (k % 8));
                    chunk->texts.append(text);
                    chunk->ends.push_back(static_cast<std::uint32_t>(chunk->texts.size()));
                }
            } else {
                // The chunk's cells and NULL bits whole, as the run holds
                // them (a NULL's cell is never read); its reads counted as
                // a read a cell would count them.
                unsigned char const* bits = nullptr;
                char const* cells = mRun->ChunkAt(first, bits);
                chunk->cells.assign(cells, cells + std::size_t(FieldCellRun::kChunk) * mWidth);
                std::memcpy(chunk->nulls.data(), bits, chunk->nulls.size());
                mRun->CountReads(FieldCellRun::kChunk - 1);
            }
        } catch (xException const&) {
            // The field's own read meets the fault again and answers it.
            return Break();
        }
        // A write while the chunk was read leaves it unsure.
        if (cell_copies::Epoch() != mEpoch) return Break();
        if (mInOrder) {
            // The chunk read before is not asked for again: it goes.
            if (mLast < mChunks.size()) mChunks[mLast] = nullptr;
            mLast = c;
        } else {
            mBytes += chunk->cells.size() + chunk->texts.size() * sizeof(char16_t) + chunk->ends.size() * 4 +
                      chunk->nulls.size();
        }
        mChunks[c] = std::move(chunk);
        if (!mInOrder)
            while (mLeading < mChunks.size() && mChunks[mLeading]) ++mLeading;
        return true;
    }

    cell_copies::StHeld mHeld;
    std::unique_ptr<FieldCellRun> mRun;
    std::uint64_t* mReads;
    std::uint32_t mWidth;  // 0: texts
    std::uint64_t mEpoch;
    std::vector<std::unique_ptr<Chunk>> mChunks;
    std::size_t mBytes = 0;
    bool mBroken = false;
    bool mInOrder;
    std::size_t mLast = ~std::size_t{0};  // in order: the chunk kept
    std::size_t mLeading = 0;             // in any order: the chunks [0, mLeading) are all there
    // The run last filled: NULL marks, and the cells or the texts (place
    // k's text is [mRunEnds[k], mRunEnds[k + 1])).
    std::vector<unsigned char> mRunNulls;
    std::vector<char> mRunCells;
    std::u16string mRunTexts;
    std::vector<std::uint32_t> mRunEnds;
    std::vector<Span> mRunSpans;  // where the texts lie in the chunks
    std::vector<Place> mPlaces;  // FillRun: where each record lies
};

std::unique_ptr<ColumnCopy> MakeFieldColumnCopy(I_FieldEx* field, bool inOrder) {
    std::unique_ptr<FieldCellRun> run = FieldCellRun::Make(field);
    if (!run) return nullptr;
    auto* counted = dynamic_cast<Field_Imp*>(field);
    return std::make_unique<FieldColumnCopy>(std::move(run), counted ? &counted->ReadCounter_() : nullptr, inOrder);
}

struct ColumnCopyHookInstaller {
    ColumnCopyHookInstaller() { pMakeColumnCopy = MakeFieldColumnCopy; }
} const gColumnCopyHookInstaller;

}  // namespace
}  // namespace orx
