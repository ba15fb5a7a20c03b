// I_Link2 (interface id 1002): a link between exactly two tables as six
// direction-bound questions (which records of the second table one record
// of the first is linked to, and back), and what is built on them.
// "From 1 to many" always runs from the first (left) table to the second,
// whatever the sides' types are.
#pragma once

#include <cstdint>
#include <vector>

#include "links/i_link.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/types.h"

namespace orx {

class I_TableEx;

// The type of a link's side: one record, or many.
enum ELinkSideType : std::uint16_t { kLinkSide_Many = 0, kLinkSide_One = 1 };

class I_Link2 : public I_Unknown {
public:
    static constexpr unsigned int kIID = 1002;

    virtual std::uint16_t get_LeftType() const = 0;
    virtual std::uint16_t get_RightType() const = 0;
    // The two tables are one table.
    virtual bool get_IsRecursive() const = 0;
    virtual void LinkRecords2(RecID left, RecID right) = 0;
    virtual void UnlinkRecords2(RecID left, RecID right) = 0;

    // The six questions every kind answers over its own data; the sets are
    // null when nothing is linked.
    virtual std::uint32_t CountLinkedFrom1ToMany(RecID left) const = 0;
    virtual std::uint32_t CountLinkedFromManyTo1(RecID right) const = 0;
    virtual smart_ptr<ArraySet> FindLinkedFrom1ToMany(RecID left) const = 0;
    virtual smart_ptr<ArraySet> FindLinkedFromManyTo1(RecID right) const = 0;
    virtual smart_ptr<BitSet> FindAllLinkedInManyTable() const = 0;
    virtual smart_ptr<BitSet> FindAllLinkedIn1Table() const = 0;

    // Appends the records linked to `id` (from the first table to the
    // second when `down`, back otherwise) to `out`, as the two finds would
    // answer; a kind may answer it without making a set per call.
    virtual void AppendLinked(RecID id, bool down, std::vector<RecID>& out) const {
        smart_ptr<ArraySet> found = down ? FindLinkedFrom1ToMany(id) : FindLinkedFromManyTo1(id);
        for (RecID i = 1, n = found ? found->get_Count() : 0; i <= n; ++i) out.push_back(found->get_ItemAt(i));
    }

    virtual ELinkDirection DetectLinkDirection(I_TableEx const* a, I_TableEx const* b) const = 0;
    // The other table of the link; null for a table the link does not join.
    virtual I_TableEx* get_OppositeTable(I_TableEx const* table) const = 0;
    // The records linked to one record, by direction (the join builders'
    // question); null for direction 5 or when nothing is linked.
    virtual smart_ptr<ArraySet> FindLinkedWithDirection(RecID id, ELinkDirection direction,
                                                        ERecursionDirection recursion) const = 0;
};

}  // namespace orx
