// OpenFileList: the embedded files open on a volume, in the order they
// registered. A database of many tables keeps tens of thousands of files
// open and closes them in the order it opened them, so removal must not
// shift the list each time: a removed file leaves a hole, and the holes are
// squeezed out (keeping the order) before the list is walked or indexed,
// or once they are half of it. Each file's place is found through
// ProbeSlots keyed by its address.
//
// Not held: each file registers once when it is made and removes itself
// before it goes. No lock: the volume's callers serialise it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zshared/containers/probe_slots.h"

namespace orx {

class I_File_Embedded;

class OpenFileList {
public:
    void Add(I_File_Embedded* file);
    void Remove(I_File_Embedded* file);
    bool Contains(I_File_Embedded* file) const;
    std::size_t Count() const { return mSlots.Count(); }
    void Reserve(std::size_t n) { mItems.reserve(n); }

    // The open files in registration order, without holes.
    std::vector<I_File_Embedded*> const& Items() const;

private:
    struct Slot {
        I_File_Embedded* file = nullptr;  // null: free
        std::size_t place = 0;            // in mItems
    };
    static std::uint64_t KeyOf(Slot const& slot) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(slot.file));
    }
    static std::uint64_t KeyOfFile(I_File_Embedded* file) { return KeyOf(Slot{file, 0}); }

    void Squeeze() const;

    mutable std::vector<I_File_Embedded*> mItems;  // null: a removed file
    mutable ProbeSlots<Slot, &OpenFileList::KeyOf> mSlots;
    mutable std::size_t mHoles = 0;
};

}  // namespace orx
