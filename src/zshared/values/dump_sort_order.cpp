/*
 * Maps dump sort orders to text and back through one table, so a new order needs a row in kNames
 * to be known in both directions.
 */
#include "zshared/values/dump_sort_order.h"

#include "zshared/errors/exception.h"

namespace orx {
namespace {

struct OrderName {
    EDumpSortOrder order;
    char const* name;
    char const* number;
};

constexpr OrderName kNames[] = {
    {kDumpSortOrder_Creation, "Creation", "0"},
    {kDumpSortOrder_Name, "Name", "1"},
};

constexpr std::uint32_t kInvalidParameterValue = 0x22023;

}  // namespace

String DumpSortOrder2String(EDumpSortOrder order) {
    for (OrderName const& n : kNames)
        if (n.order == order) return String(n.name);
    return String();
}

EDumpSortOrder String2DumpSortOrder(String const& text) {
    // Names match in any case, numbers only exactly: "NAME" and "1" both give kDumpSortOrder_Name.
    for (OrderName const& n : kNames)
        if (text.caseCompare(String(n.name)) == 0 || text == String(n.number)) return n.order;
    throw zsql::xZSQLException(kInvalidParameterValue, text);
}

}  // namespace orx
