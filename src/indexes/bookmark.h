// BookMark and TIndexSearchContext: the two ends of one range search of an
// index. A position bookmark stands on a pair of the index (its logical page
// and the key's place on that page, and an iterator standing there); the
// beginning and end bookmarks stand before the first and after the last
// pair. A context lives for one search.
#pragma once

#include <cstdint>

#include "indexes/i_index_iterator.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class BookMark : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    enum : std::uint32_t { kBegin = 0, kPosition = 1, kEnd = 2 };

    explicit BookMark(std::uint32_t type)
        : Type(type), Page(type == kEnd ? 0xFFFFFFFFu : 0), Position(type == kEnd ? 0xFFFF : 0) {}
    BookMark(std::uint32_t page, std::uint16_t position, smart_ptr<I_IndexIterator> at)
        : Type(kPosition), Page(page), Position(position), Iterator(std::move(at)) {}
    void* QueryInterface(unsigned int iid) const override { return iid == 1 ? const_cast<BookMark*>(this) : nullptr; }

    std::uint32_t Type;
    std::uint32_t Page;
    std::uint16_t Position;
    // Stands on the bookmarked pair (position bookmarks only).
    smart_ptr<I_IndexIterator> Iterator;
};

struct TIndexSearchContext {
    smart_ptr<BookMark> LeftBookMark;
    smart_ptr<BookMark> RightBookMark;
    // The data pages the range covers.
    std::uint32_t FirstPage = 0;
    std::uint32_t LastPage = 0;
    // An upper bound of the records in the range; 0 means the range is empty.
    std::uint32_t RecordEstimate = 0;
};

}  // namespace orx
