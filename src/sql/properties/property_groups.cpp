/*
 * Maps localizable, encryption and custom property names to codes, and reads, changes, restores
 * and lists the values behind them. A name first becomes a code, and that code then selects the
 * getter or setter on the object. Reading gives what a query shows, while the Current functions
 * give a value that can be fed back to the matching Apply function to undo a change. The Add
 * functions append rows for a listing. Nothing here keeps state; each call works on the object it
 * is handed.
 */
#include "sql/properties/property_groups.h"

#include <unicode/ucol.h>

#include "database/i_schema_storable.h"
#include "kernel/encryption/encryptable_imp.h"
#include "kernel/errors/exceptions.h"
#include "kernel/locale/setting_words.h"
#include "schema/custom_properties.h"
#include "zshared/strings/i_localizable.h"

namespace orx::zsql {

namespace {

// Codes 4 to 6 have a getter and setter each; the switches below send every other code to the
// collation attributes. These numbers must agree with the table that follows.
constexpr int kLocaleName = 4;
constexpr int kStorageEncoding = 5;
constexpr int kIOEncoding = 6;

// Searched both ways: by name, ignoring letter case, and by code, where the first entry wins. So
// "collationstrength" gives 12, and 12 is shown as "Strength". Moving the Collation entries to the
// front would change the names SHOW prints.
constexpr PropertyName kLocalizableNames[] = {
    {"LocaleName", 4},         {"StorageEncoding", 5},     {"IOEncoding", 6},  {"FrenchCollation", 7},
    {"AlternateHandling", 8},  {"CaseFirst", 9},           {"CaseLevel", 10},  {"NormalizationMode", 11},
    {"Strength", 12},          {"HiraganaQuaternaryMode", 13}, {"NumericCollation", 14},
    // The names an SQL dump writes for a table's or a field's attributes;
    // a name is shown by its first entry above.
    {"CollationFrenchCollation", 7}, {"CollationAlternateHandling", 8}, {"CollationCaseFirst", 9},
    {"CollationCaseLevel", 10},      {"CollationNormalizationMode", 11}, {"CollationStrength", 12},
    {"CollationHiraganaQuaternaryMode", 13}, {"CollationNumericCollation", 14},
};

// The order of SHOW's rows.
constexpr int kLocalizableRowOrder[] = {8, 9, 10, 7, 13, 6, 4, 11, 14, 5, 12};

// Serves both the name lookup and the listing, so the order here is also the order of the
// encryption rows.
constexpr PropertyName kEncryptionNames[] = {
    {"Encrypted", kEncrypted},
    {"StructureEncrypted", kStructureEncrypted},
    {"RequiresEncryptionKey", kRequiresEncryptionKey},
};

char const* LocalizableName(int code) {
    for (PropertyName const& entry : kLocalizableNames)
        if (entry.code == code) return entry.name;
    return "";
}

// Codes 7 to 14 are the collation attributes 0 to 7, in ICU's numbering.
UColAttribute AttributeOf(int code) { return static_cast<UColAttribute>(code - 7); }

PropertyValue AttributeText(UColAttributeValue value) { return PropertyValue::Text(String(ColAttribValue2String(value))); }

}  // namespace

// FindPropertyCode answers -1 for an unknown name; it becomes 0, which is the code of a custom
// property, so "Strength" gives 12 and "Color" gives 0.
int LocalizableCode(String const& name) {
    int const code = FindPropertyCode(name, kLocalizableNames);
    return code < 0 ? 0 : code;
}

int EncryptionCode(String const& name) {
    int const code = FindPropertyCode(name, kEncryptionNames);
    return code < 0 ? 0 : code;
}

// The code must be from 4 to 14. The default branch does not check it: AttributeOf subtracts 7, so
// 12 reads attribute 5, and a code below 4 would give a negative attribute.
PropertyValue ReadLocalizable(I_Localizable const& object, int code) {
    switch (code) {
        case kLocaleName: return PropertyValue::Text(object.get_LocaleName());
        case kStorageEncoding: return PropertyValue::Text(object.get_StorageEncoding());
        case kIOEncoding: return PropertyValue::Text(object.get_IOEncoding());
        default: return AttributeText(object.get_CollationAttribute(AttributeOf(code)));
    }
}

// Only codes from 7 up are tested, by trying to parse the word; a locale name or an encoding
// passes through here unexamined.
void CheckLocalizable(int code, PropertyValue const& value) {
    if (code >= 7 && !String2ColAttribValue(value.text))
        throw xDataSQLError(0x22023, String("collation attribute '") << value.text << "'");
}

void ApplyLocalizable(I_Localizable& object, int code, PropertyValue const& value) {
    switch (code) {
        case kLocaleName: object.put_LocaleName(value.text); return;
        case kStorageEncoding: object.put_StorageEncoding(value.text); return;
        case kIOEncoding: object.put_IOEncoding(value.text); return;
        default: break;
    }
    UColAttribute const attribute = AttributeOf(code);
    // None is how CurrentLocalizable reports an attribute the object does not set itself, so
    // applying it must drop the object's own value, not parse a word.
    if (value.kind == PropertyValue::Kind::kNone) {
        object.UseParentCollationAttribute(attribute);
        return;
    }
    std::optional<UColAttributeValue> parsed = String2ColAttribValue(value.text);
    // Parsing is repeated because the setter needs the parsed value, and the error matches that of
    // CheckLocalizable for a caller that did not check first.
    if (!parsed) throw xDataSQLError(0x22023, String("collation attribute '") << value.text << "'");
    object.put_CollationAttribute(attribute, *parsed);
}

// Unlike ReadLocalizable, tells an object's own setting from an inherited one. Locale and
// encodings mark "inherited" with an empty text, collation attributes with none, as
// ApplyLocalizable distinguishes the two.
PropertyValue CurrentLocalizable(I_Localizable const& object, int code) {
    switch (code) {
        // An empty name gives the setting back to the parent.
        case kLocaleName: return PropertyValue::Text(object.get_HasOwnLocale() ? object.get_LocaleName() : String());
        case kStorageEncoding:
            return PropertyValue::Text(object.get_HasOwnStorageConverter() ? object.get_StorageEncoding() : String());
        case kIOEncoding:
            return PropertyValue::Text(object.get_HasOwnIOConverter() ? object.get_IOEncoding() : String());
        default: break;
    }
    // Returning the word read from the object here would make a restore turn an inherited
    // attribute into the object's own.
    if (!object.get_HasOwnCollationAttribute(AttributeOf(code))) return PropertyValue();
    return ReadLocalizable(object, code);
}

// Appends eleven rows, one per code, from AlternateHandling (8) to Strength (12). Values come from
// ReadLocalizable, so an inherited setting still shows a value, with isInherited telling where it
// comes from.
void AddLocalizableRows(I_Localizable const& object, PropertyRows& rows) {
    for (int code : kLocalizableRowOrder) {
        PropertyRow row;
        row.name = String(LocalizableName(code));
        row.value = ReadLocalizable(object, code).AsText();
        row.isReadOnly = code == kStorageEncoding;
        row.isTemporary = code == kIOEncoding;
        switch (code) {
            case kLocaleName: row.isInherited = !object.get_HasOwnLocale(); break;
            case kStorageEncoding: row.isInherited = !object.get_HasOwnStorageConverter(); break;
            case kIOEncoding: row.isInherited = !object.get_HasOwnIOConverter(); break;
            default: row.isInherited = !object.get_HasOwnCollationAttribute(AttributeOf(code)); break;
        }
        if (code != kStorageEncoding) row.isReadOnly = false;
        rows.push_back(std::move(row));
    }
}

// A code other than 1 to 3 gives none. The flags come out as the integers 1 and 0, which AsText
// turns into "1" and "0".
PropertyValue ReadEncryption(Encryptable_Imp const& object, int code) {
    switch (code) {
        case kEncrypted: return PropertyValue::Flag(object.get_IsEncrypted());
        case kStructureEncrypted: return PropertyValue::Flag(object.get_IsStructureEncrypted());
        case kRequiresEncryptionKey: return PropertyValue::Flag(object.RequiresEncryptionKey());
        default: return PropertyValue();
    }
}

// The rows keep PropertyRow's defaults, system and read-only, which suit flags that cannot be
// assigned.
void AddEncryptionRows(Encryptable_Imp const& object, PropertyRows& rows) {
    for (PropertyName const& entry : kEncryptionNames) {
        PropertyRow row;
        row.name = String(entry.name);
        row.value = ReadEncryption(object, entry.code).AsText();
        rows.push_back(std::move(row));
    }
}

// Two cases are refused alike: no schema-storable face at all, and a face without a property
// container. Call it before the functions below that take the object by reference.
void RequireCustomProperties(I_SchemaStorable const* object) {
    if (!object || !object->get_CustomProperties())
        throw xFeatureError(0xA000, String("Set/Get properties of not schema-storable object"));
}

// A missing property and one holding an empty text look the same here; CurrentCustom keeps them
// apart.
PropertyValue ReadCustom(I_SchemaStorable const& object, String const& name) {
    smart_ptr<StoredProperty> property = GetCustomProperty(object, name);
    return PropertyValue::Text(property ? property->get_String() : String());
}

// None for a missing property matters on restore: ApplyCustom then removes what the statement
// added instead of leaving an empty property behind.
PropertyValue CurrentCustom(I_SchemaStorable const& object, String const& name) {
    smart_ptr<StoredProperty> property = GetCustomProperty(object, name);
    return property ? PropertyValue::Text(property->get_String()) : PropertyValue();
}

void ApplyCustom(I_SchemaStorable& object, String const& name, PropertyValue const& value) {
    if (value.kind == PropertyValue::Kind::kNone) {
        // The null pointer asks for removal; a pointer to an empty string would set an empty text.
        SetCustomProperty(object, name, nullptr);
        return;
    }
    // Custom properties are stored as text, so the integer 42 is kept as "42".
    String const text = value.AsText();
    SetCustomProperty(object, name, &text);
}

// Accepts a null object and an object without a container, and counts 0 for both.
std::uint32_t CustomCount(I_SchemaStorable const* object) {
    I_PropertyContainer const* properties = object ? object->get_CustomProperties() : nullptr;
    return properties ? properties->get_Count() : 0;
}

// The count row comes first even when it is 0. It keeps the system and read-only defaults, unlike
// the rows of the properties themselves.
void AddCustomRows(I_SchemaStorable const& object, PropertyRows& rows) {
    std::uint32_t const count = CustomCount(&object);
    PropertyRow head;
    head.name = String("PropertyCount");
    head.value = String() << static_cast<unsigned long long>(count);
    rows.push_back(std::move(head));
    I_PropertyContainer const* properties = object.get_CustomProperties();
    // Positions run from 1 to count inclusive. The pointer is tested too, since an object without
    // a container reaches this loop with a count of 0.
    for (std::uint32_t i = 1; properties && i <= count; ++i) {
        smart_ptr<I_Property> property = properties->get_PropertyAt(i);
        // A position that yields no property is skipped, so there can be fewer rows than the count
        // row says.
        if (!property) continue;
        PropertyRow row;
        row.name = property->get_Name();
        row.value = property->get_StringValue();
        // Both flags default to true in PropertyRow and must be cleared for a property the user
        // made and may change.
        row.isSystem = false;
        row.isReadOnly = false;
        rows.push_back(std::move(row));
    }
}

}  // namespace orx::zsql
