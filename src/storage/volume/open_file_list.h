// OpenFileList: the embedded files open on a volume, in the order they
// registered. A database of many tables keeps tens of thousands of files
// open and closes them in the order it opened them, so removal must not
// shift the list each time: a removed file leaves a hole, and the holes are
// squeezed out (keeping the order) before the list is walked or indexed,
// or once they are half of it.
//
// Not held: each file registers once when it is made and removes itself
// before it goes. No lock: the volume's callers serialise it.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace orx {

class I_File_Embedded;

class OpenFileList {
public:
    void Add(I_File_Embedded* file);
    void Remove(I_File_Embedded* file);
    bool Contains(I_File_Embedded* file) const { return mPlace.count(file) != 0; }
    std::size_t Count() const { return mPlace.size(); }
    void Reserve(std::size_t n) { mItems.reserve(n); }

    // The open files in registration order, without holes.
    std::vector<I_File_Embedded*> const& Items() const;

private:
    void Squeeze() const;

    mutable std::vector<I_File_Embedded*> mItems;  // null: a removed file
    mutable std::unordered_map<I_File_Embedded*, std::size_t> mPlace;
    mutable std::size_t mHoles = 0;
};

}  // namespace orx
