/*
 * Creates and deletes a database's Db_Statistics object and passes counted events to its
 * Increment.
 */
#include "database/database_imp.h"
#include "kernel/logs/statistics.h"

namespace orx {

Db_Statistics* NewDbStatistics() { return new Db_Statistics; }

void DbStatisticsDeleter::operator()(Db_Statistics* s) const { delete s; }

void Database_imp::Count(std::uint32_t counter) { mStatistics->Increment(counter); }

}  // namespace orx
