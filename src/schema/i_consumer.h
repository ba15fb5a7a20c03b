// I_Consumer (interface id 353): the side of a dependency between schema
// objects that uses another object (a goods). A consumer keeps raw pointers
// to the goods it uses; the pair is linked from the consumer's side only
// (AddGoods), and each side drops its pointer to the other before it dies.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Goods;

// What an object is, as the other side of a dependency sees it.
enum EObjectKind : std::uint32_t {
    kObjectKind_Table = 1,
    kObjectKind_View = 3,
    kObjectKind_Trigger = 4,
    kObjectKind_StoredProcedure = 5,
    kObjectKind_Field = 6,
    kObjectKind_Sequence = 7,
    kObjectKind_Type = 8,
    kObjectKind_Check = 9,
};

class I_Consumer : public I_Unknown {
public:
    static constexpr unsigned int kIID = 353;

    virtual EObjectKind get_ObjectKind() const = 0;
    // A short text naming the object, quoted by errors.
    virtual String DescribeSelf() const = 0;

    // Goods count from 1; null for 0 or past the count.
    virtual std::uint32_t get_GoodsCount() const = 0;
    virtual I_Goods* get_Goods(std::uint32_t index) const = 0;
    // Links the pair once; a goods already listed changes nothing.
    virtual void AddGoods(I_Goods* goods) = 0;
    // Unlinks the pair; the goods is told even when it was not listed.
    virtual void RemoveGoods(I_Goods* goods) = 0;
    // Unlinks every goods of that kind.
    virtual void RemoveAllGoods(EObjectKind kind) = 0;
    // Every goods forgets this consumer; the consumer's own list stays.
    virtual void UnregisterFromAllGoods() = 0;
    // Set when a goods this consumer used went away.
    virtual void put_OutOfDate(bool outOfDate) = 0;
    virtual bool get_OutOfDate() const = 0;
    // Tells every goods that this consumer changed.
    virtual void NotifyAllGoods() = 0;
};

}  // namespace orx
