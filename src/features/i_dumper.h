// I_Dumper: what writes a dump (or a text) or reads one back: the file it
// writes to or reads from, the nesting level of what it writes, and the
// entry points that hand it an object to write or to fill. The objects
// that take part are I_Dumpable.
#pragma once

#include <cstdint>

#include "zshared/containers/smart_ptr.h"
#include "zshared/system/i_unknown.h"

namespace orx {

class I_Dumpable;
class I_FileIterator;

class I_Dumper : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x1C6;

    virtual std::uint16_t get_Level() const = 0;
    virtual void put_Level(std::uint16_t level) = 0;
    // The file written to or read from; empty for a text kept in memory.
    virtual smart_ptr<I_FileIterator> get_FileStorage() const = 0;
    // Writes the dumpable out; reads a dump into it.
    virtual void DoDump(smart_ptr<I_Dumpable> dumpable) = 0;
    virtual void LoadDump(smart_ptr<I_Dumpable> dumpable) = 0;
    // Each answers the level it had before.
    virtual std::uint16_t LevelInc() = 0;
    virtual std::uint16_t LevelDec() = 0;

    // One level deeper for the life of the guard.
    class StNewLevel {
    public:
        explicit StNewLevel(I_Dumper& dumper) : mDumper(dumper) { mDumper.LevelInc(); }
        ~StNewLevel() { mDumper.LevelDec(); }
        StNewLevel(StNewLevel const&) = delete;
        StNewLevel& operator=(StNewLevel const&) = delete;

    private:
        I_Dumper& mDumper;
    };
};

}  // namespace orx
