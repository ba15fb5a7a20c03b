/*
 * Counts events in blocks of 64-bit counters and gives those counters their printed names. Get,
 * Increment and Set check the index and then go through a relaxed atomic_ref, so threads can share
 * a block without a lock. The kind number joins the two halves: a Statistics carries it through
 * copies, clones and differences, and GetStatisticsDictionary turns it into the table whose row
 * positions are the counter indexes.
 */
#include "kernel/logs/statistics.h"

#include <algorithm>
#include <atomic>

namespace orx {

namespace {

using CounterRef = std::atomic_ref<std::int64_t>;

}  // namespace

// The kind stays 0 here, and GetStatisticsDictionary has no case for 0, so such a set has counters
// but no names.
Statistics::Statistics(std::uint32_t count) : mCounters(count) {}

Statistics::Statistics(std::uint32_t kind, std::uint32_t count) : mCounters(count), mKind(kind) {}

Statistics::Statistics(Statistics const& other) { CopyFrom(other); }

Statistics& Statistics::operator=(Statistics const& other) {
    // CopyFrom allocates the destination before it reads the source, so assigning an object to
    // itself must not reach it.
    if (this != &other) CopyFrom(other);
    return *this;
}

// Each source counter is read atomically but on its own, so a copy made while other threads count
// may mix earlier and later moments. The destination is written with plain stores and must not be
// in use by another thread.
void Statistics::CopyFrom(Statistics const& other) {
    std::uint32_t n = other.GetKeyCount();
    mCounters.Allocate(n);
    for (std::uint32_t i = 0; i < n; ++i) mCounters[i] = other.Get(i);
    // The kind the source answers, so a copy through a base reference
    // still says what it counts.
    mKind = other.GetKind();
}

Statistics Statistics::CloneInit() const { return Statistics(mKind, GetKeyCount()); }

std::int64_t Statistics::Get(std::uint32_t index) const {
    if (index >= mCounters.count()) return 0;
    return CounterRef(mCounters[index]).load(std::memory_order_relaxed);
}

// The pointer leads straight into the block: reads and writes through it are plain, without the
// atomic_ref the other accessors use.
std::int64_t* Statistics::get_Statistics(std::uint32_t index) const {
    return index < mCounters.count() ? &mCounters[index] : nullptr;
}

void Statistics::Increment(std::uint32_t index) {
    if (index >= mCounters.count()) return;
    // A single atomic addition, so two threads counting the same event at once both register.
    CounterRef(mCounters[index]).fetch_add(1, std::memory_order_relaxed);
}

void Statistics::Set(std::uint32_t index, std::int64_t value) {
    if (index >= mCounters.count()) return;
    CounterRef(mCounters[index]).store(value, std::memory_order_relaxed);
}

Statistics Statistics::GetDifference(Statistics const& other) const {
    Statistics result = CloneInit();
    std::uint32_t n = GetKeyCount();
    // With 28 counters here and 15 in the other, indexes 0 to 14 are subtracted and 15 to 27
    // copied. With 15 here and 28 there, the second loop does not run and the other's last 13 are
    // ignored.
    std::uint32_t common = std::min(n, other.GetKeyCount());
    for (std::uint32_t i = 0; i < common; ++i) result.Set(i, Get(i) - other.Get(i));
    for (std::uint32_t i = common; i < n; ++i) result.Set(i, Get(i));
    return result;
}

// ---- dictionaries: the names and levels SHOW STATISTICS prints ----------------

StatisticsDictEntry const Db_Statistics::sStatistics_Dict[] = {
    {0, "COMMIT"},
    {1, "CREATE INDEX STYLE"},
    {1, "CREATE KEYVALUE"},
    {1, "CREATE LINK"},
    {1, "CREATE STORED PROCEDURE"},
    {1, "CREATE TABLE"},
    {1, "CREATE TABLE SYSTEM"},
    {1, "CREATE TABLE TMP"},
    {1, "CREATE TRIGGER"},
    {1, "CREATE VIEW"},
    {1, "CREATE TYPE"},
    {1, "DROP INDEX STYLE"},
    {1, "DROP KEYVALUE"},
    {1, "DROP LINK"},
    {1, "DROP STORED PROCEDURE"},
    {1, "DROP TABLE"},
    {1, "DROP TABLE SYSTEM"},
    {1, "DROP TABLE TMP"},
    {1, "DROP TRIGGER"},
    {1, "DROP VIEW"},
    {1, "DROP TYPE"},
    {1, "EXECUTE"},
    {1, "FLUSH"},
    {0, "POOL_USAGE"},
    {0, "ROLLBACK"},
    {1, "SELECT"},
    {0, "EXPLICITLY STARTED TRANSACTION COUNT"},
    {0, "IMPLICITLY STARTED TRANSACTION COUNT"},
};

StatisticsDictEntry const Table_Statistics::sStatistics_Dict[] = {
    {0, "ADD RECORD"},    {1, "CREATE CONSTRAINT"}, {1, "CREATE FIELD"},  {0, "DELETE RECORD"},
    {1, "DROP CONSTRAINT"}, {1, "DROP FIELD"},      {1, "FLUSH"},         {1, "LOCK RECORD"},
    {1, "LOCK SET"},      {1, "SORT"},              {1, "UNLOCK RECORD"}, {1, "UNLOCK SET"},
    {0, "UPDATE RECORD"}, {1, "CREATE KEYVALUE"},   {1, "DROP KEYVALUE"},
};

StatisticsDictEntry const Link_Statistics::sStatistics_Dict[] = {
    {1, "COUNT LINKED"}, {1, "FIND ALL LINKED"}, {1, "FIND EXCLUSIVELY LINKED"},
    {1, "FIND LINKED"},  {1, "FLUSH"},           {0, "LINK RECORDS"},
    {0, "UNLINK RECORDS"}, {1, "CREATE KEYVALUE"}, {1, "DROP KEYVALUE"},
};

StatisticsDictEntry const Field_StatisticsSet::sStatistics_Dict[] = {
    {1, "FIND INDEXED"}, {1, "FIND NOT INDEXED"}, {1, "FIND NULLS"},
    {0, "READ VALUE"},   {0, "WRITE VALUE"},
};

StatisticsDictEntry const Index_StatisticsSet::sStatistics_Dict[] = {
    {0, "ADD PAIR"},     {0, "DELETE PAIR"}, {1, "FIND RANGE"},     {1, "FIND VALUE"},
    {1, "VALUE EXISTS"}, {1, "LOAD PAGE"},   {1, "LOAD PAGE SAME"},
};

StatisticsDictEntry const Server_Statistics::sStatistics_Dict[] = {
    {0, "CONNECT"},
    {0, "DISCONNECT"},
};

// Row order must follow EKernelStatistics: WARNINGS is row 9 because kKS_Warnings is 9. The build
// checks the number of rows, not their order.
StatisticsDictEntry const Kernel_Statistics::sStatistics_Dict[] = {
    {0, "CACHE DIRTY PAGES"},  {0, "CACHE FLUSH"},         {0, "CACHE FOUND PAGES"},
    {0, "CACHE LOCKED PAGES"}, {0, "CACHE NEW PAGES"},     {0, "CACHE READ PAGES"},
    {0, "CACHE REQUEST READ"}, {0, "CACHE REQUEST WRITE"}, {0, "CACHE WRITE PAGES"},
    {0, "WARNINGS"},           {0, "CACHE VERSION PAGES"},
};

// The header declares the arrays without a bound, so their size is known only after the
// definitions above; sElementCount passes it on to other code. A row added without raising the
// class's COUNT argument stops the build.
#define ORX_DICT_COUNT(CLASS)                                                          \
    std::uint32_t const CLASS::sElementCount =                                         \
        sizeof(CLASS::sStatistics_Dict) / sizeof(CLASS::sStatistics_Dict[0]);          \
    static_assert(sizeof(CLASS::sStatistics_Dict) / sizeof(CLASS::sStatistics_Dict[0]) == \
                      CLASS::kCount,                                                   \
                  "one dictionary row per counter");

ORX_DICT_COUNT(Db_Statistics)
ORX_DICT_COUNT(Table_Statistics)
ORX_DICT_COUNT(Link_Statistics)
ORX_DICT_COUNT(Field_StatisticsSet)
ORX_DICT_COUNT(Index_StatisticsSet)
ORX_DICT_COUNT(Server_Statistics)
ORX_DICT_COUNT(Kernel_Statistics)

#undef ORX_DICT_COUNT

StatisticsDictEntry const* GetStatisticsDictionary(std::uint32_t kind, std::uint32_t& count) {
    switch (kind) {
#define ORX_DICT_CASE(CLASS)                   \
    case CLASS::kKind:                         \
        count = CLASS::sElementCount;          \
        return CLASS::sStatistics_Dict;
        ORX_DICT_CASE(Db_Statistics)
        ORX_DICT_CASE(Table_Statistics)
        ORX_DICT_CASE(Link_Statistics)
        ORX_DICT_CASE(Field_StatisticsSet)
        ORX_DICT_CASE(Index_StatisticsSet)
        ORX_DICT_CASE(Server_Statistics)
        ORX_DICT_CASE(Kernel_Statistics)
#undef ORX_DICT_CASE
        default:
            // Kinds 6, 7 and 8 also end here: they have one counter each and no dictionary.
            count = 0;
            return nullptr;
    }
}

Server_Statistics gServerStatistics;
Kernel_Statistics gKernelStatistics;

}  // namespace orx
