/*
 * Walks a file of 4-byte cells in record order and presents each non-zero cell as a pair of record
 * and value. Read sets mCurrent and mValue together, Step repeats it until a non-zero cell or the
 * end, and the public moves build on Step. An mCurrent of 0 stands both for the place before
 * record 1 and for the end.
 */
#include "indexes/iterators/index_iterator_ulong.h"

#include "zshared/values/value_factory.h"

namespace orx {

namespace {
constexpr std::uint32_t kTypeULong = 9;
constexpr std::uint64_t kCell = 4;
}  // namespace

IndexIterator_Ulong::IndexIterator_Ulong(smart_ptr<I_LogicalFile> file) : mFile(std::move(file)) {}

smart_ptr<I_IndexIterator> MakeNewIndexIterator_Ulong(smart_ptr<I_LogicalFile> file) {
    return smart_ptr<I_IndexIterator>(new IndexIterator_Ulong(std::move(file)));
}

smart_ptr<I_Value> IndexIterator_Ulong::get_BaseValue() { return internal::CreateValue(kTypeULong, 0); }

smart_ptr<I_IndexIterator> IndexIterator_Ulong::Clone() const {
    smart_ptr<IndexIterator_Ulong> copy(new IndexIterator_Ulong(mFile));
    copy->mCurrent = mCurrent;
    copy->mValue = mValue;
    return smart_ptr<I_IndexIterator>(copy.get());
}

bool IndexIterator_Ulong::Read(RecID r) {
    // The whole cell must lie inside the file: with a length of 10, record 2 ends at byte 8 and is
    // read, while record 3 would end at 12 and stops the walk. Refusing record 0 stops a backward
    // walk after record 1.
    if (r != 0 && mFile && mFile->get_IsOpen() && static_cast<std::uint64_t>(r) * kCell <= mFile->get_Length()) {
        mCurrent = r;
        mValue = mFile->Read_ulong((r - 1) * kCell);
        return true;
    }
    mCurrent = mValue = 0;
    return false;
}

RecID IndexIterator_Ulong::Step(bool forward) {
    do {
        if (!Read(forward ? mCurrent + 1 : mCurrent - 1)) return 0;
    } while (mValue == 0);
    return mCurrent;
}

RecID IndexIterator_Ulong::FirstPair() {
    mCurrent = 0;
    return Step(true);
}

RecID IndexIterator_Ulong::LastPair() {
    std::uint64_t cells = mFile && mFile->get_IsOpen() ? mFile->get_Length() / kCell : 0;
    // Starts one past the last cell so that the backward step reads that cell first: 12 bytes give
    // 3 cells, a start of 4 and a first read of record 3.
    mCurrent = static_cast<RecID>(cells) + 1;
    if (cells == 0) return mCurrent = mValue = 0;
    return Step(false);
}

RecID IndexIterator_Ulong::NextPair(bool* newKey) {
    if (newKey) *newKey = true;
    return Step(true);
}

RecID IndexIterator_Ulong::PrevPair(bool* newKey) {
    if (newKey) *newKey = true;
    return Step(false);
}

RecID IndexIterator_Ulong::FindForward(I_Value const& key, bool* atEnd) {
    if (atEnd) *atEnd = false;
    RecID target = key.get_IsNull() ? 0 : key.get_ULong();
    // Cells of 0 are skipped, so key 0 can match nothing; the position stays and the end flag is
    // not set.
    if (target == 0) return 0;
    while (mCurrent != 0 && mValue != target) Step(true);
    if (mCurrent == 0 && atEnd) *atEnd = true;
    return mCurrent;
}

}  // namespace orx
