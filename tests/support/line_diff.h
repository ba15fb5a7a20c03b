// The first lines where two texts of lines differ, as "want:" and "got:"
// pairs cut to 80 characters; empty when they agree. For states read back
// as text (a table's rows, a store's pairs) that are too long to show whole.
#pragma once

#include <algorithm>
#include <string>

namespace orx::test {

inline std::string FirstDifferentLines(std::string const& want, std::string const& got, int most = 4) {
    std::string out;
    std::size_t i = 0, j = 0;
    for (int shown = 0; (i < want.size() || j < got.size()) && shown < most;) {
        std::size_t const ei = std::min(want.find('\n', i), want.size()), ej = std::min(got.find('\n', j), got.size());
        std::string const a = want.substr(i, ei - i), b = got.substr(j, ej - j);
        if (a != b) {
            out += "want: " + a.substr(0, 80) + "\ngot:  " + b.substr(0, 80) + "\n";
            ++shown;
        }
        i = std::min(ei + 1, want.size());
        j = std::min(ej + 1, got.size());
    }
    return out;
}

}  // namespace orx::test
