// Localizable_Imp: settings, their flow down the tree, and their schema
// properties.
#include "kernel/locale/localizable.h"

#include <cstring>
#include <mutex>

#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "kernel/text/collation_attributes.h"
#include "kernel/text/converter_icu.h"
#include "kernel/errors/exceptions.h"
#include "kernel/text/known_converters.h"
#include "kernel/locale/locale_icu.h"
#include "kernel/locale/localizable_sys.h"
#include "zshared/system/i_property_container.h"
#include "zshared/system/property_container.h"
#include "zshared/strings/string.h"

namespace orx {
namespace {

constexpr std::uint32_t kReadOnlyError = 0x51503;

// Schema item kinds of the settings.
constexpr auto kLocaleNameKind = static_cast<SysItemKind>(42);
constexpr auto kStorageEncodingKind = static_cast<SysItemKind>(43);
constexpr int kFirstAttributeKind = 46;  // French collation; the others follow by number

// UCOL_FRENCH_COLLATION is 0 in ICU and maps to 46, UCOL_STRENGTH is 5 and maps to 51.
// ReadProperties undoes the sum by subtracting kFirstAttributeKind, so both places must change
// together.
SysItemKind AttributeKind(UColAttribute attr) {
    return static_cast<SysItemKind>(kFirstAttributeKind + static_cast<int>(attr));
}


// Null for a null pointer or for an I_Localizable of another class. The walks over the children
// skip such an item, since they work on private fields that only this class has.
Localizable_Imp* AsImp(I_Localizable* p) { return dynamic_cast<Localizable_Imp*>(p); }

}  // namespace

// What a setter asks about its owner. The storable is null when the owner is no schema object, and
// the schema can be null on its own. While the database opens, stored settings are being read
// back: the read-only check is then passed over and nothing is notified, or else loading the
// settings of a read-only database would throw.
struct Localizable_Imp::SchemaContext {
    I_SchemaStorable* storable = nullptr;
    I_Schema* schema = nullptr;
    bool opening = false;

    bool Notifies() const { return storable && !opening; }
    void CheckReadOnly() const {
        if (schema && !opening && schema->get_IsReadOnly()) throw xDBError(kReadOnlyError);
    }
};

Localizable_Imp::SchemaContext Localizable_Imp::GetSchemaContext_() const {
    SchemaContext c;
    c.storable = static_cast<I_SchemaStorable*>(QueryInterface(I_SchemaStorable::kIID));
    if (c.storable) {
        c.schema = c.storable->get_Schema();
        c.opening = c.storable->get_DbOpening();
    }
    return c;
}

// ---- life cycle ------------------------------------------------------------------

Localizable_Imp::Localizable_Imp(bool ownSettings, bool noChildren) {
    // Without ownSettings the settings pointers stay null until put_Parent or a setter fills them,
    // which is why the methods test them. Without a children list AddLocalizable does nothing and
    // the walks down the tree end here.
    if (ownSettings) MakeRoot_();
    if (!noChildren) mChildren = std::make_shared<Children>();
}

Localizable_Imp::~Localizable_Imp() {
    if (mParent) mParent->RemoveLocalizable(this);
    DestroyOwn_();
    if (mChildren && !mIsClone) {
        // Each child leaves the list as it becomes a root.
        while (!mChildren->empty()) {
            I_Localizable* child = mChildren->back();
            child->put_Parent(nullptr, true);
            // put_Parent has usually taken the child off the list through RemoveLocalizable.
            // Removing it again lets the loop end even when put_Parent swallowed an exception or
            // the child's class ignores the call, as Localizable_Sys_Imp does.
            mChildren->Remove(child);
        }
    }
    mChildren.reset();
}

// Deletes just what the flags mark as owned. An own locale implies an own collator; own attributes
// without an own locale imply a collator alone. The branches exclude each other, so the collator
// is deleted once. Clearing pointers and flags makes a second call harmless: put_Parent(nullptr,
// true) runs this twice.
void Localizable_Imp::DestroyOwn_() {
    if (mOwnLocale) {
        delete mCollator;
        delete mLocale;
    } else if (mOwnAttributes != 0) {
        delete mCollator;
    }
    if (mOwnStorageConverter) delete mStorageConverter;
    if (mOwnIOConverter) delete mIOConverter;
    mLocale = nullptr;
    mCollator = nullptr;
    mStorageConverter = nullptr;
    mIOConverter = nullptr;
    mOwnLocale = false;
    mOwnAttributes = 0;
    mOwnStorageConverter = false;
    mOwnIOConverter = false;
}

// Overwrites the pointers without deleting, so owned objects must be gone before: the constructor
// starts from nulls, and put_Parent calls DestroyOwn_ first. 0xFFFF sets all 16 bits, which makes
// every attribute that has a bit the object's own. The converters are left as they are.
void Localizable_Imp::MakeRoot_() {
    mLocale = new Locale_ICU(nullptr);
    mCollator = mLocale->CreateCollator();
    mOwnLocale = true;
    mOwnAttributes = 0xFFFF;
}

// Copies pointers and clears the own flags, so the clone's destructor deletes no settings; whoever
// owns them must outlive the clone's use of them. Call it on an object that owns nothing, because
// old pointers are overwritten, not deleted. The clone is not added to the parent's list, so
// changes flowing down from there do not reach it.
void Localizable_Imp::InitCloned(Localizable_Imp const* source) {
    if (!source) return;
    mParent = source->mParent;
    mChildren = source->mChildren;
    mLocale = source->mLocale;
    mCollator = source->mCollator;
    mStorageConverter = source->mStorageConverter;
    mIOConverter = source->mIOConverter;
    mOwnLocale = false;
    mOwnAttributes = 0;
    mOwnStorageConverter = false;
    mOwnIOConverter = false;
    mIsClone = true;
}

// ---- structure ---------------------------------------------------------------------

void Localizable_Imp::put_Parent(smart_ptr<I_Localizable> parent, bool takeAll) {
    try {
        // With takeAll the object gives up its own settings and inherits everything. Without it
        // the owned ones survive the move to a new parent, and only the rest come from there.
        if (takeAll) DestroyOwn_();
        if (mParent) mParent->RemoveLocalizable(this);
        mParent = nullptr;
        if (parent) {
            mParent = parent.get();
            mParent->AddLocalizable(this);
            CopyFromParent_(takeAll);
        } else {
            // Whatever the object owned gives way to the system defaults.
            DestroyOwn_();
            MakeRoot_();
        }
        // The descendants that inherited what this object had follow it.
        PassDown_();
    } catch (...) {
        // The object stays as far as it got.
    }
}

void Localizable_Imp::CopyFromParent_(bool takeAll) {
    I_Localizable* p = mParent;
    if (takeAll) {
        mLocale = p->get_Locale();
        mCollator = p->get_Collator();
        mStorageConverter = p->get_StorageConverter();
        mIOConverter = p->get_IOConverter();
        mOwnLocale = false;
        mOwnAttributes = 0;
        mOwnStorageConverter = false;
        mOwnIOConverter = false;
        return;
    }
    if (!mOwnLocale) {
        mLocale = p->get_Locale();
        // An object with own attributes has a collator of its own even when the locale is
        // inherited. Putting the parent's pointer in its place would leak that collator and later
        // make DestroyOwn_ delete the parent's.
        if (mOwnAttributes == 0) mCollator = p->get_Collator();
    }
    if (mOwnAttributes != 0 || mOwnLocale) InheritedAttributeCopy_();
    if (!mOwnStorageConverter) {
        mStorageConverter = p->get_StorageConverter();
        OnSetStorageEncoding();
    }
    if (!mOwnIOConverter) mIOConverter = p->get_IOConverter();
}

// Brings the parent's attributes into this object's collator, with mOwnAttributes telling which
// ones are set here. The copy writes into mCollator, so callers must make sure that it is the
// object's own and not a borrowed one.
void Localizable_Imp::InheritedAttributeCopy_() {
    if (!mParent || !mCollator) return;
    I_Collator* from = mParent->get_Collator();
    if (from && from != mCollator) CopyCollatorAttributes(from, mCollator, mOwnAttributes);
}

void Localizable_Imp::PassDown_() {
    if (!mChildren) return;
    // Unlike FlowLocale_, this walk also enters children that have their own locale: such a child
    // may still inherit a converter, and its descendants follow it in turn.
    mChildren->ForEach([&](I_Localizable* item) {
        Localizable_Imp* child = AsImp(item);
        if (!child) return;
        if (!child->mOwnLocale) {
            child->mLocale = mLocale;
            if (child->mOwnAttributes == 0) child->mCollator = mCollator;
        }
        if (!child->mOwnStorageConverter) child->mStorageConverter = mStorageConverter;
        if (!child->mOwnIOConverter) child->mIOConverter = mIOConverter;
        child->PassDown_();
    });
}

namespace {

// The lists of children change from every thread that makes or drops an
// object under a shared parent (a database's result tables, made by
// statements running at once), and clones share their source's list: one
// lock for them all.
std::mutex& ChildrenMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

void Localizable_Imp::AddLocalizable(I_Localizable* child) {
    // std::mutex is not recursive, so neither this method nor RemoveLocalizable may be called by
    // code that already holds the lock.
    std::lock_guard lock(ChildrenMutex());
    if (mChildren && child) mChildren->Add(child, child);
}

void Localizable_Imp::RemoveLocalizable(I_Localizable* child) {
    std::lock_guard lock(ChildrenMutex());
    if (mChildren) mChildren->Remove(child);
}

// ---- getters -------------------------------------------------------------------------

String Localizable_Imp::get_LocaleName() const { return mLocale ? String(mLocale->getName()) : String(); }

UColAttributeValue Localizable_Imp::get_CollationAttribute(UColAttribute attr) const {
    if (!mCollator) return UCOL_DEFAULT;
    try {
        int err = 0;
        UColAttributeValue v = mCollator->getAttribute(attr, err);
        // ICU's error codes are positive and its warnings negative, so a value that comes with a
        // warning such as U_USING_DEFAULT_WARNING (-127) is still returned.
        return err > 0 ? UCOL_DEFAULT : v;
    } catch (...) {
        return UCOL_DEFAULT;
    }
}

String Localizable_Imp::get_StorageEncoding() const { return EncodingOf(mStorageConverter); }

String Localizable_Imp::get_IOEncoding() const { return EncodingOf(mIOConverter); }

bool Localizable_Imp::get_HasOwnSettings() const {
    return mOwnLocale || mOwnAttributes != 0 || mOwnStorageConverter || mOwnIOConverter;
}

bool Localizable_Imp::get_HasOwnCollationAttribute(UColAttribute attr) const {
    // Without a parent there is nothing to inherit from, so each attribute counts as the object's
    // own even if its bit is not set. TakeLocaleOf therefore copies all of them from a parentless
    // source that has any bit set.
    if (!mParent) return true;
    return (mOwnAttributes & CollationAttributeBit(attr)) != 0;
}

// ---- locale ----------------------------------------------------------------------------

void Localizable_Imp::put_LocaleName(String const& name) { put_LocaleName(name.getBufferA()); }

void Localizable_Imp::put_LocaleName(char const* name) {
    // Setting the name already in effect changes nothing, not even the ownership: an inherited
    // locale of that name stays inherited.
    if (name && mLocale && std::strcmp(name, mLocale->getName()) == 0) return;
    SchemaContext ctx = GetSchemaContext_();
    ctx.CheckReadOnly();

    I_Locale* locale = nullptr;
    I_Collator* collator = nullptr;
    bool own = true;
    if (name && *name) {
        locale = new Locale_ICU(name);
        collator = locale->CreateCollator();
        // The attributes in effect survive the change of locale: they move from the old collator
        // into the new one.
        if (mCollator) CopyCollatorAttributes(mCollator, collator, 0);
    } else if (mParent) {
        locale = mParent->get_Locale();
        own = false;
        if (mOwnAttributes != 0 && locale) {
            collator = locale->CreateCollator();
            if (mCollator) CopyCollatorAttributes(mCollator, collator, 0);
        } else {
            collator = mParent->get_Collator();
        }
    } else {
        locale = new Locale_ICU(nullptr);
        collator = locale->CreateCollator();
        if (mCollator) CopyCollatorAttributes(mCollator, collator, 0);
    }

    // The old objects go only now, since the attributes were read from the old collator above. The
    // test needs the old flag: if mOwnLocale changed before it, borrowed objects could be deleted
    // or owned ones leaked.
    if (mOwnLocale) {
        delete mCollator;
        delete mLocale;
    } else if (mOwnAttributes != 0) {
        delete mCollator;
    }
    mLocale = locale;
    mCollator = collator;
    mOwnLocale = own;

    if (!ctx.Notifies()) {
        PassDown_();
        return;
    }
    try {
        OnSetLocaleName();
        FlowLocale_();
        if (ctx.schema)
            ctx.schema->SetProperty(ctx.storable->get_SchemaObjectID(), kLocaleNameKind, String(name ? name : ""), true);
    } catch (...) {
        // The change itself stands.
    }
}

void Localizable_Imp::FlowLocale_() {
    if (!mChildren) return;
    mChildren->ForEach([&](I_Localizable* item) {
        Localizable_Imp* child = AsImp(item);
        // The walk stops at a child with its own locale, because what lies below takes its locale
        // from that child or from further down.
        if (!child || child->mOwnLocale) return;
        if (child->mOwnAttributes != 0)
            child->InheritedAttributeCopy_();
        else
            child->mCollator = mCollator;
        child->mLocale = mLocale;
        child->FlowLocale_();
    });
    if (mLocale) OnSetLocaleName();
}

// ---- collation attributes -------------------------------------------------------------------

void Localizable_Imp::put_CollationAttribute(UColAttribute attr, UColAttributeValue value) {
    SchemaContext ctx = GetSchemaContext_();
    ctx.CheckReadOnly();
    // Up to here the collator is borrowed from an ancestor. Setting the attribute on it would
    // change every object that shares it, so this one first gets a collator of its own for the
    // same locale.
    if (!mOwnLocale && mOwnAttributes == 0) {
        // Without a locale there is no collator to take the attribute: the
        // texts compare by their units, and the setting would be lost.
        if (!mLocale) {
            // While the database opens the attribute is dropped, so that the open can go on. At
            // other times the caller gets the exception, before anything has changed.
            if (ctx.opening) return;
            throw xFeatureError(0xA000, String("Collation attribute of an object without a locale"));
        }
        mCollator = mLocale->CreateCollator();
        // The attributes this object does not own stay those of its parent.
        mOwnAttributes = CollationAttributeBit(attr);
        InheritedAttributeCopy_();
    }
    if (!mCollator) return;
    int err = 0;
    mCollator->setAttribute(attr, value, err);
    mOwnAttributes |= CollationAttributeBit(attr);

    if (!ctx.Notifies()) {
        PassDown_();
        return;
    }
    try {
        OnSetStrength();
        FlowAttribute_(attr);
        if (ctx.schema && CollationAttributeBit(attr) != 0)
            ctx.schema->SetProperty(ctx.storable->get_SchemaObjectID(), AttributeKind(attr),
                                    static_cast<long long>(value), true);
    } catch (...) {
        // The change itself stands.
    }
}

void Localizable_Imp::FlowAttribute_(UColAttribute attr) {
    if (!mChildren) return;
    std::uint16_t bit = CollationAttributeBit(attr);
    mChildren->ForEach([&](I_Localizable* item) {
        Localizable_Imp* child = AsImp(item);
        // A child that owns the attribute shields everything below it. One that owns neither
        // locale nor attributes shares this object's collator and gets the pointer; one with a
        // collator of its own has the value copied in.
        if (!child || (child->mOwnAttributes & bit) != 0) return;
        if (!child->mOwnLocale && child->mOwnAttributes == 0)
            child->mCollator = mCollator;
        else
            child->InheritedAttributeCopy_();
        child->FlowAttribute_(attr);
    });
    if (mLocale) OnSetLocaleName();
}

void Localizable_Imp::UseParentCollationAttribute(UColAttribute attr) {
    try {
        std::uint16_t bit = CollationAttributeBit(attr);
        if ((mOwnAttributes & bit) == 0 || !mParent) return;
        mOwnAttributes = static_cast<std::uint16_t>(mOwnAttributes & ~bit);
        // As long as the locale or another attribute is owned, the collator stays and just takes
        // the parent's value. Otherwise it is deleted and the parent's is borrowed: an object that
        // inherits its locale and owned only UCOL_STRENGTH ends with mOwnAttributes 0 and no
        // collator of its own.
        if (mOwnAttributes != 0 || mOwnLocale) {
            int err = 0;
            if (mCollator) mCollator->setAttribute(attr, mParent->get_CollationAttribute(attr), err);
        } else {
            delete mCollator;
            mCollator = mParent->get_Collator();
        }
        SchemaContext ctx = GetSchemaContext_();
        if (!ctx.Notifies()) {
            PassDown_();
            return;
        }
        OnSetStrength();
        FlowAttribute_(attr);
        if (ctx.schema) ctx.schema->DropProperty(ctx.storable->get_SchemaObjectID(), AttributeKind(attr));
    } catch (...) {
        // Giving a setting back never fails the caller.
    }
}

// ---- encodings ----------------------------------------------------------------------------------

void Localizable_Imp::put_StorageEncoding(String const& name) { put_StorageEncoding(name.getBufferA()); }

void Localizable_Imp::put_StorageEncoding(char const* name) {
    bool native = !name || !*name || IsUtf16Name(name);
    I_Converter* conv = nullptr;
    if (native) {
        if (get_NeedSwap()) conv = MakeKnownConverter("UTF-16BE");
    } else {
        conv = MakeKnownConverter(name);
    }
    // Compared by canonical name: two single-byte code pages share one ICU
    // type and must not be taken for each other.
    if (conv && mStorageConverter && std::strcmp(CanonicalName(conv), CanonicalName(mStorageConverter)) == 0) {
        // The current converter stays, so pointers that descendants hold to it remain valid, and
        // an inherited one stays inherited.
        delete conv;
        return;
    }
    if (!conv && !mStorageConverter) {
        // There is nothing to convert before or after, but the flag now marks UTF-16 as the
        // object's own choice: a parent's converter no longer flows in.
        mOwnStorageConverter = true;
        return;
    }
    // The new converter was made before this delete, so it cannot have the old one's address.
    // FlowStorageConverter_ relies on that when it compares pointers to find the children whose
    // converter changed.
    if (mOwnStorageConverter) delete mStorageConverter;
    mStorageConverter = conv;
    mOwnStorageConverter = conv != nullptr;
    OnSetStorageEncoding();
    SchemaContext ctx = GetSchemaContext_();
    // The texts are stored in the new encoding from now on: the schema
    // keeps it, so that the next open reads them in it.
    if (ctx.Notifies() && ctx.schema && !ctx.schema->get_IsReadOnly() && ctx.storable->get_SchemaObjectID() != 0)
        ctx.schema->SetProperty(ctx.storable->get_SchemaObjectID(), kStorageEncodingKind, get_StorageEncoding(), true);
    if (ctx.storable && (ctx.storable->get_IsStatic() || !ctx.opening))
        FlowStorageConverter_();
    else
        PassDown_();
}

void Localizable_Imp::FlowStorageConverter_() {
    if (!mChildren) return;
    mChildren->ForEach([&](I_Localizable* item) {
        Localizable_Imp* child = AsImp(item);
        if (!child || child->mOwnStorageConverter) return;
        if (child->mStorageConverter != mStorageConverter) {
            child->mStorageConverter = mStorageConverter;
            child->OnSetStorageEncoding();
        }
        child->FlowStorageConverter_();
    });
}

void Localizable_Imp::put_IOEncoding(String const& name) { put_IOEncoding(name.getBufferA()); }

void Localizable_Imp::put_IOEncoding(char const* name) {
    // The empty name is ICU's default converter; only UTF-16 means none.
    I_Converter* conv = (!name || IsUtf16Name(name)) ? nullptr : MakeKnownConverter(name);
    if (mOwnIOConverter) {
        delete mIOConverter;
        mIOConverter = nullptr;
        mOwnIOConverter = false;
    }
    if (conv) {
        mIOConverter = conv;
        mOwnIOConverter = true;
    }
    // Unlike the storage encoding, this setting is not written to the schema, neither here nor in
    // WriteProperties, and ReadProperties does not look for it.
    SchemaContext ctx = GetSchemaContext_();
    if (ctx.Notifies())
        FlowIOConverter_();
    else
        PassDown_();
}

void Localizable_Imp::FlowIOConverter_() {
    if (!mChildren) return;
    mChildren->ForEach([&](I_Localizable* item) {
        Localizable_Imp* child = AsImp(item);
        if (!child || child->mOwnIOConverter) return;
        child->mIOConverter = mIOConverter;
        child->FlowIOConverter_();
    });
}

// ---- conversions ------------------------------------------------------------------------------------

namespace {

// Tries the caller's converter, then the object's own, then that of the thread's system defaults,
// and last a fresh Converter_ICU. It calls f instead of returning a pointer because sys and
// fallback live only until this function ends.
template <class F>
auto WithConverter(I_Converter* given, I_Converter* own, F&& f) {
    if (given) return f(given);
    if (own) return f(own);
    smart_ptr<I_Localizable> sys = GetLocalizableSys_icu();
    if (sys && sys->get_IOConverter()) return f(sys->get_IOConverter());
    Converter_ICU fallback;
    return f(&fallback);
}

}  // namespace

char16_t* Localizable_Imp::ConvertToUnicode(char const* src, int srcLen, char16_t* dest, int capacity,
                                            I_Converter* converter) const {
    return WithConverter(converter, mIOConverter,
                         [&](I_Converter* conv) { return ConvertToUnicodeWith(*conv, src, srcLen, dest, capacity); });
}

char* Localizable_Imp::ConvertFromUnicode(char16_t const* src, int srcLen, char* dest, int capacity,
                                          I_Converter* converter) const {
    return WithConverter(converter, mIOConverter,
                         [&](I_Converter* conv) { return ConvertFromUnicodeWith(*conv, src, srcLen, dest, capacity); });
}

// ---- schema properties -----------------------------------------------------------------------------------

bool Localizable_Imp::ReadProperties(smart_ptr<I_Schema> schema) {
    auto* storable = static_cast<I_SchemaStorable*>(QueryInterface(I_SchemaStorable::kIID));
    if (!storable || !schema) return false;
    std::uint32_t id = storable->get_SchemaObjectID();
    // Only a locale the object was given is stored: without one it keeps
    // what it had when it was made (its parent's, or none), so that its
    // texts compare by the same rule after the open as before it.
    String locale = schema->GetProperty(id, kLocaleNameKind);
    bool given = !locale.isEmpty();
    // The ordinary setters do the work and rely on the open state, in which they skip the
    // read-only check and write nothing back. The locale comes first, because during an open
    // put_CollationAttribute drops an attribute if the object has no locale.
    if (given) put_LocaleName(locale.getBufferA());

    bool found = false;
    schema->GetPropertyAsLong(id, kStorageEncodingKind, &found);
    // Without a stored encoding an object without a parent stores native
    // UTF-16, as it did when it was made: only a converter to drop, or the
    // swapped form of a volume of the other byte order, calls for the
    // setter, which would otherwise make the encoding its own and have the
    // object answer (and dump) a setting it was never given.
    if (found || (!mParent && (mStorageConverter || get_NeedSwap()))) {
        given = true;
        String enc = schema->GetProperty(id, kStorageEncodingKind);
        put_StorageEncoding(enc.isEmpty() ? "UTF-16" : enc.getBufferA());
    }
    // One kind for each attribute number: kind 51 gives 51 - 46 = 5, which is UCOL_STRENGTH.
    // Attributes that are not found are left alone and stay inherited.
    for (int kind = kFirstAttributeKind; kind < kFirstAttributeKind + kCollationAttributeCount; ++kind) {
        long long v = schema->GetPropertyAsLong(id, static_cast<SysItemKind>(kind), &found);
        if (found) {
            given = true;
            put_CollationAttribute(static_cast<UColAttribute>(kind - kFirstAttributeKind),
                                   static_cast<UColAttributeValue>(v));
        }
    }
    return given;
}

void Localizable_Imp::WriteProperties(smart_ptr<I_Schema> schema) {
    auto* storable = static_cast<I_SchemaStorable*>(QueryInterface(I_SchemaStorable::kIID));
    if (!storable || !schema) return;
    std::uint32_t id = storable->get_SchemaObjectID();
    if (mOwnLocale) schema->SetProperty(id, kLocaleNameKind, get_LocaleName(), true);
    if (mOwnStorageConverter) schema->SetProperty(id, kStorageEncodingKind, get_StorageEncoding(), true);
    static UColAttribute const kOrder[] = {UCOL_ALTERNATE_HANDLING, UCOL_CASE_FIRST,      UCOL_CASE_LEVEL,
                                           UCOL_FRENCH_COLLATION,   UCOL_HIRAGANA_QUATERNARY_MODE,
                                           UCOL_NORMALIZATION_MODE, UCOL_NUMERIC_COLLATION, UCOL_STRENGTH};
    for (UColAttribute attr : kOrder) {
        if (mOwnAttributes & CollationAttributeBit(attr))
            schema->SetProperty(id, AttributeKind(attr), static_cast<long long>(get_CollationAttribute(attr)), true);
    }
}

void Localizable_Imp::TakeLocaleOf(I_Localizable const& from) {
    if (&from == this || !from.get_HasOwnLocale()) return;
    // The locale must come first, since put_CollationAttribute refuses an object without one. It
    // also carries over the attributes this object had, so those that the source does not own keep
    // their present values.
    put_LocaleName(from.get_LocaleName());
    if (!from.get_HasOwnCollationAttributes()) return;
    for (int attr = 0; attr < kCollationAttributeCount; ++attr) {
        auto a = static_cast<UColAttribute>(attr);
        if (from.get_HasOwnCollationAttribute(a)) put_CollationAttribute(a, from.get_CollationAttribute(a));
    }
}

void Localizable_Imp::ProcessProperties(smart_ptr<I_PropertyContainer const> props) {
    if (!props) return;
    // Without the property the locale stays as it is. An empty value still goes through
    // put_LocaleName, where it selects the parent's locale or, without a parent, the system's.
    if (smart_ptr<I_Property> p = props->get_Property(property_names::LocaleName())) put_LocaleName(p->get_StringValue());
}

}  // namespace orx
