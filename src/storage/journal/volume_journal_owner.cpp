/*
 * Ties the volumes of one database to its rollback journal: it hands out their files by slot,
 * translates a file position into a slot and volume offset, and attaches the journal to them.
 * Slots 0 to 2 are the journalled volumes; the index volume is held apart, so LocatePage does not
 * find its pages.
 */
#include "storage/journal/volume_journal_owner.h"

#include "storage/journal/i_rollback_journal.h"
#include "storage/volume/i_file_embedded.h"
#include "zshared/streams/file.h"

namespace orx {

void VolumeJournalOwner::put_Volume(std::uint16_t slot, smart_ptr<VolumeOnFile> volume) {
    // A slot above 2 is ignored without an error.
    if (slot < 3) mVolumes[slot] = std::move(volume);
}

VolumeOnFile* VolumeJournalOwner::get_Volume(std::uint16_t slot) const {
    return slot < 3 ? mVolumes[slot].get() : nullptr;
}

void VolumeJournalOwner::DoAfterRollback() {
    for (auto& v : mVolumes)
        if (v && v->get_IsOpen()) v->DoAfterRollback();
}

bool VolumeJournalOwner::get_JournalSwapNeeded() const {
    // The journal follows the byte order of slot 0, so that volume must be in place before this is
    // asked.
    return mVolumes[0] ? mVolumes[0]->get_NeedSwap() : false;
}

I_File* VolumeJournalOwner::get_VolumeOSFile(std::uint16_t slot) const {
    return slot < 3 && mVolumes[slot] ? &mVolumes[slot]->get_OSFile() : nullptr;
}

// On false the three outputs are left untouched. A volume's own file maps one to one: position
// 8192 in the file of slot 1 gives slot 1, offset 8192, direct true. An embedded file needs its
// volume to translate the position.
bool VolumeJournalOwner::LocatePage(I_File* file, std::uint64_t position, std::uint16_t& slot,
                                    std::uint64_t& volumeOffset, bool& direct) const {
    for (std::uint16_t i = 0; i < 3; ++i)
        if (mVolumes[i] && file == &mVolumes[i]->get_OSFile()) {
            slot = i;
            volumeOffset = position;
            direct = true;
            return true;
        }
    auto* embedded = file ? static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kIID)) : nullptr;
    if (!embedded) return false;
    for (std::uint16_t i = 0; i < 3; ++i)
        if (mVolumes[i] && embedded->get_Volume() == mVolumes[i].get()) {
            slot = i;
            volumeOffset = mVolumes[i]->GetVolumeOffset(*embedded, position);
            direct = false;
            return true;
        }
    return false;
}

I_File* VolumeJournalOwner::get_IndexVolumeOSFile() const {
    return mIndexVolume ? &mIndexVolume->get_OSFile() : nullptr;
}

I_File* VolumeJournalOwner::get_FlushMarkFile() const {
    return mKeepsFlushMark ? get_VolumeOSFile(0) : nullptr;
}

// A null journal detaches: the cast of null gives a null watch, and both are passed on to the
// volumes.
void VolumeJournalOwner::Set_RB_Journal(I_RollbackJournal* journal) {
    auto* watch = dynamic_cast<I_FileChangeWatch*>(journal);
    for (auto& v : mVolumes) {
        if (!v) continue;
        v->Set_RB_Journal(journal);
        // The journal is told before every change of a journalled volume's
        // file reaches the disk: it makes the copies durable first, or lets
        // the change wait in memory so that one sync covers many (J2).
        if (auto* file = dynamic_cast<File*>(&v->get_OSFile())) file->put_ChangeWatch(watch, true);
    }
    // The index volume gets the watch but not the journal itself: its changes are announced, while
    // Set_RB_Journal is not called on it.
    if (auto* file = dynamic_cast<File*>(get_IndexVolumeOSFile()))
        file->put_ChangeWatch(dynamic_cast<I_FileChangeWatch*>(journal), true);
}

}  // namespace orx
