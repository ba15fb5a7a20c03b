// I_Dumpable: an object of the schema (a database, a table, ...) as a part
// of a dump: it writes its description, the data that belongs to the
// description, and its records through the dumper it is given.
#pragma once

#include "zshared/containers/smart_ptr.h"
#include "zshared/system/i_unknown.h"

namespace orx {

class I_Dumper;

class I_Dumpable : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x1C5;

    // The dumper it writes to or is read by; empty when none.
    virtual smart_ptr<I_Dumper> get_Dumper() const = 0;
    virtual void DumpStructure(smart_ptr<I_Dumper> dumper) = 0;
    virtual void DumpStructureData(smart_ptr<I_Dumper> dumper) = 0;
    virtual void DumpData(smart_ptr<I_Dumper> dumper) = 0;
};

}  // namespace orx
