// ZBlob: what works on the segment file as a whole: compression of every
// record, compaction, the diagnosis, the NULL searches and the upgrade of
// the field's files from format 24.
#include <vector>

#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "fields/blob_field.h"
#include "fields/explain_steps.h"
#include "fields/predicates.h"
#include "kernel/exceptions.h"
#include "storage/compressed_record.h"
#include "storage/fld_storage_blob.h"
#include "storage/i_encryptable_file.h"
#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/page_cache.h"
#include "tables/i_table_ex.h"
#include "zshared/value_factory.h"

namespace orx {

namespace {

constexpr int kZipLevel = 9;
constexpr std::uint32_t kZipBuffer = 32768;

RecID PhysicalCountOf(I_TableEx* table) { return table ? table->get_PhysicalRecordCount() : 0; }

}  // namespace

void ZBlob::MakeCompressor() { mpCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kZipLevel, kZipBuffer)); }

void ZBlob::WriteCompressedProperty(bool on) {
    I_TableEx* table = get_TableEx();
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    if (!db || !db->get_IsOpen() || get_DbOpening() || !mSchema) return;
    if (IsTableTemporary_())
        mSchema->IncreaseObjectsChangesCounter();
    else
        mSchema->SetProperty(mSchemaObjectID, kProp_Compressed, on ? 1LL : 0LL, true);
}

void ZBlob::put_Compressed(bool on) {
    CheckSchemaNotReadOnly_();
    if (on == static_cast<bool>(mpCompressor)) return;
    if (on) {
        MakeCompressor();
        CompressAllRecords();
        if (mpStorage) mpStorage->put_Flags(kFieldCompressed);
    } else {
        DecompressAllRecords();
        mpCompressor = nullptr;
        if (mpStorage) mpStorage->ClearFlags(kFieldCompressed);
    }
    WriteLongProperty_(kProp_Compressed, on ? 1 : 0);
    // The cells were rewritten under the current value.
    if (RecID current = get_RecID(); current != 0 && !mOwnsChain) ReadValue(current);
}

// Writes the new form first, points the cell at it and only then frees the
// old chain, so that a failure leaves the record readable as it was.
void ZBlob::CompressRecord(RecID id) {
    std::uint32_t first = ReadCell(id);
    if (first == 0) return;
    std::uint32_t size = CheckedRecordSize(*mSegmentFile, first);
    // An empty value is the same in either form.
    if (size == 0) return;
    std::vector<char> buffer(size);
    mSegmentFile->ReadRecord(buffer.data(), size, first);
    std::uint32_t fresh = 0;
    try {
        WriteCompressedData(*mSegmentFile, *mpCompressor, buffer.data(), size, fresh);
        WriteCell(id, fresh);
    } catch (...) {
        if (fresh != 0 && ReadCell(id) != fresh) mSegmentFile->DeleteRecord(fresh);
        throw;
    }
    mSegmentFile->DeleteRecord(first);
}

void ZBlob::DeCompressRecord(RecID id) {
    std::uint32_t first = ReadCell(id);
    if (first == 0) return;
    std::uint32_t size = CheckedUncompressedSize(*mSegmentFile, first);
    std::vector<char> buffer(size);
    ReadCompressedData(*mSegmentFile, *mpCompressor, first, buffer.data(), size);
    std::uint32_t fresh = 0;
    try {
        fresh = mSegmentFile->WriteRecord(buffer.data(), size, 0);
        mSegmentFile->put_UncompressedSize(fresh, 0);
        WriteCell(id, fresh);
    } catch (...) {
        if (fresh != 0 && ReadCell(id) != fresh) mSegmentFile->DeleteRecord(fresh);
        throw;
    }
    mSegmentFile->DeleteRecord(first);
}

void ZBlob::CompressAllRecords() {
    if (!mSegmentFile || !mpCompressor) return;
    RecID n = PhysicalCountOf(get_TableEx());
    RecID r = 1;
    try {
        for (; r <= n; ++r) CompressRecord(r);
    } catch (...) {
        // Every record done goes back to its plain form; the failing one kept
        // its plain chain.
        for (RecID k = r; k-- > 1;) {
            try {
                DeCompressRecord(k);
            } catch (...) {
                // The rest are still put back.
            }
        }
        mpCompressor = nullptr;
        if (mpStorage) mpStorage->ClearFlags(kFieldCompressed);
        WriteCompressedProperty(false);
        if (mpStorage) mpStorage->Flush();
        throw;
    }
    if (mpStorage) mpStorage->Flush();
}

void ZBlob::DecompressAllRecords() {
    if (!mSegmentFile || !mpCompressor) return;
    RecID n = PhysicalCountOf(get_TableEx());
    RecID r = 1;
    try {
        for (; r <= n; ++r) DeCompressRecord(r);
    } catch (...) {
        for (RecID k = r; k-- > 1;) {
            try {
                CompressRecord(k);
            } catch (...) {
                // The rest are still put back.
            }
        }
        if (mpStorage) mpStorage->put_Flags(kFieldCompressed);
        WriteCompressedProperty(true);
        if (mpStorage) mpStorage->Flush();
        throw;
    }
    if (mpStorage) mpStorage->Flush();
}

// ---- compaction -----------------------------------------------------------------

bool ZBlob::Compact(std::uint32_t steps) {
    if (!mSegmentFile) return true;
    std::uint32_t passes = steps == 0 ? 1 : steps;
    smart_ptr<I_Value> search = mpValue->Clone(false);
    do {
        std::uint32_t oldFirst = 0;
        std::uint32_t newFirst = mSegmentFile->Compact(passes, oldFirst);
        if (newFirst != oldFirst && oldFirst != 0) {
            search->put_ULong(oldFirst);
            smart_ptr<ArraySet> found =
                FindValueAsArraySet(smart_ptr<I_Value const>(search.get()), nullptr, 1, kSearchScan);
            if (found && found->get_Count() == 1) WriteCell(found->get_ItemAt(1), newFirst);
            // The current value follows its chain.
            if (mpValue->get_ULong() == oldFirst) mpValue->put_ULong(newFirst);
            if (mpPrevValue->get_ULong() == oldFirst) mpPrevValue->put_ULong(newFirst);
        }
        --passes;
    } while (passes != 0 && !mSegmentFile->get_IsCompact());
    return mSegmentFile->get_IsCompact();
}

// ---- searches -------------------------------------------------------------------

smart_ptr<BitSet> ZBlob::FindNulls_WithExplain(smart_ptr<BitSet> selection, ESearch, Node_Explain* node) const {
    Node_Explain* child = StartExplainChild(node, "Field", mName);
    smart_ptr<I_Value> none = mpValue->Clone(false);
    none->put_IsNull(true);
    smart_ptr<BitSet> r = Find_NotIndexed(
        selection, smart_ptr<Predicate_Field const>(new Predicate_Field_Equal_Value(smart_ptr<I_Value const>(none.get()))),
        false, nullptr);
    EndExplainChild(child, "FindNulls");
    if (child) child->put_Rows(r ? r->get_Count() : 0, true);
    return r;
}

smart_ptr<BitSet> ZBlob::FindNotNulls_WithExplain(smart_ptr<BitSet> selection, ESearch, Node_Explain* node) const {
    Node_Explain* child = StartExplainChild(node, "Field", mName);
    smart_ptr<I_Value> none = mpValue->Clone(false);
    none->put_IsNull(true);
    smart_ptr<BitSet> r = Find_NotIndexed(
        selection,
        smart_ptr<Predicate_Field const>(new Predicate_Field_Not_Equal_Value(smart_ptr<I_Value const>(none.get()))),
        false, nullptr);
    EndExplainChild(child, "FindNotNulls");
    if (child) child->put_Rows(r ? r->get_Count() : 0, true);
    return r;
}

// ---- diagnosis ------------------------------------------------------------------

bool ZBlob::DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) {
    Node_Explain* child = StartExplainChild(node, "Field.BLOB", mName);
    String title("Field: ");
    title << mName << " , type " << get_TypeString("en_US");
    bool ok = true;
    {
        DiagnoseReporter frame(stream, level, kObject_Field, title);
        bool common = DiagnoseCommon(stream, level, child);
        bool segments = true, unique = true;
        I_TableEx* table = get_TableEx();
        smart_ptr<BitSet> all = table ? table->SelectAllRecords() : nullptr;
        if (mSegmentFile && all && !all->get_IsEmpty()) {
            Node_Explain* grand = StartExplainChild(child, "Field.BLOB.SegmentFile", mName);
            std::uint64_t length = mSegmentFile->get_Length();
            std::uint32_t size = mSegmentFile->get_SegmentSize();
            std::uint32_t last = length > SegmentFile::kDataStart
                                     ? static_cast<std::uint32_t>((length - SegmentFile::kDataStart) / size)
                                     : 0;
            smart_ptr<BitSet> used(new BitSet(last));
            smart_ptr<I_Value> cell = mpValue->Clone(false);
            bool complete = true;
            for (RecID r = all->FindFirst(); r != 0; r = all->FindNext(r)) {
                ReadValue(r, cell.get());
                std::uint32_t first = cell->get_ULong();
                if (first == 0) continue;
                if (first > last) {
                    if (stream && level >= kVerbose_VeryHigh) {
                        String line("First Segment ");
                        line << first << " of record with RecID = " << r << " is bigger of the last segment "
                             << last << "\n";
                        stream->put(line.c_str(), static_cast<int>(line.length()));
                    }
                    segments = false;
                    complete = false;
                    break;
                }
                if (used->Contains(first)) {
                    if (stream && level >= kVerbose_VeryHigh) {
                        String line("\t.RecID: ");
                        line << r << ". Segment: " << first << ". already in use.\n";
                        stream->put(line.c_str(), static_cast<int>(line.length()));
                    }
                    unique = false;
                    continue;
                }
                used->Include(first);
            }
            if (complete) segments = mSegmentFile->Diagnose(stream, level, used);
            EndExplainChild(grand, "Diagnose");
        }
        ok = common && segments && unique;
        frame.put_Result(ok);
    }
    EndExplainChild(child, "Diagnose");
    return ok;
}

// ---- upgrade from format 24 -------------------------------------------------------

void ZBlob::Convert_24_25() {
    I_LogicalFile* cells = mpStorage ? mpStorage->get_File() : nullptr;
    if (!cells) return;
    // The segment file must read as one before anything is rewritten: a
    // damaged file stops the upgrade with the old files as they were.
    if (mSegmentFile) {
        mSegmentFile->get_SegmentSize();
        RecID n = PhysicalCountOf(get_TableEx());
        std::uint64_t cellBytes = cells->get_Length();
        if (cellBytes % 4 != 0 && cellBytes / 4 < n)
            throw xInternalError(0x9952E, String("damaged cell file of field ") << TableDotFieldName(this));
    }
    auto cipherOf = [](smart_ptr<I_File> const& file) {
        return file ? static_cast<I_EncryptableFile*>(file->QueryInterface(I_EncryptableFile::kIID)) : nullptr;
    };
    smart_ptr<I_Encryptor> encryptor = get_Encryptor(), decryptor = get_Decryptor();
    // The cells: read with the field's key, written in the clear.
    if (I_EncryptableFile* ef = cipherOf(cells->get_FileStorage())) {
        ef->SetEncryptor(nullptr, 0);
        ef->SetEncryptor(decryptor.get(), 1);
        ef->ApplyEncryptionAttributes();
        ef->SetEncryptor(nullptr, 1);
    }
    if (!mSegmentFile) return;
    smart_ptr<I_File> segments = mSegmentFile->get_FileStorage();
    if (I_EncryptableFile* ef = cipherOf(segments)) {
        // Pages cached under the old pair go first.
        if (smart_ptr<File_Aspect_Cached> aspect = Get_Aspect_Cached(segments))
            if (Cache* cache = aspect->get_Cache()) cache->FreePagesOf(aspect, true);
        ef->SetEncryptor(encryptor.get(), 0);
        ef->SetEncryptor(nullptr, 1);
        ef->ApplyEncryptionAttributes();
        ef->SetEncryptor(decryptor.get(), 1);
    }
    mSegmentFile->Close();
    mSegmentFile->Open();
}

}  // namespace orx
