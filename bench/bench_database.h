// A database whose tables live in memory: the stand-in database that table
// benchmarks run on until the database object exists. Every file of its
// tables is a memory file, so no volume is needed.
#pragma once

#include <mutex>

#include "database/i_database_ex.h"
#include "links/i_link.h"
#include "schema/i_key_value.h"
#include "tables/i_table_ex.h"

namespace orx::bench {

class BenchDatabase : public I_DatabaseEx {
public:
    std::uint32_t AddRef() const override { return 1; }
    std::uint32_t Release() const override { return 1; }
    void* QueryInterface(unsigned int) const override { return nullptr; }
    Cache* get_Cache() const override { return nullptr; }
    Cache* get_FilesTableCache() const override { return nullptr; }
    Cache* get_SegmentMapCache() const override { return nullptr; }
    Cache* get_TmpVolumeCache() const override { return nullptr; }
    std::uint32_t get_TableCount() const override { return 0; }
    smart_ptr<I_TableEx> get_TableEx(std::uint32_t) const override { return nullptr; }
    std::uint32_t get_LinkCount() const override { return 0; }
    smart_ptr<I_Link> get_Link(std::uint32_t) const override { return nullptr; }
    std::uint32_t get_KeyValueCount() const override { return 0; }
    smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t) const override { return nullptr; }
    void DestroyApplicationDomain() override {}
    bool get_IsReadOnly() const override { return false; }
    bool get_IsOpen() const override { return true; }
    std::recursive_mutex* get_Mutex() const override { return &mutex; }

    mutable std::recursive_mutex mutex;
};

}  // namespace orx::bench
