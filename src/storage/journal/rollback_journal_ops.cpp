#include "storage/journal/rollback_journal_ops.h"

#include <vector>

#include "kernel/error_codes.h"
#include "kernel/exceptions.h"
#include "storage/journal/rbj_registry.h"
#include "storage/journal/rbj_warning.h"
#include "zshared/crc32.h"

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

// The entries of an opened journal up to the first one that fails its own
// checks. Write-ahead order means that only entries past the last journal
// sync can be damaged, and no volume byte depends on those yet, so the
// valid prefix is always safe to put back.
std::vector<SavedEntry> ReadValidPrefix(RollbackJournal& journal) {
    std::vector<SavedEntry> entries;
    std::uint32_t seen = 0;
    while (auto page = journal.GetPage()) {
        if (journal.get_ServicePagesRead() != seen) {
            seen = journal.get_ServicePagesRead();
            RollbackJournalServicePage const* sp = journal.get_CurrentServicePage();
            if (!sp->IsMarkRight()) break;
            if (!sp->IsChecksumRight()) {
                RBJ_Warning("ServicePage checksum failed. ", journal.get_Name());
                break;
            }
        }
        RBJ_PageDesc const& d = page->mDesc;
        if (d.mType == kRBJ_DataPage && CRC32(page->mData, gRBJPageSize) != d.mCheckSum) {
            RBJ_Warning("DataPage of the rollback journal is invalid. ", journal.get_Name());
            break;
        }
        SavedEntry entry{static_cast<RBJ_Page_Type>(d.mType), d.mVolume, d.mOffset, d.mCopyOffset};
        // A sealed service page repeats its last descriptor to the end.
        if (!entries.empty() && entries.back() == entry) continue;
        entries.push_back(entry);
    }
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
    smart_ptr<I_File> jf = journal.get_RJB_File();
    if (!jf->get_Exists()) return false;
    // Shorter than a header: a journal made empty before its header was
    // written. Nothing can depend on it.
    if (jf->get_Length() < gRBJPageSize) return false;
    // A header that does not open (wrong sign, name or valid byte) is no
    // journal of this database: nothing is restored, and the fresh journal
    // made next replaces the file.
    if (!journal.Open()) return false;
    if (!journal.get_IsValid()) {
        journal.Close();
        return false;
    }
    try {
        bool sound = journal.Diagnose();
        std::vector<SavedEntry> entries = ReadValidPrefix(journal);
        if (!sound)
            RBJ_Warning(entries.empty() ? "Rollback journal is damaged (restore is unavailable). "
                                        : "Rollback journal is damaged; its valid part is restored. ",
                        journal.get_Name());
        if (entries.empty()) {
            journal.Close();
            return false;
        }
        RBJ_Warning("Rollback from journal is started. ", journal.get_Name());
        ApplyEntries(journal, database, entries);
        RBJ_Warning("Rollback from journal is finished. ", journal.get_Name());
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

void Create_RB_Journal_Helper(RollbackJournal& journal, I_RBJournalDatabase& database) {
    journal.Create();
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
    if (database.get_IsInMemory()) return nullptr;
    if (database.get_IsReadOnly()) {
        // Reading a half-flushed database would show a state that never was.
        if (CheckRollback(database))
            throw xDBError(kErrDatabaseReadOnly, String("rollback pending"));
        return nullptr;
    }
    smart_ptr<RollbackJournal> journal = MakeJournal(database);
    if (!journal) return nullptr;
    // A failed restore throws and keeps the journal for the next open.
    restored = Restore_From_RB_Journal(*journal, database);
    try {
        Create_RB_Journal_Helper(*journal, database);
    } catch (xException const& e) {
        ReportCreateFailure(*journal, &e);
        return nullptr;
    }
    return journal;
}

void Close_RB_Journal(RollbackJournal* journal, I_RBJournalDatabase& database) {
    if (!journal) return;
    journal->Close();
    database.Set_RB_Journal(nullptr);
    journal->ThrowOut();
}

bool CheckRollback(I_RBJournalDatabase& database) {
    smart_ptr<RollbackJournal> journal = CreateRollbackJournalInstance(&database);
    smart_ptr<I_File> jf = journal->get_RJB_File();
    bool readOnly = jf->get_IsReadOnly();
    jf->put_IsReadOnly(true);
    bool pending = jf->get_Exists() && jf->get_Length() >= gRBJPageSize && journal->Open() &&
                   journal->get_IsValid() && journal->get_Header().get_ServicePageCount() != 0;
    journal->Close();
    jf->put_IsReadOnly(readOnly);
    return pending;
}

void Commit_RB_Journal(RollbackJournal* journal, I_RBJournalDatabase& database) {
    if (!journal) return;
    for (std::uint16_t v = 0; v < kRBJVolumeCount; ++v)
        if (I_File* file = database.get_VolumeOSFile(v)) file->Flush();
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
    j->Flush();
}

void FlushAllRBJournals_alg_impl() { FlushAllRBJournals_impl(); }

}  // namespace orx
