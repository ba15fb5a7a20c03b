/*
 * Holds an index style's settings in mProps and mirrors its ID, name, IgnoreLength and IgnoreWords
 * into the schema item mSchemaObjectID. Edits change memory first and then pass through
 * AfterContainerChange_, which writes the item of a permanent style but only raises the schema's
 * change counter for a temporary one. Without a schema the edits stay in memory. ReadProperties
 * goes the other way and fills the container from the item.
 */
#include "indexes/index_style.h"

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"

namespace orx {

IndexStyle::IndexStyle(I_Unknown* database, String name, bool isTemporary, std::uint32_t id)
    : mDatabase(database), mID(id), mName(std::move(name)), mIsTemporary(isTemporary) {}

// The interfaces are separate bases of one object and can lie at different addresses, hence a cast
// for each. The caller gets a bare void* and must cast it back to exactly the interface it asked
// for; an unknown iid gives null.
void* IndexStyle::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<IndexStyle*>(this);
    switch (iid) {
        case I_IndexStyle::kIID: return static_cast<I_IndexStyle*>(self);
        case I_SchemaStorable::kIID: return static_cast<I_SchemaStorable*>(self);
        case IID_I_ForeignPlugin: return static_cast<I_ForeignPlugin*>(self);
        default: return nullptr;
    }
}

bool IndexStyle::IsLive_() const { return mSchema && mSchema->get_IsOpen() && !mDbOpening; }

void IndexStyle::put_Name(String const& name) {
    bool live = IsLive_();
    // Tested before mName changes, so a refused rename leaves the old name in place. A temporary
    // style passes even when the database is read-only, since its name is not stored.
    if (live && !mIsTemporary && mSchema->get_IsReadOnly()) throw xDBError(kErrDatabaseReadOnly);
    mName = name;
    if (!live) return;
    if (mIsTemporary)
        mSchema->IncreaseObjectsChangesCounter();
    else
        mSchema->SetProperty(mSchemaObjectID, kProp_IndexStyle_Name, mName, true);
}

smart_ptr<I_Property> IndexStyle::get_Property(char16_t const* name) const {
    return name ? mProps.get_Property(String(name)) : nullptr;
}

void IndexStyle::Add(smart_ptr<I_Property> property) {
    if (!property) return;
    // A setting given again replaces the old one: lookups find the first
    // of a name, so a second copy would never be seen.
    mProps.Remove(property->get_Name());
    mProps.Add(property);
    if (mSchema && !mDbOpening) AfterContainerChange_();
}

void IndexStyle::Remove(smart_ptr<I_Property> property) {
    if (!property) return;
    mProps.Remove(property->get_Name());
    if (mSchema) AfterContainerChange_();
}

void IndexStyle::Remove(char16_t const* name) {
    if (name) mProps.Remove(String(name));
    if (mSchema) AfterContainerChange_();
}

void IndexStyle::Remove(String const& name) {
    mProps.Remove(name);
    if (mSchema) AfterContainerChange_();
}

void IndexStyle::Clear() {
    while (mProps.get_Count() > 0) mProps.Remove(mProps.get_PropertyAt(1)->get_Name());
    if (mSchema) AfterContainerChange_();
}

void IndexStyle::AfterContainerChange_() {
    if (mIsTemporary)
        mSchema->IncreaseObjectsChangesCounter();
    else
        WriteContainerProperties_();
}

void IndexStyle::WriteProperties() {
    if (!mSchema) return;
    if (mIsTemporary) {
        mSchema->IncreaseObjectsChangesCounter();
        return;
    }
    mSchema->SetProperty(mSchemaObjectID, kProp_IndexStyle_ID, static_cast<long long>(mID), true);
    mSchema->SetProperty(mSchemaObjectID, kProp_IndexStyle_Name, mName, true);
    WriteContainerProperties_();
}

void IndexStyle::WriteContainerProperties_() {
    smart_ptr<I_Property> length = mProps.get_Property(String("IgnoreLength"));
    // A missing setting is written as 0 or as empty text instead of being skipped, so removing a
    // property also wipes its stored value. ReadProperties takes both as no setting.
    long long n = length ? static_cast<std::uint32_t>(length->get_LongValue()) : 0;
    mSchema->SetProperty(mSchemaObjectID, kProp_IndexStyle_IgnoreLength, n, true);
    smart_ptr<I_Property> words = mProps.get_Property(String("IgnoreWords"));
    mSchema->SetPropertyText(mSchemaObjectID, kProp_IndexStyle_IgnoreWords, words ? words->get_StringValue() : String(),
                             true);
}

void IndexStyle::ReadProperties() {
    if (!mSchema) return;
    mID = static_cast<std::uint32_t>(mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_IndexStyle_ID));
    // A stored length outside 32 bits is damage: take it as no setting.
    long long length = mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_IndexStyle_IgnoreLength);
    // For example, -1 and 0x100000000 both become 0, so the cast below cannot cut off bits.
    if (length < 0 || length > 0xFFFFFFFFLL) length = 0;
    String words = mSchema->GetPropertyText(mSchemaObjectID, kProp_IndexStyle_IgnoreWords);
    // Reading fills the container without writing it back.
    bool opening = mDbOpening;
    mDbOpening = true;
    if (length != 0) Add(new Prop_IgnoreLength(static_cast<std::uint32_t>(length)));
    if (!words.isEmpty()) Add(new Prop_IgnoreWords(words));
    // Puts back the earlier value, not plain false, because the flag may already have been set
    // when reading began.
    mDbOpening = opening;
}

}  // namespace orx
