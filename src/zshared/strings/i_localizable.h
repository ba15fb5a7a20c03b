// I_Localizable: the language settings of an object (database, table,
// string field, or the per-thread system defaults): a locale, a collator
// with its attributes, a storage encoding and an I/O encoding. Settings are
// either the object's own or inherited from its parent.
#pragma once

#include "zshared/strings/i_collator.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Converter;
class I_Locale;
class String;

inline constexpr unsigned int IID_I_Localizable = 1004;

class I_Localizable : public I_Unknown {
public:
    // Structure. No reference is held on the parent.
    virtual I_Localizable* get_Parent() const = 0;
    virtual void put_Parent(smart_ptr<I_Localizable> parent, bool takeAll) = 0;

    // Locale: a null or empty name gives the setting back to the parent.
    virtual String get_LocaleName() const = 0;
    virtual void put_LocaleName(char const* name) = 0;
    virtual void put_LocaleName(String const& name) = 0;

    // Collation attributes; -1 (UCOL_DEFAULT) when there is no collator.
    virtual UColAttributeValue get_CollationAttribute(UColAttribute attr) const = 0;
    virtual void put_CollationAttribute(UColAttribute attr, UColAttributeValue value) = 0;

    // Encodings; "UTF-16" when there is no converter.
    virtual String get_IOEncoding() const = 0;
    virtual void put_IOEncoding(char const* name) = 0;
    virtual void put_IOEncoding(String const& name) = 0;
    virtual String get_StorageEncoding() const = 0;
    virtual void put_StorageEncoding(char const* name) = 0;
    virtual void put_StorageEncoding(String const& name) = 0;

    virtual void UseParentCollationAttribute(UColAttribute attr) = 0;

    virtual bool get_HasOwnSettings() const = 0;
    virtual bool get_HasOwnLocale() const = 0;
    virtual bool get_HasOwnCollationAttributes() const = 0;
    virtual bool get_HasOwnCollationAttribute(UColAttribute attr) const = 0;
    virtual bool get_HasOwnStorageConverter() const = 0;
    virtual bool get_HasOwnIOConverter() const = 0;

    // Whether the files of the owner's database are in the other byte order.
    virtual bool get_NeedSwap() const = 0;

    // The objects in use; they belong to this object or to an ancestor.
    virtual I_Locale* get_Locale() const = 0;
    virtual I_Collator* get_Collator() const = 0;
    virtual I_Converter* get_StorageConverter() const = 0;
    virtual I_Converter* get_IOConverter() const = 0;

    // Convert with `converter`, else the I/O converter, else the calling
    // thread's system default. Return the position just past the last unit
    // (or byte) written; the buffer's end when the conversion failed.
    virtual char16_t* ConvertToUnicode(char const* src, int srcLen, char16_t* dest, int capacity,
                                       I_Converter* converter = nullptr) const = 0;
    virtual char* ConvertFromUnicode(char16_t const* src, int srcLen, char* dest, int capacity,
                                     I_Converter* converter = nullptr) const = 0;

    // Children are registered by pointer only.
    virtual void AddLocalizable(I_Localizable* child) = 0;
    virtual void RemoveLocalizable(I_Localizable* child) = 0;
};

}  // namespace orx
