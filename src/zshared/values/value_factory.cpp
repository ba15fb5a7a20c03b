#include "zshared/values/value_factory.h"

#include <atomic>
#include <mutex>

namespace orx::internal {

namespace {

constexpr std::uint32_t kMaxTypeCode = 128;

// Makers are written at start-up and read from any thread afterwards.
std::atomic<ValueMaker> gMakers[kMaxTypeCode];
std::atomic<bool> gAnyRegistered{false};

// Without start-up, the first CreateValue registers the standard makers; once
// anything has been registered the table is left as its owners set it.
void RegisterIfNothingIs() {
    if (gAnyRegistered.load(std::memory_order_acquire)) return;
    static std::once_flag once;
    std::call_once(once, [] { RegisterStandardValues(); });
}

}  // namespace

void RegisterValueMaker(std::uint32_t inType, ValueMaker inMaker) {
    if (inType >= kMaxTypeCode) return;
    gMakers[inType].store(inMaker, std::memory_order_release);
    gAnyRegistered.store(true, std::memory_order_release);
}

smart_ptr<I_Value> CreateValue(std::uint32_t inType, std::uint32_t inFlags, void* inArg1,
                               void* inArg2, bool inRemote) {
    RegisterIfNothingIs();
    if (inType >= kMaxTypeCode) return nullptr;
    ValueMaker maker = gMakers[inType].load(std::memory_order_acquire);
    if (maker == nullptr) return nullptr;
    smart_ptr<I_Value> value = maker(inType, inFlags, inArg1, inArg2);
    if (value) value->put_IsRemote(inRemote);
    return value;
}

smart_ptr<I_Value> CreateValue_Raw(std::uint32_t inType, std::uint32_t inFlags,
                                   std::uint32_t inCapacity, bool inRemote) {
    smart_ptr<I_Value> value = CreateValue(inType, inFlags, nullptr, nullptr, inRemote);
    if (!value || value->get_Category() != vcBinaryType) return nullptr;
    value->put_Allocated(inCapacity);
    return value;
}

}  // namespace orx::internal

namespace orx {

smart_ptr<I_Value> CreateValueOfType(std::uint32_t type, bool nullable) {
    return internal::CreateValue(type, nullable ? internal::kValueNullable : 0);
}

}  // namespace orx
