// Localizable_Imp: the language settings of a database, a table or a string
// field, each either the object's own or inherited from its parent, flowing
// down to the descendants that do not own them and kept as schema
// properties. The owner supplies the reference count, the interface lookup
// (including I_SchemaStorable, through which the schema is reached) and the
// byte-order question; it may override the three change hooks.
//
// Ownership: the locale and collator belong to the object when it owns its
// locale, else the collator does when it owns an attribute; a converter
// when its own flag is set. Everything else is borrowed from an ancestor.
// Children are registered by pointer only. Not thread-safe: one thread
// changes a tree at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "values/array_forms.h"
#include "zshared/containers/pointer_registry.h"
#include "zshared/strings/i_localizable.h"

namespace orx {

class I_PropertyContainer;
class I_Schema;
class I_SchemaStorable;

class Localizable_Imp : public I_Localizable {
public:
    Localizable_Imp(bool ownSettings, bool noChildren);
    ~Localizable_Imp() override;
    Localizable_Imp(Localizable_Imp const&) = delete;
    Localizable_Imp& operator=(Localizable_Imp const&) = delete;

    I_Localizable* get_Parent() const override { return mParent; }
    void put_Parent(smart_ptr<I_Localizable> parent, bool takeAll) override;

    String get_LocaleName() const override;
    void put_LocaleName(char const* name) override;
    void put_LocaleName(String const& name) override;

    UColAttributeValue get_CollationAttribute(UColAttribute attr) const override;
    void put_CollationAttribute(UColAttribute attr, UColAttributeValue value) override;

    String get_IOEncoding() const override;
    void put_IOEncoding(char const* name) override;
    void put_IOEncoding(String const& name) override;
    String get_StorageEncoding() const override;
    void put_StorageEncoding(char const* name) override;
    void put_StorageEncoding(String const& name) override;

    void UseParentCollationAttribute(UColAttribute attr) override;

    bool get_HasOwnSettings() const override;
    bool get_HasOwnLocale() const override { return mOwnLocale; }
    bool get_HasOwnCollationAttributes() const override { return mOwnAttributes != 0; }
    bool get_HasOwnCollationAttribute(UColAttribute attr) const override;
    bool get_HasOwnStorageConverter() const override { return mOwnStorageConverter; }
    bool get_HasOwnIOConverter() const override { return mOwnIOConverter; }

    I_Locale* get_Locale() const override { return mLocale; }
    I_Collator* get_Collator() const override { return mCollator; }
    I_Converter* get_StorageConverter() const override { return mStorageConverter; }
    I_Converter* get_IOConverter() const override { return mIOConverter; }

    char16_t* ConvertToUnicode(char const* src, int srcLen, char16_t* dest, int capacity,
                               I_Converter* converter = nullptr) const override;
    char* ConvertFromUnicode(char16_t const* src, int srcLen, char* dest, int capacity,
                             I_Converter* converter = nullptr) const override;

    void AddLocalizable(I_Localizable* child) override;
    void RemoveLocalizable(I_Localizable* child) override;

    // Change hooks of the owner.
    virtual void OnSetLocaleName() {}
    virtual void OnSetStrength() {}
    virtual void OnSetStorageEncoding() {}

    // Own settings to and from the schema; the owner calls these from its
    // own property reading (while its database opens) and writing.
    // True when the schema gave the object a setting of its own.
    bool ReadProperties(smart_ptr<I_Schema> schema);
    void WriteProperties(smart_ptr<I_Schema> schema);
    // Creation properties: "LocaleName".
    void ProcessProperties(smart_ptr<I_PropertyContainer const> props);
    // Makes the locale and the collation attributes that `from` owns this
    // object's own; nothing when `from` owns no locale.
    void TakeLocaleOf(I_Localizable const& from);
    // A clone shares the source's settings and children and owns none.
    void InitCloned(Localizable_Imp const* source);

    std::uint16_t get_OwnAttributes() const { return mOwnAttributes; }

private:
    struct SchemaContext;
    SchemaContext GetSchemaContext_() const;

    void DestroyOwn_();
    void MakeRoot_();
    void CopyFromParent_(bool takeAll);
    void InheritedAttributeCopy_();
    void FlowLocale_();
    void FlowAttribute_(UColAttribute attr);
    void FlowStorageConverter_();
    void FlowIOConverter_();
    // Hands this object's objects to every descendant that inherits them,
    // without hooks: a change that notifies nobody still replaces objects
    // that the descendants would otherwise keep pointing at.
    void PassDown_();

    I_Localizable* mParent = nullptr;
    // Registered by pointer, not owned; a clone shares its source's list.
    using Children = PointerRegistry<I_Localizable, I_Localizable*>;
    std::shared_ptr<Children> mChildren;
    I_Locale* mLocale = nullptr;
    I_Collator* mCollator = nullptr;
    I_Converter* mStorageConverter = nullptr;
    I_Converter* mIOConverter = nullptr;
    bool mOwnLocale = false;
    std::uint16_t mOwnAttributes = 0;
    bool mOwnStorageConverter = false;
    bool mOwnIOConverter = false;
    // A clone shares its source's children list and must leave it alone.
    bool mIsClone = false;
};

}  // namespace orx
