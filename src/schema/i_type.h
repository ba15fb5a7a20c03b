// The type interfaces: I_Type (every built-in and user type of a database)
// and I_Type_Enumerated (enumeration types, which turn 1-based identifier
// numbers into identifier texts and back, with translated lists per
// locale). The schema implements them; values and fields hold them
// through smart pointers.
//
// The operations past the first few have neutral defaults, so that a test
// double of a value's type needs only what values ask of it.
#pragma once

#include <cstdint>

#include "values/array_forms.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_DatabaseEx;

inline constexpr unsigned int IID_I_Type = 2004;
inline constexpr unsigned int IID_I_Type_Enumerated = 2006;

// The category a type answers; numbers above 8 differ from those of values.
enum TYPE_CATEGORY : std::uint32_t {
    tcUnknownType = 0,
    tcIntegerType = 1,
    tcUIntegerType = 2,
    tcRealType = 3,
    tcStringType = 4,
    tcDateType = 5,
    tcTimeType = 6,
    tcDateTimeType = 7,
    tcBinaryType = 8,
    tcCompositeType = 10,
    tcEnumeratedType = 11,
    tcMoneyType = 12,
};

// A list of identifiers, or of locale names; shared, not copied.
using StringList = ArrayOfClasses<String>;
// Identifiers handed in to be added.
using StringPtrList = ArrayOfPtrs<String*>;

class I_Type : public I_Unknown {
public:
    virtual TYPE_CATEGORY get_Category() const = 0;
    // The longest text a value takes; 0xFFFFFFFF for no bound. For an
    // enumeration: its longest identifier, in characters.
    virtual std::uint32_t get_MaxChars() const = 0;
    virtual String get_TypeName() const = 0;
    // The default value text as stored; empty when the type has none.
    virtual String get_DefaultValue() const = 0;
    // The type's ID in its database (stored by the fields of the type).
    virtual std::int32_t get_ID() const { return 0; }
    // The objects that use the type (fields of it), registered as its
    // consumers: while one is, the type refuses changes that would break it
    // and the database refuses to drop it.
    virtual void RegisterConsumer(I_Unknown* /*consumer*/) {}
    virtual void UnRegisterConsumer(I_Unknown* /*consumer*/) {}
    // The database the type belongs to (null for none).
    virtual smart_ptr<I_DatabaseEx> get_Database() const;
    virtual bool get_IsRemote() const { return false; }
    virtual void put_IsRemote(bool) {}
    virtual void put_TypeName(String const&) {}
    virtual bool get_IsInstantiable() const { return true; }
    virtual void put_IsInstantiable(bool) {}
    virtual bool get_IsFinal() const { return false; }
    virtual void put_IsFinal(bool) {}
    // Changes with every change of the type.
    virtual std::uint32_t get_TimeStamp() const { return 0; }
    virtual void put_DefaultValue(String const&) {}
    virtual void RegisterBaseType(smart_ptr<I_Type>) {}
    // Drops the links to base and derived types in memory only, so that a
    // database letting its types go leaves no cycle of references behind.
    virtual void ForgetTypeLinks() {}
    // While the schema is read: links the stored base type once every type
    // is read; xTypeError 0x96505 when it is missing.
    virtual void LinkStoredBaseType() {}
    virtual smart_ptr<I_Type> get_BaseType() const { return nullptr; }
    virtual void RegisterDerivedType(smart_ptr<I_Type>) {}
    virtual void UnRegisterDerivedType(smart_ptr<I_Type>) {}
    virtual std::uint16_t get_DerivedTypeCount() const { return 0; }
    // From 1; null for 0 or past the count.
    virtual smart_ptr<I_Type> get_DerivedType(std::uint16_t) const { return nullptr; }
};

// Readers raise nothing: unknown numbers and texts answer the empty string
// and 0. A locale not listed reads the default list.
class I_Type_Enumerated : public I_Unknown {
public:
    // The identifier at a 1-based position; empty for 0 or past the end.
    virtual String get_IdentAsString(std::uint16_t inNumber) const = 0;
    // The 1-based position of an identifier; 0 when it is none.
    virtual std::uint16_t get_IdentAsLong(String const& inIdent) const = 0;
    // 255 for a one-byte enumeration, 65535 for a two-byte one.
    virtual std::uint32_t get_MaxIdentCount() const = 0;
    // The number of identifiers (the type's own count when it keeps one).
    virtual std::uint16_t get_IdentCount() const {
        std::uint32_t n = 0;
        while (n < 0xFFFF && !get_IdentAsString(static_cast<std::uint16_t>(n + 1)).isEmpty()) ++n;
        return static_cast<std::uint16_t>(n);
    }

    // The locales with lists of their own, ascending; null for none.
    virtual smart_ptr<StringList> get_LocaleList() const { return nullptr; }
    virtual void put_MaxIdentCount(std::uint16_t) {}
    virtual smart_ptr<StringList> get_IdentList() const { return nullptr; }
    virtual smart_ptr<StringList> get_LocaleIdentList(String const& /*locale*/) const { return get_IdentList(); }
    virtual String get_LocaleIdentAsString(String const& /*locale*/, std::uint16_t number) const {
        return get_IdentAsString(number);
    }
    virtual std::uint16_t get_LocaleIdentAsLong(String const& /*locale*/, String const& ident) const {
        return get_IdentAsLong(ident);
    }
    virtual void AddIdent(String const&) {}
    virtual void AddIdents(smart_ptr<StringPtrList>) {}
    virtual void AddLocale(String const& /*locale*/, smart_ptr<StringPtrList>) {}
    virtual void DropLocale(String const&) {}
    virtual void ChangeIdent(String const& /*oldIdent*/, String const& /*newIdent*/) {}
    virtual void ChangeLocaleIdent(String const& /*locale*/, String const& /*oldIdent*/, String const& /*newIdent*/) {}
};

}  // namespace orx
