// I_IndexIterator: a walk over the (key, record id) pairs of an index in key
// order, and within a key in ascending record-id order. Record id 0 ends the
// walk. Iterators share the index's single page object, so an iterator and
// other work on the same index are used by one thread at a time: a walk
// that other threads' changes must not meet holds the serialisation across
// it (kernel/objects/database_serial.h).
#pragma once

#include <cstdint>

#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/types.h"

namespace orx {

class I_Index;

class I_IndexIterator : public I_Unknown {
public:
    static constexpr unsigned int kIID = 953;

    virtual smart_ptr<I_Value> get_BaseValue() = 0;
    virtual std::uint32_t get_DistinctValuesCount() const = 0;
    virtual I_Index* get_Index() const = 0;
    // Iterators over unique keys need not say so.
    virtual bool get_IsUnique() const { return true; }
    // Copies the current key into the value.
    virtual void get_Value(I_Value& value) = 0;
    // The number of record ids of the current key on the current page.
    virtual std::uint32_t get_ValueCount() = 0;
    virtual RecID get_RecID() = 0;
    virtual smart_ptr<I_IndexIterator> Clone() const = 0;
    virtual bool Assign(I_IndexIterator const& other) = 0;

    virtual RecID FirstPair() = 0;
    // newKey (when given) tells whether the new pair has another key.
    virtual RecID NextPair(bool* newKey = nullptr) = 0;
    virtual RecID PrevPair(bool* newKey = nullptr) = 0;
    virtual RecID NextDistinctValue() = 0;
    // Moves forward to the first pair whose key equals `key`; 0 when there
    // is none, with atEnd telling whether the walk ran off the end.
    virtual RecID FindForward(I_Value const& key, bool* atEnd = nullptr) = 0;
    virtual bool AttachToPage(std::uint32_t page, bool first) = 0;
    // The last pair of the index.
    virtual RecID LastPair() = 0;
    // The pairs from the current one to the end of the current page, with
    // the page's last key copied into `lastKey`: a range whose bound that
    // key does not pass takes them all at once. 0 when the kind hands its
    // pairs out one at a time only, or there is no current pair.
    virtual std::uint32_t get_PairsLeftOnPage(I_Value& /*lastKey*/) { return 0; }
    // Copies the record ids of those pairs in walk order into `ids` (room
    // for get_PairsLeftOnPage's count) and moves to the pair after them;
    // answers how many it copied. A record id 0 ends the walk there, as
    // NextPair's does.
    virtual std::uint32_t TakePairsLeftOnPage(RecID* /*ids*/) { return 0; }
    // The logical page and the key's place on it of the current pair, for
    // bookmarks; false when the kind does not tell.
    virtual bool get_Place(std::uint32_t& /*page*/, std::uint32_t& /*place*/) const { return false; }
};

}  // namespace orx
