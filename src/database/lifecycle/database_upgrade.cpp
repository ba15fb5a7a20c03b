// Database_imp: the file format check at open and the upgrade of files of
// older formats: which conversions run, in which order and on which
// objects. The conversions themselves belong to the fields.
//
// Only the versions this engine knows are opened; others (damaged headers,
// newer engines) are refused, read-only or not. Before the first change
// every precondition is checked, and the volume files are copied aside: a
// failure part-way puts them back, so a failed upgrade leaves the files as
// they were instead of half converted (a second attempt would convert the
// converted parts again).
#include <filesystem>

#include "database/database_imp.h"
#include "database/schema/sys_item_catalogue.h"
#include "fields/blob/binary_fields.h"
#include "fields/blob/blob_field.h"
#include "fields/numeric/boolean_field.h"
#include "fields/i_field_ex.h"
#include "fields/text/text_field.h"
#include "fields/text/varchar_field.h"
#include "kernel/encryption/encryptable_imp.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "storage/i_database_storage.h"
#include "storage/volume/i_volume.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

constexpr std::uint16_t kKnownVersions[] = {0x200, 0x230, 0x240, 0x250, 0x270, kCurrentFormatVersion};

constexpr std::int32_t kCodeTypeObject = -7;
constexpr std::int32_t kCodeTypeID = -600;
constexpr std::int32_t kCodeFieldTypeID = -328;

bool IsKnownVersion(std::uint16_t v) {
    for (std::uint16_t k : kKnownVersions)
        if (k == v) return true;
    return false;
}

[[noreturn]] void ThrowUnknownVersion(std::uint16_t v) {
    throw xDBError(0x51502, String() << static_cast<unsigned>(v),
                   String() << static_cast<unsigned>(kCurrentFormatVersion));
}

bool RequiresKey(I_Unknown* object) {
    auto* e = object ? dynamic_cast<Encryptable_Imp*>(object) : nullptr;
    return e && e->RequiresEncryptionKey();
}

bool IsBlobFamily(I_FieldEx const* f) { return f && f->get_Type() >= kTypeBLOB && f->get_Type() <= kTypeBLOB + 4; }

// Format 24 kept the cells of a BLOB-like field under its key and its
// segments in the clear; format 25 the other way round.
void ConvertBlobFiles_24_25(I_FieldEx* f) {
    if (auto* blob = dynamic_cast<BlobColumnField<Field_Imp>*>(f))
        blob->Convert_24_25();
    else if (auto* text = dynamic_cast<BlobColumnField<ZString>*>(f))
        text->Convert_24_25();
}

void KeepFormat24Layout(I_FieldEx* f) {
    if (auto* blob = dynamic_cast<BlobColumnField<Field_Imp>*>(f))
        blob->KeepFormat24Layout();
    else if (auto* text = dynamic_cast<BlobColumnField<ZString>*>(f))
        text->KeepFormat24Layout();
}

// A long value to search a field with.
smart_ptr<I_Value const> LongKey(I_FieldEx* field, long long v) {
    smart_ptr<I_Value> key = field->get_Value()->Clone(false);
    key->put_LLong(v);
    return smart_ptr<I_Value const>(key.get());
}

}  // namespace

void Database_imp::UpgradeStep(char const* name) {
    if (mUpgradeStepHook) mUpgradeStepHook(name);
    mUpgradeSteps.emplace_back(name);
}

void Database_imp::CheckFileFormatAndReadSchema() {
    mUpgradeSteps.clear();
    std::uint16_t v = mStorage->get_Header().get_FormatVersion();
    if (!IsKnownVersion(v)) ThrowUnknownVersion(v);
    if (v == kCurrentFormatVersion || mStorage->get_IsReadOnly()) {
        // A read-only file is read as it is stored, never converted.
        bool format24 = v <= 0x24F;
        if (format24 && mStorage->get_Header().get_IsStructureEncrypted())
            KeepFormat24Layout(StructureTexts_());
        mDeferTableReads = mDeferTableReads && v == kCurrentFormatVersion &&
                           !mStorage->get_Header().get_IsStructureEncrypted();
        ReadFromSchema();
        CountDeferredTables();
        if (format24 && get_IsEncrypted())
            for (auto const& t : mTables)
                for (std::uint16_t i = 1, n = t->get_FieldCount(); i <= n; ++i) KeepFormat24Layout(t->get_FieldEx(i));
        AssignIDIfMissing();
        return;
    }
    mDeferTableReads = false;
    KeepFilesForUpgrade();
    bool unread = true;
    if (v == 0x270) {
        I_TableEx* descriptions = get_SysTable(1).get();
        I_FieldEx* kind = descriptions->get_Field(String("Kind"));
        for (std::int32_t code : {kCodeTypeID, kCodeFieldTypeID})
            if (RecID r = kind->FindSingleValue(LongKey(kind, code), nullptr)) ConvertTypes_27_28(r);
        ReadFromSchema();
        unread = false;
    }
    if (v <= 0x24F) {
        if (mStorage->get_Header().get_IsStructureEncrypted()) ConvertStructureTexts_24_25();
        ConvertFormat_24_25_forVarBinary(true);
        unread = false;
    }
    switch (v) {
        case 0x200: ConvertFormat_20_23(unread); [[fallthrough]];
        case 0x230: ConvertFormat_23_24(false); [[fallthrough]];
        case 0x240: ConvertFormat_24_25(false); [[fallthrough]];
        case 0x250: ConvertFormat_25_26(v == 0x250 && unread); unread = false; break;
        default: break;
    }
    if (v <= 0x26F) {
        ConvertTypeDescription();
        if (unread) ReadFromSchema();
    }
    mStorage->get_Header().put_FormatVersion(kCurrentFormatVersion);
    Reindex_plain_imp(false);
    Flush();
    DropFilesKeptForUpgrade();
    AssignIDIfMissing();
}

void Database_imp::AssignIDIfMissing() {
    if (!mID.isEmpty() || mStorage->get_IsReadOnly()) return;
    mID = NewUUIDText();
    if (mSchema && !mSchema->get_IsReadOnly()) {
        mSchema->SetProperty(mSchemaObjectID, kProp_DbID, mID, true);
        mSchema->Flush();
    }
}

// The long texts of an encrypted structure, which are read or converted
// before anything of the schema is read. The open checked the structure key
// already; they are never written in the clear for want of one.
I_FieldEx* Database_imp::StructureTexts_() const {
    I_TableEx* items = get_SysTable(2).get();
    I_FieldEx* texts = items ? items->get_Field(String("TextValue")) : nullptr;
    auto const* cipher = dynamic_cast<Encryptable_Imp const*>(texts);
    if (!cipher || !IsBlobFamily(texts)) throw xInternalError(0x99000, "the schema has no field of long texts");
    if (!cipher->get_IsEncrypted()) throw xEncryptionError(kErrWrongEncryptionKey);
    return texts;
}

void Database_imp::ConvertStructureTexts_24_25() {
    UpgradeStep("ConvertStructureTexts_24_25");
    ConvertBlobFiles_24_25(StructureTexts_());
    // Volume segments given back earlier may still hold such texts in
    // the clear.
    mStorage->ClearFreeSegments();
}

// Every refusal comes before the first change.
void Database_imp::CheckUpgradeIsPossible(std::uint16_t v) {
    for (auto const& t : mTables)
        for (std::uint16_t i = 1, n = t->get_FieldCount(); i <= n; ++i) {
            I_FieldEx* f = t->get_FieldEx(i);
            if (!f) continue;
            std::uint32_t type = f->get_Type();
            if (v == 0x200 && type == kTypeVarChar && f->get_MaxLength() > 2044)
                throw xFieldError(0x80511, f->get_Name());
            if (IsBlobFamily(f) && v <= 0x240 && !get_IsEncrypted() && (RequiresKey(f) || RequiresKey(t.get())))
                throw xEncryptionError(0x61000, get_Name());
        }
}

bool Database_imp::ConvertFormat_24_25_forVarBinary(bool) {
    UpgradeStep("ConvertFormat_24_25_forVarBinary");
    mStorage->SetReadingSchemaNoExceptionMode(true);
    try {
        ReadFromSchema();
    } catch (...) {
        mStorage->SetReadingSchemaNoExceptionMode(false);
        throw;
    }
    mStorage->SetReadingSchemaNoExceptionMode(false);
    CheckUpgradeIsPossible(mStorage->get_Header().get_FormatVersion());
    for (auto const& t : mTables)
        for (std::uint16_t i = 1, n = t->get_FieldCount(); i <= n; ++i)
            if (auto* f = dynamic_cast<ZVarBinary*>(t->get_FieldEx(i))) f->Convert_24_25();
    return true;
}

bool Database_imp::ConvertFormat_20_23(bool readSchema) {
    UpgradeStep("ConvertFormat_20_23");
    if (readSchema) ReadFromSchema();
    for (auto const& t : mTables)
        for (std::uint16_t i = 1, n = t->get_FieldCount(); i <= n; ++i)
            if (auto* f = dynamic_cast<ZVarChar*>(t->get_FieldEx(i)); f && f->get_MaxLength() >= 1023) {
                if (f->get_MaxLength() > 2044) throw xFieldError(0x80511, f->get_Name());
                f->Convert_20_23();
            }
    return true;
}

bool Database_imp::ConvertFormat_23_24(bool readSchema) {
    UpgradeStep("ConvertFormat_23_24");
    if (readSchema) ReadFromSchema();
    for (auto const& t : mTables)
        for (std::uint16_t i = 1, n = t->get_FieldCount(); i <= n; ++i)
            if (auto* f = dynamic_cast<ZBoolean*>(t->get_FieldEx(i))) f->Convert_23_24();
    return true;
}

bool Database_imp::ConvertFormat_24_25(bool readSchema) {
    UpgradeStep("ConvertFormat_24_25");
    if (readSchema) ReadFromSchema();
    for (auto const& t : mTables)
        for (std::uint16_t i = 1, n = t->get_FieldCount(); i <= n; ++i) {
            I_FieldEx* f = t->get_FieldEx(i);
            if (auto* fixed = dynamic_cast<ZFixedBinary*>(f)) {
                fixed->Convert_24_25();
            } else if (IsBlobFamily(f)) {
                // Under the database's key every such field is turned; a
                // key of a table or field that was not given leaves its
                // cells unreadable.
                if (get_IsEncrypted())
                    ConvertBlobFiles_24_25(f);
                else if (RequiresKey(f) || RequiresKey(t.get()))
                    throw xEncryptionError(0x61000, get_Name());
            }
        }
    return true;
}

bool Database_imp::ConvertFormat_25_26(bool readSchema) {
    UpgradeStep("ConvertFormat_25_26");
    if (readSchema) ReadFromSchema();
    // Binary links kept indexes where they keep columns now; each turns its
    // own files.
    for (auto const& link : mLinks) link->Convert_25_26();
    return true;
}

void Database_imp::ConvertTypes_27_28(RecID descriptionRecID) {
    UpgradeStep("ConvertTypes_27_28");
    I_TableEx* items = get_SysTable(2).get();
    I_FieldEx* descr = items->get_Field(String("ItemDescrPtr"));
    I_FieldEx* value = items->get_Field(String("Value"));
    smart_ptr<ArraySet> found =
        descr->FindValueAsArraySet(LongKey(descr, descriptionRecID), nullptr, 0xFFFFFFFFu);
    if (!found) return;
    for (std::uint32_t i = 1, n = found->get_Count(); i <= n; ++i) {
        RecID r = found->get_ItemAt(i);
        items->put_RecID(r);
        long long id = value->get_Value()->get_String().parseLLong();
        if (id < 9) continue;
        value->get_Value(kValueAccessUpdate)->put_String(String() << (id + 1));
        value->put_IsDirty(true);
        items->UpdateRecord(r);
    }
}

void Database_imp::ConvertTypeDescription() {
    UpgradeStep("TypeDescription");
    I_TableEx* descriptions = get_SysTable(1).get();
    I_FieldEx* kind = descriptions->get_Field(String("Kind"));
    RecID r = kind->FindSingleValue(LongKey(kind, kCodeTypeObject), nullptr);
    if (!r) return;
    descriptions->put_RecID(r);
    I_FieldEx* name = descriptions->get_Field(String("ColumnName"));
    name->get_Value(kValueAccessUpdate)->put_String(String("Type"));
    name->put_IsDirty(true);
    descriptions->UpdateRecord(r);
}

void Database_imp::KeepFilesForUpgrade() {
    mKeptForUpgrade.clear();
    for (std::uint32_t slot : {kSlotDescription, kSlotData, kSlotBlobs, kSlotIndexes}) {
        if (mStorage->get_IsAliased(slot)) continue;
        smart_ptr<I_Volume> volume = mStorage->get_Volume(slot);
        smart_ptr<I_Location> l = volume ? volume->get_Location() : nullptr;
        auto* disk = l ? static_cast<I_Disk_Location*>(l->QueryInterface(I_Disk_Location::kIID)) : nullptr;
        if (!disk) continue;
        std::string path = disk->get_Path().toUtf8();
        std::string copy = path + ".before-upgrade";
        // The volume's pages are all on disk: nothing was written since the open.
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        mKeptForUpgrade.emplace_back(path, copy);
    }
}

void Database_imp::DropFilesKeptForUpgrade() {
    std::error_code ec;
    for (auto const& [path, copy] : mKeptForUpgrade) std::filesystem::remove(copy, ec);
    mKeptForUpgrade.clear();
}

void Database_imp::PutBackFilesKeptForUpgrade() {
    // Called after the volumes closed.
    for (auto const& [path, copy] : mKeptForUpgrade)
        std::filesystem::copy_file(copy, path, std::filesystem::copy_options::overwrite_existing);
    DropFilesKeptForUpgrade();
}

}  // namespace orx
