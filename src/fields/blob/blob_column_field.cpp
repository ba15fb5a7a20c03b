// BlobColumnField: the segment file side of the BLOB-like fields, compiled
// once for each base they extend.
#include "fields/blob/blob_column_field.h"

#include <algorithm>

#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "fields/explain_steps.h"
#include "fields/text/string_field.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "storage/files/file_cipher_pair.h"
#include "storage/fields/fld_storage_blob.h"
#include "storage/files/i_encryptable_file.h"
#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/page_cache.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

constexpr int kZipLevel = 9;
constexpr std::uint32_t kZipBuffer = 32768;

// Null for a missing file as well as for one without the encryption interface, so callers need a
// single test.
I_EncryptableFile* CipherOf(smart_ptr<I_File> const& file) {
    return file ? static_cast<I_EncryptableFile*>(file->QueryInterface(I_EncryptableFile::kIID)) : nullptr;
}

// Pages cached under the file's earlier pair go before it reads under another.
void DropCachedPages(smart_ptr<I_File> const& file) {
    if (smart_ptr<File_Aspect_Cached> aspect = Get_Aspect_Cached(file))
        if (Cache* cache = aspect->get_Cache()) cache->FreePagesOf(aspect, true);
}

}  // namespace

template <class Base>
SegmentFile* BlobColumnField<Base>::get_SegmentFile() const {
    // A BLOB-like field and its clones keep a BLOB storage.
    return this->mpStorage ? this->mpStorage->get_SegmentFile() : nullptr;
}

template <class Base>
BlobColumn BlobColumnField<Base>::Column() const {
    // Built anew for each use, because it holds bare pointers: a kept one would miss a compressor
    // switched on or off, or a storage made later.
    return BlobColumn(this->mpStorage ? this->mpStorage->get_File() : nullptr, get_SegmentFile(), mpCompressor.get(),
                      this);
}

template <class Base>
RecID BlobColumnField<Base>::PhysicalCount_() const {
    I_TableEx* table = this->get_TableEx();
    return table ? table->get_PhysicalRecordCount() : 0;
}

template <class Base>
void BlobColumnField<Base>::MakeNewStorage(std::uint16_t flags) {
    // A storage already in place is kept, so a second call changes nothing.
    if (this->mpStorage) return;
    I_TableEx* table = this->get_TableEx();
    smart_ptr<I_TableStorage> ts = table ? table->get_Storage() : nullptr;
    this->mpStorage = new BLOBStorage(this, ts.get(), flags);
}

// ---- settings --------------------------------------------------------------------------

template <class Base>
void BlobColumnField<Base>::put_SegmentSize(std::uint32_t size) {
    this->mGone.Check();
    this->CheckSchemaNotReadOnly_();
    // The size can only be chosen before the segment file exists; afterwards the call logs a
    // warning and leaves both the member and the schema property alone.
    if (get_SegmentFile()) {
        LogWarning("ZBlob::put_SegmentSize", "Do not have affect because SegmentFile already exists", true);
        return;
    }
    mSegmentSize = std::max(size, kMinSegmentSize);
    this->WriteLongProperty_(kProp_Segment, mSegmentSize);
}

template <class Base>
void BlobColumnField<Base>::ProcessSegmentSize_(I_PropertyContainer const* props) {
    // The property is clamped before the cast, which would otherwise wrap: 4294967296 would turn
    // into 0 but is held at 4294967295. A negative value becomes 0, which put_SegmentSize then
    // raises to kMinSegmentSize.
    if (!props) return;
    if (smart_ptr<I_Property> p = props->get_Property(String("segmentSize")))
        put_SegmentSize(static_cast<std::uint32_t>(std::clamp<long long>(p->get_LongValue(), 0, 0xFFFFFFFF)));
}

template <class Base>
void BlobColumnField<Base>::CopyBlobSettings_(I_FieldEx* source) {
    // The cast succeeds only for a source built on the same Base; from any other field nothing is
    // copied. The compressor is taken over by pointer, not made anew.
    if (auto* src = dynamic_cast<BlobColumnField*>(source)) {
        mSegmentSize = src->mSegmentSize;
        mpCompressor = src->mpCompressor;
        mWriteDataAsBlob = src->mWriteDataAsBlob;
    }
}

template <class Base>
void BlobColumnField<Base>::ReadBlobProperties_() {
    I_Schema* schema = this->mSchema;
    if (!schema) return;
    // The segment file was made with the stored size.
    long long size = schema->GetPropertyAsLong(this->mSchemaObjectID, kProp_Segment);
    // A stored size of 0, or one beyond 32 bits, leaves the present setting in place.
    if (size > 0 && size <= 0xFFFFFFFF && !get_SegmentFile()) mSegmentSize = static_cast<std::uint32_t>(size);
}

template <class Base>
void BlobColumnField<Base>::WriteBlobProperties_() {
    I_Schema* schema = this->mSchema;
    std::uint32_t id = this->mSchemaObjectID;
    schema->SetProperty(id, kProp_Segment, static_cast<long long>(mSegmentSize), true);
    // The flag is written here, not the presence of a compressor, so the two must agree by the
    // time the properties are saved.
    schema->SetProperty(id, kProp_Compressed, this->CheckFlags(kFieldCompressed) ? 1LL : 0LL, true);
}

// ---- compression -------------------------------------------------------------------------

template <class Base>
void BlobColumnField<Base>::MakeCompressor() {
    mpCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kZipLevel, kZipBuffer));
}

template <class Base>
void BlobColumnField<Base>::SetUpCompression_(I_TableEx* table, bool compressExisting) {
    // The compressed flag must be set before this call. Existing records are rewritten only in an
    // open database; while it is still opening, only the compressor is made and the stored chains
    // stay untouched.
    if (!this->CheckFlags(kFieldCompressed)) return;
    if (!mpCompressor) MakeCompressor();
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    if (compressExisting && db && db->get_IsOpen() && !this->get_DbOpening()) CompressAllRecords();
}

template <class Base>
void BlobColumnField<Base>::WriteCompressedProperty(bool on) {
    I_TableEx* table = this->get_TableEx();
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    I_Schema* schema = this->mSchema;
    // Without an open database and a schema there is nothing to record, and the call returns
    // quietly. That matters in the catch blocks below, where it runs before the first error is
    // passed on.
    if (!db || !db->get_IsOpen() || this->get_DbOpening() || !schema) return;
    if (this->IsTableTemporary_())
        this->NoteTemporaryChange_();
    else
        schema->SetProperty(this->mSchemaObjectID, kProp_Compressed, on ? 1LL : 0LL, true);
}

template <class Base>
void BlobColumnField<Base>::put_Compressed(bool on) {
    this->mGone.Check();
    this->CheckSchemaNotReadOnly_();
    // Whether a compressor exists is what counts as the current state; asking for that state again
    // rewrites nothing.
    if (on == static_cast<bool>(mpCompressor)) return;
    if (on) {
        // The compressor has to exist first, since CompressAllRecords returns at once without one.
        // The storage flag and the property follow only after success, as an exception skips them.
        MakeCompressor();
        CompressAllRecords();
        if (this->mpStorage) this->mpStorage->put_Flags(kFieldCompressed);
    } else {
        // The reverse order of switching on: the compressor is needed to read the old chains and
        // may go only when every record is plain.
        DecompressAllRecords();
        mpCompressor = nullptr;
        if (this->mpStorage) this->mpStorage->ClearFlags(kFieldCompressed);
    }
    this->WriteLongProperty_(kProp_Compressed, on ? 1 : 0);
    // The cells were rewritten under the value in hand.
    if (RecID current = this->get_RecID(); current != 0 && !this->get_IsDirty()) this->ReadValue(current);
}

template <class Base>
void BlobColumnField<Base>::CompressAllRecords() {
    // Without a segment file there are no chains to rewrite, and the compressor stays set for
    // values written later.
    if (!get_SegmentFile() || !mpCompressor) return;
    try {
        Column().CompressAll(PhysicalCount_());
    } catch (...) {
        // Every record is back in its plain form: so is the field.
        mpCompressor = nullptr;
        if (this->mpStorage) this->mpStorage->ClearFlags(kFieldCompressed);
        WriteCompressedProperty(false);
        // The flush is needed on failure too, because the attempt and its undoing have both
        // written cells and chains.
        if (this->mpStorage) this->mpStorage->Flush();
        throw;
    }
    if (this->mpStorage) this->mpStorage->Flush();
}

template <class Base>
void BlobColumnField<Base>::DecompressAllRecords() {
    if (!get_SegmentFile() || !mpCompressor) return;
    try {
        Column().DecompressAll(PhysicalCount_());
    } catch (...) {
        // Here the compressor is kept, since the records went back to their compressed form; flag
        // and property are set to match it.
        if (this->mpStorage) this->mpStorage->put_Flags(kFieldCompressed);
        WriteCompressedProperty(true);
        if (this->mpStorage) this->mpStorage->Flush();
        throw;
    }
    if (this->mpStorage) this->mpStorage->Flush();
}

// ---- compaction, searches, diagnosis ----------------------------------------------------------

template <class Base>
bool BlobColumnField<Base>::Compact(std::uint32_t steps) {
    this->mGone.Check();
    // With no segment file nothing can be out of place, so the answer is true even for a field
    // that may not be written.
    if (!get_SegmentFile()) return true;
    this->CheckWritable_();
    // The field's current and previous values hold chain numbers too. If compaction moves a chain
    // from 9 to 4, a value still holding 9 would lead to a freed or reused segment; the callback
    // changes it to 4. Values of other types are passed over.
    return Column().Compact(steps, PhysicalCount_(), [&](std::uint32_t from, std::uint32_t to) {
        // The values in hand follow their chain.
        for (I_Value* v : {this->mpValue.get(), this->mpPrevValue.get()})
            if (v && v->get_Type() == kTypeBLOB && v->get_ULong() == from) v->put_ULong(to);
    });
}

template <class Base>
smart_ptr<BitSet> BlobColumnField<Base>::FindCells_(smart_ptr<BitSet> const& selection, bool nulls,
                                                    Node_Explain* node) const {
    Node_Explain* child = StartExplainChild(node, "Field", this->mName);
    smart_ptr<BitSet> records = this->SelectionOrAll_(selection);
    // The search looks only at cells and opens no chain, so an empty but present value counts as
    // not null.
    smart_ptr<BitSet> r = records ? Column().FindCells(*records, nulls, PhysicalCount_()) : nullptr;
    // Searches for nulls and for not nulls go into the same counter.
    this->mStatistics.Increment(Field_Statistics::kNullSearches);
    EndExplainChild(child, nulls ? "FindNulls" : "FindNotNulls");
    if (child) child->put_Rows(r ? r->get_Count() : 0, true);
    return r;
}

template <class Base>
smart_ptr<BitSet> BlobColumnField<Base>::FindNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                                               Node_Explain* node) const {
    this->mGone.Check();
    // A method field is left to the base class, as its answer does not come from stored cells.
    if (this->get_IsMethod()) return Base::FindNulls_WithExplain(selection, kind, node);
    return FindCells_(selection, true, node);
}

template <class Base>
smart_ptr<BitSet> BlobColumnField<Base>::FindNotNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                                                  Node_Explain* node) const {
    this->mGone.Check();
    if (this->get_IsMethod()) return Base::FindNotNulls_WithExplain(selection, kind, node);
    return FindCells_(selection, false, node);
}

template <class Base>
bool BlobColumnField<Base>::DiagnoseChains_(smart_ptr<I_OStream> const& stream, EVerboseLevel level,
                                            Node_Explain* node) {
    I_TableEx* table = this->get_TableEx();
    smart_ptr<BitSet> all = table ? table->SelectAllRecords() : nullptr;
    // No segment file or no records counts as a pass, and no explain node is started.
    if (!get_SegmentFile() || !all || all->get_IsEmpty()) return true;
    Node_Explain* child = StartExplainChild(node, "Field.BLOB.SegmentFile", this->mName);
    bool ok = Column().DiagnoseChains(stream, level, all.get());
    EndExplainChild(child, "Diagnose");
    return ok;
}

template <class Base>
bool BlobColumnField<Base>::DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) {
    this->mGone.Check();
    Node_Explain* child = StartExplainChild(node, "Field.BLOB", this->mName);
    String title("Field: ");
    title << this->mName << " , type " << this->get_TypeString("en_US");
    bool ok;
    {
        // The inner block ends the reporter's life before the explain node is closed, and the
        // result has to be put while the reporter still exists.
        DiagnoseReporter frame(stream, level, kObject_Field, title);
        // Both checks are stored before they are combined, so a failure in the common part does
        // not keep the chains from being checked.
        bool common = this->DiagnoseCommon(stream, level, child);
        bool chains = DiagnoseChains_(stream, level, child);
        ok = common && chains;
        frame.put_Result(ok);
    }
    EndExplainChild(child, "Diagnose");
    return ok;
}

// ---- encryption ------------------------------------------------------------------------------

template <class Base>
void BlobColumnField<Base>::ApplyEncryptionAttributes() {
    // Only the segment file gets the attributes here. They are assigned before the file is told to
    // apply them, so that it works with the field's present settings.
    SegmentFile* segments = get_SegmentFile();
    if (!segments) return;
    smart_ptr<I_File> file = segments->get_FileStorage();
    this->AssignEncryptionAttributes(file, false);
    if (I_EncryptableFile* ef = CipherOf(file)) ef->ApplyEncryptionAttributes();
}

template <class Base>
void BlobColumnField<Base>::PropagateEncryptionAttributes() {
    SegmentFile* segments = get_SegmentFile();
    if (this->mpStorage && segments) this->AssignEncryptionAttributes(segments->get_FileStorage(), true);
}

// Swaps which file is encrypted: the cells go from encrypted to clear, the segments from clear to
// encrypted. The segments are checked in the clear before either file is rewritten, so damage
// found there stops the conversion early.
template <class Base>
void BlobColumnField<Base>::Convert_24_25() {
    I_LogicalFile* cells = this->mpStorage ? this->mpStorage->get_File() : nullptr;
    if (!cells) return;
    SegmentFile* segments = get_SegmentFile();
    smart_ptr<I_Encryptor> encryptor = this->get_Encryptor(), decryptor = this->get_Decryptor();
    // Each file is read from disk under the pair given here: pages cached
    // under the pair of the current format (which the open gave the files)
    // would be taken along as they were decoded.
    auto readUnder = [](smart_ptr<I_File> const& file, I_Encryptor* enc, I_Encryptor* dec) {
        // Answers null for a file without the encryption interface, and the callers then skip its
        // rewriting. Slot 0 takes the encryptor and slot 1 the decryptor, so giving just one of
        // them makes reading and writing differ.
        I_EncryptableFile* ef = CipherOf(file);
        if (!ef) return ef;
        DropCachedPages(file);
        ef->SetEncryptorRequired(false);
        ef->SetEncryptor(enc, 0);
        ef->SetEncryptor(dec, 1);
        return ef;
    };
    if (segments) {
        // Still in the clear: checked as such before anything is rewritten.
        readUnder(segments->get_FileStorage(), nullptr, nullptr);
        // Reopened after the pair was cleared, so that what Open reads is taken as plain bytes.
        segments->Close();
        segments->Open();
        segments->get_SegmentSize();
        // A ragged length alone is accepted as long as every record has a whole cell. For 10
        // records, 42 bytes hold 10 cells and pass, while 38 bytes hold only 9 and raise the
        // error.
        if (cells->get_Length() % 4 != 0 && cells->get_Length() / 4 < PhysicalCount_())
            throw xInternalError(0x9952E, String("damaged cell file of field ") << TableDotFieldName(this));
    }
    // The cells: read with the field's key, written in the clear.
    if (I_EncryptableFile* ef = readUnder(cells->get_FileStorage(), nullptr, decryptor.get())) {
        ef->ApplyEncryptionAttributes();
        // The decryptor must go once the cells are plain, or the next read would decrypt clear
        // bytes.
        readUnder(cells->get_FileStorage(), nullptr, nullptr);
        ef->put_EncryptionAttributesApplied(true);
        // Encrypted, the last page was written padded to whole cipher
        // blocks; in the clear the file holds one cell a record slot.
        std::uint64_t const wanted = std::uint64_t(PhysicalCount_()) * 4;
        // With 5 records and 16-byte cipher blocks the file would be 32 bytes long; it is cut to
        // 20.
        if (cells->get_Length() > wanted) cells->put_Length(wanted, true);
    }
    if (!segments) return;
    // The segments: read in the clear, written under the field's key.
    smart_ptr<I_File> file = segments->get_FileStorage();
    // The mirror of the cell step: only the encryptor is set, so plain bytes are read and
    // encrypted ones written. The field's own attributes follow afterwards, for reading the file
    // from then on.
    if (I_EncryptableFile* ef = readUnder(file, encryptor.get(), nullptr)) {
        ef->ApplyEncryptionAttributes();
        this->AssignEncryptionAttributes(file, true);
    }
    // A second reopen, so that the segment file is read again under its final pair.
    segments->Close();
    segments->Open();
}

// Sets the files up for the older layout without converting them: the cells get the field's
// attributes and the segments no cipher pair. Cached pages go first in both cases, as they were
// decoded under the earlier pair.
template <class Base>
void BlobColumnField<Base>::KeepFormat24Layout() {
    I_LogicalFile* cells = this->mpStorage ? this->mpStorage->get_File() : nullptr;
    if (!cells) return;
    smart_ptr<I_File> file = cells->get_FileStorage();
    DropCachedPages(file);
    this->AssignEncryptionAttributes(file, true);
    SegmentFile* segments = get_SegmentFile();
    if (!segments) return;
    file = segments->get_FileStorage();
    DropCachedPages(file);
    PutCipherPair(file.get(), nullptr, nullptr, false, true);
    segments->Close();
    segments->Open();
}

// The member bodies live in this source file, so a further base needs its own line here or its
// users will not link.
template class BlobColumnField<Field_Imp>;
template class BlobColumnField<ZString>;

}  // namespace orx
