// I_Importer (interface id 0x3B7): reads the records of a file in one
// format into a table, one record a call, and keeps what it added and the
// lines it could not take.
#pragma once

#include <cstdint>

#include "zshared/containers/array_set.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_TableEx;

class I_Importer : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x3B7;

    // Null when made for an analysis only.
    virtual smart_ptr<I_TableEx> get_TargetTable() const = 0;
    virtual std::uint32_t get_MaxRecordsToImport() const = 0;
    // Reads the file to learn its shape.
    virtual bool MakeAnalyze() = 0;
    virtual std::uint16_t get_ColumnCount() const = 0;
    virtual std::uint64_t get_FileSize() const = 0;
    virtual bool FirstRecord() = 0;
    virtual bool NextRecord() = 0;
    virtual bool PrevRecord() = 0;
    // Reads and adds the next record; false when nothing more is to come.
    virtual bool ImportOneRecord() = 0;
    virtual smart_ptr<ArraySet> get_AffectedRecords() const = 0;
    // The line numbers that failed; null when none did.
    virtual smart_ptr<ArraySet> get_SkippedRows() const = 0;
};

}  // namespace orx
