#include "storage/journal/rollback_journal_ops.h"

#include <vector>

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "storage/journal/rbj_registry.h"
#include "storage/journal/rbj_warning.h"
#include "zshared/codecs/crc32.h"

namespace orx {

namespace {

RollbackJournal* AsJournal(I_RollbackJournal* journal) {
    return dynamic_cast<RollbackJournal*>(journal);
}

// "Unable to create" text: the name, then the unsigned code and message of
// an engine error.
String CreateFailureText(String const& name, xException const* e) {
    String text(name);
    if (e) text << ". Error: " << e->get_ErrorCode() << " " << e->get_ErrorString();
    return text;
}

// One saved entry, checked, in journal order.
struct SavedEntry {
    RBJ_Page_Type type;
    std::uint16_t volume;
    std::uint64_t offset;
    std::uint64_t copyOffset;
    bool operator==(SavedEntry const&) const = default;
};

// The entries of an opened journal in journal order, each checked: the
// service pages (mark and checksum), the copies (checksum) and the list
// against what the header covers. Damage (J1: inside the covered part it
// cannot be a write cut short) answers nothing and sets damaged; any other
// failure (a read error) passes on.
std::vector<SavedEntry> ReadCheckedEntries(RollbackJournal& journal, bool& damaged) {
    damaged = false;
    std::vector<SavedEntry> entries;
    std::uint32_t seen = 0;
    auto damage = [&](char const* warning) {
        RBJ_Warning(warning, journal.get_Name());
        damaged = true;
        entries.clear();
    };
    while (auto page = journal.GetPage()) {
        if (journal.get_ServicePagesRead() != seen) {
            seen = journal.get_ServicePagesRead();
            RollbackJournalServicePage const* sp = journal.get_CurrentServicePage();
            if (!sp->IsMarkRight()) {
                damage("ServicePage of the rollback journal is invalid. ");
                return entries;
            }
            if (!sp->IsChecksumRight()) {
                damage("ServicePage checksum failed. ");
                return entries;
            }
        }
        RBJ_PageDesc const& d = page->mDesc;
        if (d.mType == kRBJ_DataPage && CRC32(page->mData, gRBJPageSize) != d.mCheckSum) {
            damage("DataPage of the rollback journal is invalid. ");
            return entries;
        }
        SavedEntry entry{static_cast<RBJ_Page_Type>(d.mType), d.mVolume, d.mOffset, d.mCopyOffset};
        // A sealed service page repeats its last descriptor to the end.
        if (!entries.empty() && entries.back() == entry) continue;
        entries.push_back(entry);
    }
    if (journal.get_ListBroken()) damage("ServicePage of the rollback journal is invalid. ");
    return entries;
}

void ApplyEntries(RollbackJournal& journal, I_RBJournalDatabase& database,
                  std::vector<SavedEntry> const& entries) {
    bool touched[kRBJVolumeCount] = {false, false, false};
    // Lengths first: a saved length is the length at the last commit, and
    // every saved page lies inside it, so the pages then land in place even
    // when the volume had shrunk before it grew.
    for (SavedEntry const& e : entries) {
        if (e.type != kRBJ_SizePage) continue;
        I_File* file = database.get_VolumeOSFile(e.volume);
        if (!file) ThrowRBJournalDamaged(journal.get_Name());
        file->put_Length(e.offset, true);
        touched[e.volume] = true;
    }
    std::vector<char> copy(gRBJPageSize);
    smart_ptr<I_File> jf = journal.get_RJB_File();
    for (SavedEntry const& e : entries) {
        if (e.type != kRBJ_DataPage) continue;
        I_File* file = database.get_VolumeOSFile(e.volume);
        if (!file || jf->Read(copy.data(), e.copyOffset, gRBJPageSize) != gRBJPageSize)
            ThrowRBJournalDamaged(journal.get_Name());
        file->Write(copy.data(), e.offset, gRBJPageSize);
        touched[e.volume] = true;
    }
    // The restored bytes must be durable before the journal is reset.
    for (std::uint16_t v = 0; v < kRBJVolumeCount; ++v)
        if (touched[v]) database.get_VolumeOSFile(v)->Flush();
}

}  // namespace

bool Restore_From_RB_Journal(RollbackJournal& journal, I_RBJournalDatabase& database) {
    return Recover_From_RB_Journal(journal, database).restored;
}

namespace {

// What the journal file says, restored when it holds pages to put back;
// false when it has no header to read (gone, shorter than a header, or one
// that does not open).
bool RecoverFromJournalFile(RollbackJournal& journal, I_RBJournalDatabase& database, RBJ_Recovery& found) {
    smart_ptr<I_File> jf = journal.get_RJB_File();
    found.atOpen.fileExists = jf->get_Exists();
    if (!found.atOpen.fileExists) return false;
    // Shorter than a header: a journal made empty before its header was
    // written, or cut. Nothing of it can be read.
    if (jf->get_Length() < gRBJPageSize) return false;
    // A header that does not open (wrong sign, name or valid byte) is no
    // journal of this database: nothing is restored, and the fresh journal
    // made next replaces the file.
    if (!journal.Open()) return false;
    found.indexesInChange = journal.get_IndexesInChange();
    if (!journal.get_IsValid()) {
        journal.Close();
        return true;
    }
    try {
        // Everything the header covers was synced before it was written: a
        // fault inside is damage, and no part of it is put back.
        std::vector<SavedEntry> entries = ReadCheckedEntries(journal, found.damaged);
        if (found.damaged) {
            RBJ_WarningAlways("Rollback journal is damaged (restore is unavailable). ", journal.get_Name());
            journal.Close();
            return true;
        }
        if (entries.empty()) {
            journal.Close();
            return true;
        }
        RBJ_Warning("Rollback from journal is started. ", journal.get_Name());
        ApplyEntries(journal, database, entries);
        RBJ_Warning("Rollback from journal is finished. ", journal.get_Name());
        found.restored = true;
    } catch (xException const& e) {
        RBJ_Warning("Rollback from journal is FAILED. ", RBJ_FailureText(journal.get_Name(), &e));
        journal.Close();
        throw;
    } catch (...) {
        RBJ_Warning("Rollback from journal is FAILED. ", RBJ_FailureText(journal.get_Name(), nullptr));
        journal.Close();
        throw;
    }
    journal.Close();
    return true;
}

}  // namespace

RBJ_Recovery Recover_From_RB_Journal(RollbackJournal& journal, I_RBJournalDatabase& database) {
    RBJ_Recovery found;
    found.examined = true;
    I_File* markFile = database.get_FlushMarkFile();
    EFlushMark mark = markFile ? ReadFlushMark(*markFile) : EFlushMark::kClear;
    bool headerRead = RecoverFromJournalFile(journal, database, found);
    // A flush was in flight and its journal has no header to tell what it
    // saved, or an earlier open found the journal damaged and did not get
    // to its commit: the files may hold part of a flush.
    if (!found.damaged &&
        (mark == EFlushMark::kDamageFound || (mark == EFlushMark::kInFlight && !headerRead))) {
        found.damaged = true;
        RBJ_WarningAlways("Rollback journal is damaged (restore is unavailable). ", journal.get_Name());
    }
    // A mark whose clear a power cut lost, beside a journal that says all
    // was committed: cleared before the journal is made anew, so that a
    // crash there cannot leave it beside a journal without a header.
    if (mark == EFlushMark::kInFlight && !found.NeedsIndexRebuild()) {
        WriteFlushMark(*markFile, EFlushMark::kClear, true);
        mark = EFlushMark::kClear;
    }
    found.atOpen.mark = mark;
    return found;
}

void Create_RB_Journal_Helper(RollbackJournal& journal, I_RBJournalDatabase& database, bool keepIndexMark,
                              RollbackJournal::FoundAtOpen const* found) {
    journal.Create(keepIndexMark, found);
    database.Set_RB_Journal(&journal);
}

namespace {

smart_ptr<RollbackJournal> MakeJournal(I_RBJournalDatabase& database) {
    smart_ptr<RollbackJournal> journal;
    try {
        journal = CreateRollbackJournalInstance(&database);
    } catch (xException const&) {
        RBJ_WarningAlways("Unable to create rollback journal ", String());
        return nullptr;
    }
    return journal;
}

void ReportCreateFailure(RollbackJournal& journal, xException const* e) {
    RBJ_WarningAlways("Unable to create rollback journal ", CreateFailureText(journal.get_Name(), e));
}

}  // namespace

smart_ptr<RollbackJournal> Create_RB_Journal(I_RBJournalDatabase& database) {
    if (database.get_IsInMemory() || database.get_IsReadOnly()) return nullptr;
    smart_ptr<RollbackJournal> journal = MakeJournal(database);
    if (!journal) return nullptr;
    try {
        Create_RB_Journal_Helper(*journal, database);
    } catch (xException const& e) {
        ReportCreateFailure(*journal, &e);
        return nullptr;
    }
    return journal;
}

smart_ptr<RollbackJournal> Open_RB_Journal(I_RBJournalDatabase& database, bool& restored) {
    RBJ_Recovery found;
    smart_ptr<RollbackJournal> journal = Open_RB_Journal(database, found);
    if (found.examined) restored = found.restored;
    return journal;
}

smart_ptr<RollbackJournal> Open_RB_Journal(I_RBJournalDatabase& database, RBJ_Recovery& found,
                                           bool markIndexes) {
    if (database.get_IsInMemory()) return nullptr;
    if (database.get_IsReadOnly()) {
        // Reading a half-flushed database would show a state that never was,
        // and indexes in change would answer for data they do not hold.
        if (CheckRollback(database))
            throw xDBError(kErrDatabaseReadOnly, String("rollback pending"));
        if (CheckIndexRebuild(database))
            throw xDBError(kErrDatabaseReadOnly, String("index rebuild pending"));
        if (CheckFlushMarkPending(database))
            throw xDBError(kErrDatabaseReadOnly, String("damaged rollback journal"));
        return nullptr;
    }
    smart_ptr<RollbackJournal> journal = MakeJournal(database);
    if (!journal) return nullptr;
    // A failed restore throws and keeps the journal for the next open.
    found = Recover_From_RB_Journal(*journal, database);
    // The damage is told until the recovery's commit, even when this open
    // is cut short after the damaged journal is replaced.
    if (found.damaged)
        if (I_File* markFile = database.get_FlushMarkFile()) {
            WriteFlushMark(*markFile, EFlushMark::kDamageFound, true);
            found.atOpen.mark = EFlushMark::kDamageFound;
        }
    try {
        // The mark stays until the rebuilt indexes are committed, so a crash
        // during the rebuild leads to the same rebuild again.
        // Pages put back may hold another mark: then it is read again.
        Create_RB_Journal_Helper(*journal, database, found.NeedsIndexRebuild() || markIndexes,
                                 found.restored ? nullptr : &found.atOpen);
    } catch (xException const& e) {
        ReportCreateFailure(*journal, &e);
        return nullptr;
    }
    return journal;
}

void Close_RB_Journal(RollbackJournal* journal, I_RBJournalDatabase& database, bool keepFile) {
    if (!journal) return;
    // Changes the volumes' files still hold in memory reach the disk while
    // the journal can make their copies durable first.
    database.Set_RB_Journal(nullptr);
    journal->Close();
    if (!keepFile) journal->ThrowOut();
}

namespace {

// Opens the journal a closed database left, for reading only, and answers
// what `test` says of it (false when there is none).
template <class Test>
bool InspectJournal(I_RBJournalDatabase& database, Test test) {
    smart_ptr<RollbackJournal> journal = CreateRollbackJournalInstance(&database);
    smart_ptr<I_File> jf = journal->get_RJB_File();
    bool readOnly = jf->get_IsReadOnly();
    jf->put_IsReadOnly(true);
    bool answer = jf->get_Exists() && jf->get_Length() >= gRBJPageSize && journal->Open() && test(*journal);
    journal->Close();
    jf->put_IsReadOnly(readOnly);
    return answer;
}

}  // namespace

bool CheckRollback(I_RBJournalDatabase& database) {
    return InspectJournal(database, [](RollbackJournal& j) {
        return j.get_IsValid() && j.get_Header().get_ServicePageCount() != 0;
    });
}

bool CheckIndexRebuild(I_RBJournalDatabase& database) {
    return InspectJournal(database, [](RollbackJournal& j) { return j.get_IndexesInChange(); });
}

bool CheckFlushMarkPending(I_RBJournalDatabase& database) {
    I_File* markFile = database.get_FlushMarkFile();
    EFlushMark mark = markFile ? ReadFlushMark(*markFile) : EFlushMark::kClear;
    if (mark == EFlushMark::kDamageFound) return true;
    return mark == EFlushMark::kInFlight && !InspectJournal(database, [](RollbackJournal&) { return true; });
}

void Commit_RB_Journal(RollbackJournal* journal, I_RBJournalDatabase& database) {
    if (!journal) return;
    for (std::uint16_t v = 0; v < kRBJVolumeCount; ++v)
        if (I_File* file = database.get_VolumeOSFile(v)) file->Flush();
    // The commit clears the index mark: the index volume must be durable too.
    if (I_File* file = database.get_IndexVolumeOSFile()) file->Flush();
    journal->MarkInvalid();
}

void Add_DataType_Pages_To_RBJournal(I_RollbackJournal* journal, std::uint16_t volume,
                                     char const* data, std::uint64_t volumeOffset,
                                     std::uint32_t length, bool onlyUnique) {
    RollbackJournal* j = AsJournal(journal);
    if (!j || j->get_State() != ERBJState::kCreated || length < gRBJPageSize) return;
    for (std::uint32_t i = 0; i < length / gRBJPageSize; ++i) {
        std::uint64_t offset = volumeOffset + std::uint64_t(i) * gRBJPageSize;
        if (onlyUnique && !j->IsPageUnique(kRBJ_DataPage, volume, offset)) continue;
        RBJ_Page page(j);
        page.mDesc.mType = kRBJ_DataPage;
        page.mDesc.mVolume = volume;
        page.mDesc.mOffset = offset;
        page.mData = data ? data + std::size_t(i) * gRBJPageSize : nullptr;
        std::vector<char> zero;
        if (!page.mData) {
            zero.assign(gRBJPageSize, 0);
            page.mData = zero.data();
        }
        page.mDesc.mCheckSum = data ? CRC32(page.mData, gRBJPageSize) : 0;
        j->AddPage(&page);
    }
    // The saved bytes must be durable before the caller overwrites them, and
    // so must a copy of the same page that the cache saved without a flush.
    j->Flush();
}

void Add_SizeType_Page_To_RBJournal(I_RollbackJournal* journal, std::uint16_t volume,
                                    std::uint64_t length) {
    RollbackJournal* j = AsJournal(journal);
    if (!j || j->get_State() != ERBJState::kCreated) return;
    // The first length of the commit is durable already; a later growth
    // needs no copy.
    if (!j->IsPageUnique(kRBJ_SizePage, volume, 0)) return;
    RBJ_Page page(j);
    page.mDesc.mType = kRBJ_SizePage;
    page.mDesc.mVolume = volume;
    page.mDesc.mOffset = length;
    j->AddPage(&page);
    // A file the journal watches asks before it grows on disk.
    if (!j->WatchesChanges(j->get_Database()->get_VolumeOSFile(volume))) j->Flush();
}

void FlushAllRBJournals_alg_impl() { FlushAllRBJournals_impl(); }

}  // namespace orx
