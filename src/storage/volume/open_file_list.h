// OpenFileList: the embedded files open on a volume, in the order they
// registered. A database of many tables keeps tens of thousands of files
// open and closes them in the order it opened them, so removal must not
// shift the list each time: a removed file leaves a hole, and the holes are
// squeezed out (keeping the order) before the list is walked or indexed,
// or once they are half of it. Each file's place is found through a small
// open-addressing table of its own (linear probing, at most half full).
//
// Not held: each file registers once when it is made and removes itself
// before it goes. No lock: the volume's callers serialise it.
#pragma once

#include <cstddef>
#include <vector>

namespace orx {

class I_File_Embedded;

class OpenFileList {
public:
    void Add(I_File_Embedded* file);
    void Remove(I_File_Embedded* file);
    bool Contains(I_File_Embedded* file) const;
    std::size_t Count() const { return mCount; }
    void Reserve(std::size_t n) { mItems.reserve(n); }

    // The open files in registration order, without holes.
    std::vector<I_File_Embedded*> const& Items() const;

private:
    struct Slot {
        I_File_Embedded* file = nullptr;  // null: free
        std::size_t place = 0;            // in mItems
    };

    void Squeeze() const;
    std::size_t HomeOf(I_File_Embedded* file) const;
    // The slot that holds the file, or the free slot where it would go.
    std::size_t SlotOf(I_File_Embedded* file) const;
    void Grow();
    void FreeSlot(std::size_t slot);

    mutable std::vector<I_File_Embedded*> mItems;  // null: a removed file
    mutable std::vector<Slot> mSlots;              // a power of two in size
    unsigned mShift = 0;
    std::size_t mCount = 0;
    mutable std::size_t mHoles = 0;
};

}  // namespace orx
