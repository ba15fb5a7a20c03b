// The bookmark range search of the index base, on the kinds' iterators: a
// bound is found with the kind's place search (PositionAt) and kept as an
// iterator standing on the first or last pair of the range.
#include "fields/predicates.h"
#include "indexes/index_imp.h"

namespace orx {

namespace {

// At most this many record ids fit one page: each takes 4 bytes.
constexpr std::uint64_t kRecIDsPerPage = (Index_Imp::kIndexPageSize - 4) / 4;

smart_ptr<BookMark> BookMarkAt(smart_ptr<I_IndexIterator> const& it) {
    std::uint32_t page = 0;
    std::uint32_t place = 0;
    if (!it->get_Place(page, place)) page = place = 0;
    return new BookMark(page, static_cast<std::uint16_t>(place > 0xFFFF ? 0xFFFF : place), it);
}

bool Is(smart_ptr<BookMark> const& b, std::uint32_t type) { return b && b->Type == type; }

}  // namespace

smart_ptr<BookMark> Index_Imp::SetLeftBookMark(I_Value const& value, bool included, TIndexSearchContext&) {
    smart_ptr<I_IndexIterator> it = MakeNewIndexIterator();
    if (!it || !PositionAt(*it, value, included)) return new BookMark(BookMark::kEnd);
    return BookMarkAt(it);
}

smart_ptr<BookMark> Index_Imp::SetRightBookMark(I_Value const& value, bool included, TIndexSearchContext&) {
    smart_ptr<I_IndexIterator> it = MakeNewIndexIterator();
    if (!it) return new BookMark(BookMark::kBegin);
    // The last pair of the range is the one before the first pair past it.
    RecID r = PositionAt(*it, value, !included) ? it->PrevPair(nullptr) : it->LastPair();
    if (r == 0) return new BookMark(BookMark::kBegin);
    return BookMarkAt(it);
}

void Index_Imp::SetBookmarks(Range const& range, TIndexSearchContext& sctx) {
    ApplyPendingAdds();
    EnsureHeader();
    sctx = TIndexSearchContext();
    I_Value const* left = range.get_Left().get();
    I_Value const* right = range.get_Right().get();
    if (left && left->get_IsNull()) left = nullptr;
    if (right && right->get_IsNull()) right = nullptr;
    bool noData = get_LogicalPageCount() <= mCatalogPageCount;
    sctx.LeftBookMark = left && !noData ? SetLeftBookMark(*left, range.get_LeftIncluded(), sctx)
                                        : smart_ptr<BookMark>(new BookMark(noData ? BookMark::kEnd : BookMark::kBegin));
    sctx.RightBookMark = right && !noData ? SetRightBookMark(*right, range.get_RightIncluded(), sctx)
                                          : smart_ptr<BookMark>(new BookMark(BookMark::kEnd));
    // Either end alone tells an empty range: nothing from the left bound on,
    // or nothing up to the right one.
    if (noData || Is(sctx.LeftBookMark, BookMark::kEnd) || Is(sctx.RightBookMark, BookMark::kBegin)) return;
    EstimateNumberOfRecords(sctx);
    if (sctx.RecordEstimate > mRecordCount) sctx.RecordEstimate = mRecordCount;
}

void Index_Imp::EstimateNumberOfRecords(TIndexSearchContext& sctx) {
    BookMark const& l = *sctx.LeftBookMark;
    BookMark const& r = *sctx.RightBookMark;
    sctx.RecordEstimate = 0;
    // Bounds that cross (a left bound past the right one) hold nothing.
    if (l.Type == BookMark::kPosition && r.Type == BookMark::kPosition) {
        smart_ptr<I_Value> a = mBaseValue->Clone(false);
        smart_ptr<I_Value> b = mBaseValue->Clone(false);
        l.Iterator->get_Value(*a);
        r.Iterator->get_Value(*b);
        if (a->Compare(*b) > 0) return;
    }
    sctx.FirstPage = l.Type == BookMark::kBegin ? mCatalogPageCount + 1 : l.Page;
    sctx.LastPage = r.Type == BookMark::kEnd ? get_LogicalPageCount() : r.Page;
    // A kind that does not tell its pages has only the record count.
    if (sctx.FirstPage == 0 || sctx.LastPage == 0) {
        sctx.RecordEstimate = mRecordCount;
        return;
    }
    if (sctx.LastPage < sctx.FirstPage) return;
    std::uint64_t estimate = (std::uint64_t(sctx.LastPage) - sctx.FirstPage + 1) * kRecIDsPerPage;
    sctx.RecordEstimate = estimate > mRecordCount ? mRecordCount : static_cast<std::uint32_t>(estimate);
}

bool Index_Imp::LoadIntoSet_Bookmarks(Set& out, TIndexSearchContext& sctx, std::uint32_t limit,
                                      Predicate_Field const* predicate) {
    if (!sctx.LeftBookMark || !sctx.RightBookMark || sctx.RecordEstimate == 0 || limit == 0) return false;
    smart_ptr<I_IndexIterator> it;
    RecID r = 0;
    if (sctx.LeftBookMark->Type == BookMark::kPosition) {
        it = sctx.LeftBookMark->Iterator->Clone();
        r = it->get_RecID();
    } else {
        it = MakeNewIndexIterator();
        r = it ? it->FirstPair() : 0;
    }
    smart_ptr<I_Value> last;
    if (sctx.RightBookMark->Type == BookMark::kPosition) {
        last = mBaseValue->Clone(false);
        sctx.RightBookMark->Iterator->get_Value(*last);
    }
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    std::uint32_t const wanted = limit;
    bool newKey = true;
    while (r != 0 && limit != 0) {
        if (newKey) {
            it->get_Value(*key);
            if (last && key->Compare(*last) > 0) break;
            if (predicate && !(*predicate)(*key)) {
                r = it->NextDistinctValue();
                continue;
            }
        }
        AddToSet(out, r);
        --limit;
        r = it->NextPair(&newKey);
    }
    return limit != wanted;
}

}  // namespace orx
