// Event counters of databases, tables, links, fields, indexes and the kernel.
//
// Each object that counts owns a Statistics of its kind; SHOW STATISTICS lists
// the counters by name through the dictionary of that kind. Two sets are
// process-wide: gServerStatistics and gKernelStatistics.
#pragma once

#include <cstdint>

#include "zshared/containers/mem_ptr.h"

namespace orx {

// One row of a counter dictionary: row i names counter i.
struct StatisticsDictEntry {
    alignas(8) std::uint16_t mLevel;
    char const* mName;
};

// A block of signed 64-bit counters and the kind of the owning object.
// Increment and Set are atomic, so any number of threads may count into one
// object (the process-wide sets are hit from every thread). Reads are
// relaxed: a counter may lag another thread's most recent increment.
// Indexes at or above GetKeyCount() are outside the object: Get answers 0,
// get_Statistics null, and Increment and Set do nothing.
class Statistics {
public:
    Statistics() = default;
    explicit Statistics(std::uint32_t count);
    Statistics(Statistics const& other);
    Statistics& operator=(Statistics const& other);
    virtual ~Statistics() = default;

    // A new object of the same kind and size with every counter 0.
    virtual Statistics CloneInit() const;
    virtual std::uint32_t GetKind() const { return mKind; }

    std::int64_t* get_StatisticsData() const { return mCounters.get(); }
    std::uint32_t GetKeyCount() const { return mCounters.count(); }

    std::int64_t Get(std::uint32_t index) const;
    std::int64_t* get_Statistics(std::uint32_t index) const;
    void Increment(std::uint32_t index);
    void Set(std::uint32_t index, std::int64_t value);

    // This object's counters minus the other's, in a CloneInit of this one.
    // Counters past the other's count are left as this object's own values:
    // an object of a smaller kind has nothing to subtract there.
    Statistics GetDifference(Statistics const& other) const;

protected:
    Statistics(std::uint32_t kind, std::uint32_t count);
    static Statistics MakeZeroed(std::uint32_t kind, std::uint32_t count) {
        return Statistics(kind, count);
    }

private:
    void CopyFrom(Statistics const& other);

    MemPtr<std::int64_t> mCounters;
    std::uint32_t mKind = 0;
};

// The dictionary of a kind (null with count 0 for kinds that have none).
StatisticsDictEntry const* GetStatisticsDictionary(std::uint32_t kind, std::uint32_t& count);

// The base of each kind: fixes the kind and the counter count.
template <std::uint32_t KIND, std::uint32_t COUNT>
class StatisticsOfKind : public Statistics {
public:
    static constexpr std::uint32_t kKind = KIND;
    static constexpr std::uint32_t kCount = COUNT;
    StatisticsOfKind() : Statistics(KIND, COUNT) {}
    Statistics CloneInit() const override { return MakeZeroed(KIND, COUNT); }
};

// Kinds with a dictionary carry it as sStatistics_Dict of sElementCount rows.
class Db_Statistics : public StatisticsOfKind<1, 28> {
public:
    static StatisticsDictEntry const sStatistics_Dict[];
    static std::uint32_t const sElementCount;
};
class Table_Statistics : public StatisticsOfKind<2, 15> {
public:
    static StatisticsDictEntry const sStatistics_Dict[];
    static std::uint32_t const sElementCount;
};
class Link_Statistics : public StatisticsOfKind<3, 9> {
public:
    static StatisticsDictEntry const sStatistics_Dict[];
    static std::uint32_t const sElementCount;
};
// Fields and indexes count into plain structs of their own, Field_Statistics
// (kernel/logs/field_statistics.h) and Index_Statistics (indexes/i_index.h), which
// are read on every value access; these two sets are the same kinds as
// SHOW STATISTICS names them. They must not share those names: two classes
// of one name would let the linker give a field the other class's
// constructor.
class Field_StatisticsSet : public StatisticsOfKind<4, 5> {
public:
    static StatisticsDictEntry const sStatistics_Dict[];
    static std::uint32_t const sElementCount;
};
class Index_StatisticsSet : public StatisticsOfKind<5, 7> {
public:
    static StatisticsDictEntry const sStatistics_Dict[];
    static std::uint32_t const sElementCount;
};
class Trigger_Statistics : public StatisticsOfKind<6, 1> {};
class SP_Statistics : public StatisticsOfKind<7, 1> {};
class View_Statistics : public StatisticsOfKind<8, 1> {};
class Server_Statistics : public StatisticsOfKind<9, 2> {
public:
    static StatisticsDictEntry const sStatistics_Dict[];
    static std::uint32_t const sElementCount;
};
class Kernel_Statistics : public StatisticsOfKind<10, 11> {
public:
    static StatisticsDictEntry const sStatistics_Dict[];
    static std::uint32_t const sElementCount;
};

// Counter numbers of the kernel statistics that other subsystems update.
enum EKernelStatistics : std::uint32_t {
    kKS_CacheDirtyPages = 0,
    kKS_CacheFlush = 1,
    kKS_CacheFoundPages = 2,
    kKS_CacheLockedPages = 3,
    kKS_CacheNewPages = 4,
    kKS_CacheReadPages = 5,
    kKS_CacheRequestRead = 6,
    kKS_CacheRequestWrite = 7,
    kKS_CacheWritePages = 8,
    kKS_Warnings = 9,
    kKS_CacheVersionPages = 10,
};

// Process-wide sets, all counters 0 at load.
extern Server_Statistics gServerStatistics;
extern Kernel_Statistics gKernelStatistics;

}  // namespace orx
