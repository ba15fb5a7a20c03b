/*
 * Maps an aggregate kind to its SQL name by array position, so the array must follow ENode_Agr's
 * order.
 */
#include "sql/nodes/enode_agr.h"

namespace orx {

char const* AggregateName(std::uint32_t kind) {
    static char const* const kNames[] = {"COUNT(*)", "COUNT", "AVG",     "MAX",    "MIN",    "SUM",   "STDDEV",
                                         "CORR",     "COVAR", "BIT_AND", "BIT_OR", "BIT_XOR", "FIRST", "LAST"};
    return kind < sizeof kNames / sizeof kNames[0] ? kNames[kind] : "";
}

}  // namespace orx
