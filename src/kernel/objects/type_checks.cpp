/*
 * Answers questions about user types through their consumer and derived-type lists, both counted
 * from 1, maps categories to names and back, and tests sequence bounds. The two cascade functions
 * walk the same tree: the check reads it and stops at the first type in use, while the drop
 * changes it and looks at no consumers. A caller that must not drop a type in use has to run the
 * check first.
 */
#include "kernel/objects/type_checks.h"

#include "kernel/errors/exceptions.h"
#include "schema/i_goods.h"

namespace orx {

namespace {

I_Goods* GoodsOf(I_Type* type) { return type ? static_cast<I_Goods*>(type->QueryInterface(I_Goods::kIID)) : nullptr; }

// Null for a null type, for one without I_Goods and for one with no consumers, so callers need a
// single test.
I_Consumer* FirstConsumer(I_Type* type) {
    I_Goods* goods = GoodsOf(type);
    return goods && goods->get_ConsumerCount() > 0 ? goods->get_Consumer(1) : nullptr;
}

}  // namespace

bool CheckTypeIsInternal(TYPE_CATEGORY category) {
    auto c = static_cast<std::uint32_t>(category);
    // 0x11FE has bits 1 to 8 and 12 set: shifted by 12 it gives 1, which is odd, and by 9 it gives
    // 8, which is even. Testing c > 13 first also keeps the shift within the 32 bits of the mask.
    return c > 13 || ((0x11FEu >> c) & 1u) != 0;
}

String GetTypeCategoryName(smart_ptr<I_Type> type) {
    // A null type is treated as tcUnknownType, which has no name and ends in the throw.
    switch (type ? type->get_Category() : tcUnknownType) {
        case tcIntegerType: return String("vcIntegerType");
        case tcUIntegerType: return String("vcUIntegerType");
        case tcRealType: return String("vcRealType");
        case tcStringType: return String("vcStringType");
        case tcDateType: return String("vcDateType");
        case tcTimeType: return String("vcTimeType");
        case tcDateTimeType: return String("vcDateTimeType");
        case tcBinaryType: return String("vcBinaryType");
        case tcCompositeType: return String("vcCompositeType");
        case tcMoneyType: return String("vcMoneyType");
        case tcEnumeratedType: {
            auto* e = static_cast<I_Type_Enumerated*>(type->QueryInterface(IID_I_Type_Enumerated));
            // An enumeration without the interface counts as 0 and gets the plain name, as does a
            // maximum other than 255 or 65535.
            std::uint32_t m = e ? e->get_MaxIdentCount() : 0;
            if (m == 255) return String("vcEnumeratedType8");
            if (m == 65535) return String("vcEnumeratedType16");
            return String("vcEnumeratedType");
        }
        default: throw xTypeError(0x96504);
    }
}

TYPE_CATEGORY String2TypeCategory(String const& name) {
    static constexpr struct {
        char const* name;
        TYPE_CATEGORY category;
    } kNames[] = {
        {"vcIntegerType", tcIntegerType},         {"vcUIntegerType", tcUIntegerType},
        {"vcRealType", tcRealType},               {"vcStringType", tcStringType},
        {"vcDateType", tcDateType},               {"vcTimeType", tcTimeType},
        {"vcDateTimeType", tcDateTimeType},       {"vcBinaryType", tcBinaryType},
        {"vcCompositeType", tcCompositeType},     {"vcMoneyType", tcMoneyType},
        {"vcEnumeratedType", tcEnumeratedType},   {"vcEnumeratedType8", tcEnumeratedType},
        {"vcEnumeratedType16", tcEnumeratedType},
    };
    for (auto const& n : kNames)
        if (name == String(n.name)) return n.category;
    return tcUnknownType;
}

void CheckTypeIsInUse(smart_ptr<I_Type> type) {
    // A null type yields no consumer, so the throw never reads through a null type.
    if (I_Consumer* consumer = FirstConsumer(type.get()))
        throw xTypeError(0x96509, type->get_TypeName(), consumer->DescribeSelf());
}

bool CheckDropDerivedTypesCascade(smart_ptr<I_DatabaseEx> db, smart_ptr<I_Type> type, String& blocker) {
    if (!type) return true;
    for (std::uint16_t i = 1, n = type->get_DerivedTypeCount(); i <= n; ++i) {
        smart_ptr<I_Type> derived = type->get_DerivedType(i);
        // The subtree goes before the derived type's own consumers: with B derived from A and both
        // in use, B's user is the one reported.
        if (!CheckDropDerivedTypesCascade(db, derived, blocker)) return false;
        if (I_Consumer* consumer = FirstConsumer(derived.get())) {
            blocker = consumer->DescribeSelf();
            return false;
        }
    }
    return true;
}

void DropDerivedTypesCascade(smart_ptr<I_DatabaseEx> db, smart_ptr<I_Type> type) {
    if (!db || !type) return;
    while (type->get_DerivedTypeCount() != 0) {
        // Each drop shortens the list, so entry 1 is taken anew each time; counting up would skip
        // types.
        smart_ptr<I_Type> derived = type->get_DerivedType(1);
        DropDerivedTypesCascade(db, derived);
        // Counted after the recursion and right before the drop, so the comparison measures this
        // drop alone.
        std::uint16_t before = type->get_DerivedTypeCount();
        db->DropType(derived);
        // A drop that leaves the list as it was would loop for ever.
        if (type->get_DerivedTypeCount() >= before) throw xTypeError(0x96506, type->get_TypeName());
    }
}

void CheckSequenceParams(String const& name, long long minimum, long long maximum, long long increment,
                         long long start) {
    if (increment == 0) throw xSequenceError(0x52507, name, String("0"));
    if (minimum > maximum) throw xSequenceError(0x52505, name);
    // Both bounds are allowed: for 1 to 10 a start of 10 passes and 11 throws.
    if (start < minimum || start > maximum) throw xSequenceError(0x52506, name, String() << start);
}

}  // namespace orx
