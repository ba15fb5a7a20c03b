// The type interfaces of schema types as values see them: I_Type (every user
// and built-in type) and I_Type_Enumerated (enumeration types, which turn
// 1-based identifier numbers into identifier texts and back). The schema
// implements them; values hold them through smart pointers.
#pragma once

#include <cstdint>

#include "zshared/i_unknown.h"
#include "zshared/string.h"

namespace orx {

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

class I_Type : public I_Unknown {
public:
    virtual TYPE_CATEGORY get_Category() const = 0;
    // For an enumeration: the longest identifier, in characters.
    virtual std::uint32_t get_MaxChars() const = 0;
    virtual String get_TypeName() const = 0;
    // The default value text as stored; empty when the type has none.
    virtual String get_DefaultValue() const = 0;
    // The type's ID in its database (stored by the fields of the type).
    virtual std::int32_t get_ID() const { return 0; }
    // The objects that use the type (fields of it): while one is registered
    // the database refuses to drop the type. Not counted.
    virtual void RegisterConsumer(I_Unknown* /*consumer*/) {}
    virtual void UnRegisterConsumer(I_Unknown* /*consumer*/) {}
};

// Raises nothing: unknown numbers and texts answer the empty string and 0.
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
};

}  // namespace orx
