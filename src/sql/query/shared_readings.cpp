/*
 * Drops the remembered walks of a name that a newly sharing table makes stale.
 */
#include "sql/query/shared_readings.h"

#include <limits>

namespace orx::zsql {

void SharedReadings::Forget(String const& name, std::uint32_t position) {
    auto const end = mReadings.upper_bound(Key{name, std::numeric_limits<std::uint32_t>::max()});
    for (auto it = mReadings.lower_bound(Key{name, 0}); it != end;) {
        // A walk from root 1 up to 4 goes for position 3, but stays for 5.
        if (it->first.root < position && position <= it->second.upTo)
            it = mReadings.erase(it);
        else
            ++it;
    }
}

}  // namespace orx::zsql
