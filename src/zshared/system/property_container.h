// The plain property classes and the container that holds them: a named
// number, text or object, and the creation properties the fields read
// ("METHOD_TEXT" for a method, "maxLen" for a maximum length) and the
// properties constraints are made from.
#pragma once

#include <atomic>
#include <vector>

#include "zshared/system/i_property_container.h"

namespace orx {

class Prop_Simple : public I_Property {
    ORX_IMPLEMENT_REFCOUNT
public:
    Prop_Simple(String name, long long value) : mName(std::move(name)), mLong(value) {}
    Prop_Simple(String name, String text) : mName(std::move(name)), mText(std::move(text)) {}
    Prop_Simple(String name, smart_ptr<I_Unknown> object) : mName(std::move(name)), mObject(std::move(object)) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    String get_Name() const override { return mName; }
    long long get_LongValue() const override { return mLong; }
    String get_StringValue() const override { return mText; }
    smart_ptr<I_Unknown> get_Object() const override { return mObject; }

private:
    String mName;
    long long mLong = 0;
    String mText;
    smart_ptr<I_Unknown> mObject;
};

// The names of the creation properties that fields look up, each made once:
// a name made from a char text converts and allocates at every look-up, and
// every field read at open looks up several.
namespace property_names {
inline String const& MethodText() {
    static String const name(u"METHOD_TEXT");
    return name;
}
inline String const& MethodTree() {
    static String const name(u"METHOD_TREE");
    return name;
}
inline String const& IndexName() {
    static String const name(u"INDEX_NAME");
    return name;
}
inline String const& JoinColumnIndex() {
    static String const name(u"JOIN_COLUMN_INDEX");
    return name;
}
inline String const& MaxLen() {
    static String const name(u"maxlen");
    return name;
}
inline String const& Encoding() {
    static String const name(u"Encoding");
    return name;
}
inline String const& LocaleName() {
    static String const name(u"LocaleName");
    return name;
}
}  // namespace property_names

// The SQL text of a method (name "METHOD_TEXT").
class Prop_MethodSql : public Prop_Simple {
public:
    explicit Prop_MethodSql(String text) : Prop_Simple(String("METHOD_TEXT"), std::move(text)) {}
};

// A maximum length (name "maxLen").
class Prop_MaxLen : public Prop_Simple {
public:
    explicit Prop_MaxLen(long long length) : Prop_Simple(String("maxLen"), length) {}
};

// The segment size of a BLOB-like field (name "segmentSize").
class Prop_SegmentSize : public Prop_Simple {
public:
    explicit Prop_SegmentSize(long long size) : Prop_Simple(String("segmentSize"), size) {}
};

// The item type and item count of an array field.
class Prop_ArrayItemType : public Prop_Simple {
public:
    explicit Prop_ArrayItemType(long long type) : Prop_Simple(String("arrayitemtype"), type) {}
};
class Prop_ArrayItemCount : public Prop_Simple {
public:
    explicit Prop_ArrayItemCount(long long count) : Prop_Simple(String("arrayitemcount"), count) {}
};

// The enumeration type of an enumeration field (name "EnumType").
class Prop_EnumType : public Prop_Simple {
public:
    explicit Prop_EnumType(smart_ptr<I_Unknown> type) : Prop_Simple(String("EnumType"), std::move(type)) {}
};

// The field a constraint is made over ("PrimaryKey", "Unique" or "Index";
// the object is the field, or an array of fields).
class Prop_PrimaryKey : public Prop_Simple {
public:
    explicit Prop_PrimaryKey(smart_ptr<I_Unknown> field) : Prop_Simple(String("PrimaryKey"), std::move(field)) {}
};
class Prop_Unique : public Prop_Simple {
public:
    explicit Prop_Unique(smart_ptr<I_Unknown> field) : Prop_Simple(String("Unique"), std::move(field)) {}
};
class Prop_Indexed : public Prop_Simple {
public:
    explicit Prop_Indexed(smart_ptr<I_Unknown> field) : Prop_Simple(String("Index"), std::move(field)) {}
};

class PropertyContainer : public I_PropertyContainer {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    std::uint32_t get_Count() const override { return static_cast<std::uint32_t>(mItems.size()); }
    smart_ptr<I_Property> get_Property(String const& name) const override;
    smart_ptr<I_Property> get_PropertyAt(std::uint32_t index) const override;
    void Add(smart_ptr<I_Property> property) override;
    bool Remove(String const& name) override;

private:
    std::vector<smart_ptr<I_Property>> mItems;
    // Each item's name, taken when it was added (a property's name never
    // changes): a look-up then copies no name.
    std::vector<String> mNames;
};

// The custom properties of a schema object, made when first asked for: most
// objects (result columns above all) never have any. Safe when several
// threads ask at once: one container wins, the others are given back.
class LazyPropertyContainer {
public:
    LazyPropertyContainer() = default;
    LazyPropertyContainer(LazyPropertyContainer const&) = delete;
    LazyPropertyContainer& operator=(LazyPropertyContainer const&) = delete;
    ~LazyPropertyContainer() {
        if (PropertyContainer* p = mItem.load(std::memory_order_acquire)) p->Release();
    }

    PropertyContainer* get() const {
        PropertyContainer* p = mItem.load(std::memory_order_acquire);
        if (p) return p;
        auto* made = new PropertyContainer;
        made->AddRef();
        if (mItem.compare_exchange_strong(p, made, std::memory_order_acq_rel, std::memory_order_acquire))
            return made;
        made->Release();
        return p;
    }

private:
    mutable std::atomic<PropertyContainer*> mItem{nullptr};
};

}  // namespace orx
