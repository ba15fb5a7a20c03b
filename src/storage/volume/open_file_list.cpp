#include "storage/volume/open_file_list.h"

namespace orx {

namespace {

// A removal squeezes the list once it holds this many holes and they are
// half of it; a walk squeezes whatever holes there are.
constexpr std::size_t kSqueezeHoles = 64;

}  // namespace

bool OpenFileList::Contains(I_File_Embedded* file) const { return file && mSlots.Find(KeyOfFile(file)); }

void OpenFileList::Add(I_File_Embedded* file) {
    if (!file || mSlots.Find(KeyOfFile(file))) return;
    mSlots.Put(Slot{file, mItems.size()});
    mItems.push_back(file);
}

void OpenFileList::Remove(I_File_Embedded* file) {
    if (!file) return;
    Slot const* slot = mSlots.Find(KeyOfFile(file));
    if (!slot) return;
    std::size_t at = slot->place;
    mSlots.Remove(KeyOfFile(file));
    if (at + 1 == mItems.size()) {
        mItems.pop_back();
        return;
    }
    mItems[at] = nullptr;
    ++mHoles;
    if (mHoles >= kSqueezeHoles && mHoles * 2 >= mItems.size()) Squeeze();
}

std::vector<I_File_Embedded*> const& OpenFileList::Items() const {
    if (mHoles) Squeeze();
    return mItems;
}

void OpenFileList::Squeeze() const {
    std::size_t kept = 0;
    for (I_File_Embedded* f : mItems) {
        if (!f) continue;
        mSlots.Find(KeyOfFile(f))->place = kept;
        mItems[kept++] = f;
    }
    mItems.resize(kept);
    mHoles = 0;
}

}  // namespace orx
