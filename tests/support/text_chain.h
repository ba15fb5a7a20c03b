// Long statement texts for the tests of wide and deep input: n items, each
// made from its number, joined by a separator.
#pragma once

#include <string>

namespace orx::test {

template <class Item>
std::string Chain(int n, std::string const& sep, Item item) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += sep;
        s += item(i);
    }
    return s;
}

}  // namespace orx::test
