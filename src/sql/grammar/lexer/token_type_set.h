// A set of token types, for the lookahead sets of the parser's decisions.
#pragma once

#include <bitset>
#include <cstddef>
#include <initializer_list>

namespace orx::zsql {

inline constexpr int kTokenTypes = 717;
using TypeSet = std::bitset<kTokenTypes>;

// `types` added to `set`.
inline TypeSet MakeTypeSet(std::initializer_list<int> types, TypeSet set = {}) {
    for (int t : types) set.set(static_cast<std::size_t>(t));
    return set;
}

inline bool InTypeSet(TypeSet const& set, int type) {
    return type >= 0 && type < kTokenTypes && set.test(static_cast<std::size_t>(type));
}

}  // namespace orx::zsql
