// The table's statistics counters (the table's other units include the
// field headers, whose statistics types this header must not meet).
#include "kernel/logs/statistics.h"
#include "tables/table.h"

namespace orx {

void TableStatisticsDeleter::operator()(Table_Statistics* s) const { delete s; }

Table_Statistics const& Table::get_Statistics() const {
    if (!mStatistics) mStatistics.reset(new Table_Statistics);
    return *mStatistics;
}

void Table::Count(std::uint32_t counter) {
    if (!mStatistics) mStatistics.reset(new Table_Statistics);
    mStatistics->Increment(counter);
}

}  // namespace orx
