// I_Exporter (interface id 0x229): writes the records of a table to a file
// in one format, the table's current record at each call.
#pragma once

#include "zshared/system/i_unknown.h"

namespace orx {

class I_Exporter : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x229;

    // Once, before the first record.
    virtual void PrepareToExport() = 0;
    virtual void ExportSingleRecord() = 0;
};

}  // namespace orx
