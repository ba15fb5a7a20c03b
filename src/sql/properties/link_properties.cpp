/*
 * Answers the built-in properties of a link found by name, none of which can be set. Resolve looks
 * up the link and its optional two-sided interface, and must succeed before GetCode, Read or
 * AddRows. Some properties exist only for certain links: GetCode throws when one is asked for by
 * name and does not apply, while AddRows leaves it out of the list.
 */
#include "sql/properties/link_properties.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "links/i_link.h"
#include "links/i_link2.h"
#include "links/link_texts.h"
#include "sql/properties/property_groups.h"
#include "sql/properties/property_texts.h"
#include "sql/sql_environment.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

// All these codes meet in the one switch of Read, so a new one must differ from the shared kProp
// values as well as from its neighbours.
enum Code : int {
    kID = kPropID,
    kSize = kPropSize,
    kKeyValueCount = kPropKeyValueCount,
    kPropertyCount = kPropPropertyCount,
    kKind = 65,
    kKeys = 67,
    kPtrs = 68,
    kLeftType = 69,
    kRightType = 70,
    kBranchCount = 71,
    kCount = 72,
    kOnDelete = 73,
    kOnUpdate = 74,
    kOwner = 75,
    kLinkedTables = 76,
};

constexpr PropertyName kNames[] = {
    {"ID", kID},
    {"Kind", kKind},
    {"Keys", kKeys},
    {"Ptrs", kPtrs},
    {"LeftType", kLeftType},
    {"RightType", kRightType},
    {"BranchCount", kBranchCount},
    {"Count", kCount},
    {"OnDelete", kOnDelete},
    {"OnUpdate", kOnUpdate},
    {"Owner", kOwner},
    {"LinkedTables", kLinkedTables},
    {"Size", kSize},
    {"KeyValueCount", kKeyValueCount},
    {"PropertyCount", kPropertyCount},
};

}  // namespace

LinkPropertyScope::~LinkPropertyScope() = default;

std::unique_ptr<PropertyScope> LinkPropertyScope::CopyUnresolved() const {
    return std::make_unique<LinkPropertyScope>(mName);
}

void LinkPropertyScope::DumpOn(I_OStream& stream) const { DumpScope(stream, "Link", mName); }

void LinkPropertyScope::DumpShow(I_OStream& stream) const {
    DumpShowScope(stream, "Show_Property_Link", mName);
}

void LinkPropertyScope::Resolve(SqlEnvironment& env) {
    I_DatabaseEx* db = &StatementDatabase(env);
    {
        // Silences warnings for the lookup only; the mode is restored at the end of the block,
        // before a missing link throws 0x81502.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mLink = db->get_Link(mName);
    }
    if (!mLink) throw xLinkError(0x81502, mName);
    TakeFaces(mLink.get(), false, false);
    // Null when the link does not offer the interface, which is how the rest of the class knows
    // that it has no left and right type. The pointer belongs with mLink and must be renewed
    // together with it.
    mSides = static_cast<I_Link2*>(mLink->QueryInterface(I_Link2::kIID));
}

// Builds both texts just to learn whether the link has them, and throws the texts away. GetCode
// and AddRows share this test, so they agree on which links have "Keys" and "Ptrs".
bool LinkPropertyScope::HasKeys() const {
    String keys;
    String ptrs;
    return LinkKeysPtrs2String(mLink.get(), keys, ptrs);
}

int LinkPropertyScope::SetCode(String const& name) const {
    if (FindPropertyCode(name, kNames) >= 0) RefuseAssignment();
    return kCustomProperty;
}

int LinkPropertyScope::GetCode(String const& name) const {
    int const code = FindPropertyCode(name, kNames);
    if (code < 0) return kCustomProperty;
    // The name is known but does not fit this link, so it is an error and not a custom property.
    // HasKeys uses mLink, hence the need to resolve first; the cheap comparison of codes spares
    // other names that work.
    if ((code == kKeys || code == kPtrs) && !HasKeys()) throw xLinkError(0x81521, mName);
    if ((code == kLeftType || code == kRightType) && !mSides) throw xLinkError(0x81521, mName);
    return code;
}

PropertyValue LinkPropertyScope::Read(int code, SqlEnvironment&) {
    I_Link& link = *mLink;
    switch (code) {
        case kID: return PropertyValue::Integer(link.get_ID());
        case kKind: return PropertyValue::Text(LinkKind2String(link.get_Kind()));
        case kKeys: return PropertyValue::Text(LinkKeys2String(&link));
        case kPtrs: return PropertyValue::Text(LinkPtrs2String(&link));
        // GetCode and AddRows already keep links without sides away from here; the test still
        // guards a direct call, which gets an empty text.
        case kLeftType: return PropertyValue::Text(mSides ? LinkType2String(mSides->get_LeftType()) : String());
        case kRightType: return PropertyValue::Text(mSides ? LinkType2String(mSides->get_RightType()) : String());
        case kBranchCount: return PropertyValue::Integer(link.get_BranchCount());
        case kCount: return PropertyValue::Integer(link.get_Count());
        case kOnDelete: return PropertyValue::Text(OnDelete2String(link.get_OnDelete()));
        case kOnUpdate: return PropertyValue::Text(OnUpdate2String(link.get_OnUpdate()));
        case kOwner: {
            // A link may have no owner table, and then the text is empty and not NULL.
            I_TableEx* owner = link.get_Owner();
            return PropertyValue::Text(owner ? owner->get_Name() : String());
        }
        case kLinkedTables: return PropertyValue::Text(LinkTables2String(&link));
        case kSize: return PropertyValue::Unsigned(link.get_Size());
        case kKeyValueCount: return PropertyValue::Integer(link.get_KeyValueCount());
        // Counted from the link's storable object, unlike the cases above, which ask the link or
        // its sides.
        case kPropertyCount: return PropertyValue::Integer(CustomCount(get_Storable()));
        default: return PropertyValue();
    }
}

void LinkPropertyScope::AddRows(PropertyRows& rows, SqlEnvironment& env) {
    auto add = [&](char const* name, int code) { AddBuiltInRow(rows, name, Read(code, env)); };
    add("ID", kID);
    add("Kind", kKind);
    // Both names depend on the same condition, so the two rows appear together or not at all.
    if (HasKeys()) {
        add("Keys", kKeys);
        add("Ptrs", kPtrs);
    }
    if (mSides) {
        add("LeftType", kLeftType);
        add("RightType", kRightType);
    }
    // "Count" and "PropertyCount" get no row from this method, although GET can read both by name.
    add("BranchCount", kBranchCount);
    add("OnDelete", kOnDelete);
    add("OnUpdate", kOnUpdate);
    add("Owner", kOwner);
    add("LinkedTables", kLinkedTables);
    add("Size", kSize);
    add("KeyValueCount", kKeyValueCount);
}

}  // namespace orx::zsql
