// I_Goods (interface id 751): the side of a dependency between schema
// objects that is used. A goods keeps raw pointers to its consumers, so it
// can refuse a change while in use and reset what they derived from it when
// it changes or goes.
#pragma once

#include <cstdint>

#include "schema/i_consumer.h"
#include "zshared/system/i_unknown.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Goods : public I_Unknown {
public:
    static constexpr unsigned int kIID = 751;

    virtual EObjectKind get_ObjectKind() const = 0;
    virtual String DescribeSelf() const = 0;

    // Consumers count from 1; null for 0 or past the count.
    virtual std::uint32_t get_ConsumerCount() const = 0;
    virtual I_Consumer* get_Consumer(std::uint32_t index) const = 0;
    // Called by the consumer's AddGoods and RemoveGoods only.
    virtual void AddConsumer(I_Consumer* consumer) = 0;
    virtual void RemoveConsumer(I_Consumer* consumer) = 0;
    // Every consumer drops what it derived from this goods and is unlinked,
    // oldest first; a consumer that refuses stops the walk with its error.
    virtual void NotifyAllConsumers() = 0;
    // One of the consumers changed.
    virtual void ConsumerChanged(I_Consumer* consumer) = 0;
};

}  // namespace orx
