// PropertyScope: the object a property statement (SET PROPERTY, GET
// PROPERTY, SHOW PROPERTIES) works on, named after OF: a database, a table
// or view, a field, a link, an index or index style. The statement nodes
// hold one scope each and do the part every scope shares (the name and
// value lists, the localizable, encryption and custom groups, the result);
// the scope finds its object and knows the names of its own properties.
//
// Names are told apart when the statement is prepared, so that a refused
// name fails the statement before anything changes; values are read when it
// runs (a prepared statement that runs again reads them again).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sql/keyvalue/keyvalue_store.h"  // StatementDatabase
#include "zshared/strings/string.h"

namespace orx {
class I_DatabaseEx;
class I_Localizable;
class I_OStream;
class I_Unknown;
class I_SchemaStorable;
class Encryptable_Imp;
}  // namespace orx

namespace orx::zsql {

class SqlEnvironment;

// One property value: a number, a text, or nothing (an unknown value, shown
// as NULL by GET PROPERTY).
struct PropertyValue {
    enum class Kind : std::uint8_t { kNone, kInteger, kText, kDateTime };
    Kind kind = Kind::kNone;
    long long number = 0;
    bool isUnsigned = false;
    String text;

    static PropertyValue Integer(long long n) { return PropertyValue{Kind::kInteger, n, false, String()}; }
    static PropertyValue Unsigned(unsigned long long n) {
        return PropertyValue{Kind::kInteger, static_cast<long long>(n), true, String()};
    }
    static PropertyValue Flag(bool on) { return Integer(on ? 1 : 0); }
    static PropertyValue Text(String t) { return PropertyValue{Kind::kText, 0, false, std::move(t)}; }
    // A date and time: encoded as date-time values keep it, and its
    // "YYYY-MM-DD HH:MM:SS" text.
    static PropertyValue DateTime(long long encoded, String t) {
        return PropertyValue{Kind::kDateTime, encoded, false, std::move(t)};
    }
    // The decimal text of a number, the text itself, or an empty text.
    String AsText() const;
};

// One row of SHOW PROPERTIES.
struct PropertyRow {
    String name;
    String value;
    bool isSystem = true;
    bool isReadOnly = true;
    bool isTemporary = false;
    bool isInherited = false;
};
using PropertyRows = std::vector<PropertyRow>;

// How SET PROPERTY reads the value of a built-in property.
enum class EValueForm : std::uint8_t {
    kText,      // the value's text
    kInteger,   // the value's number
    kTruth,     // whether the value's number is not 0
    kCodeUnit,  // one character: the first code unit of the text
};

struct PropertyName {
    char const* name;
    int code;
};

// The code of the name among the names (letter case ignored), or -1.
int FindPropertyCode(String const& name, std::span<PropertyName const> names);

// Codes every scope shares: 0 a custom property, 1 to 3 the encryption
// flags, 4 to 14 the localizable settings.
inline constexpr int kCustomProperty = 0;
inline constexpr int kEncrypted = 1;
inline constexpr int kStructureEncrypted = 2;
inline constexpr int kRequiresEncryptionKey = 3;
inline constexpr int kFirstLocalizable = 4;
inline constexpr int kLastLocalizable = 14;
// Codes of names several scopes have.
inline constexpr int kPropID = 15;
inline constexpr int kPropStorageType = 29;
inline constexpr int kPropSize = 30;
inline constexpr int kPropIndexCount = 46;
inline constexpr int kPropLinkCount = 48;
inline constexpr int kPropKeyValueCount = 49;
inline constexpr int kPropTriggerCount = 53;
inline constexpr int kPropPropertyCount = 58;

class PropertyScope {
public:
    // Which shared groups a scope's names belong to.
    enum Groups : std::uint8_t {
        kNoGroups = 0,
        kLocalizableNames = 1,  // the localizable names are the object's settings
        kEncryptionInSet = 2,   // SET refuses the encryption flags
        kEncryptionInGet = 4,   // GET reads the encryption flags
    };

    virtual ~PropertyScope() = default;

    // A copy of the scope as the statement named it, not yet resolved.
    virtual std::unique_ptr<PropertyScope> CopyUnresolved() const = 0;
    // SET and GET: the scope's word ("Table") and its name, a line each.
    virtual void DumpOn(I_OStream& stream) const = 0;
    // SHOW: "Show_Property_Table" and, one level deeper, the name.
    virtual void DumpShow(I_OStream& stream) const = 0;

    // Finds the object (the scope's error when there is none) and takes its
    // localizable, encryptable and schema-storable faces.
    virtual void Resolve(SqlEnvironment& env) = 0;
    virtual std::uint8_t get_Groups() const { return kNoGroups; }

    // SET: the code of a built-in settable name; 0 for any other name (a
    // custom property); a read-only name throws xZSQL_Semantic 0x55502
    // "Assignment".
    virtual int SetCode(String const& name) const = 0;
    virtual EValueForm SetForm(int /*code*/) const { return EValueForm::kText; }
    // Refuses a value that the property cannot take (xDataSQLError 0x22023),
    // before any property of the statement changes.
    virtual void CheckValue(int /*code*/, PropertyValue const& /*value*/) const {}
    virtual void Apply(int code, PropertyValue const& value, SqlEnvironment& env);
    // The value that puts the property back as it was (a failed statement
    // restores what it changed).
    virtual PropertyValue Current(int code, SqlEnvironment& env) { return Read(code, env); }

    // GET: the code of a name (0: a custom property); a name the object
    // cannot answer throws.
    virtual int GetCode(String const& name) const = 0;
    virtual PropertyValue Read(int code, SqlEnvironment& env) = 0;

    // SHOW: the scope's own rows, before the rows of the groups.
    virtual void AddRows(PropertyRows& rows, SqlEnvironment& env) = 0;

    // GET: whether the statement answers a row at all, and what the scope
    // reads once before the values of a row.
    virtual bool get_HasRow() const { return true; }
    virtual void BeginRead(SqlEnvironment& /*env*/) {}

    // A scope whose names beyond its own are not the object's custom
    // properties answers them itself (reading, setting, and the SHOW rows
    // that stand in for the custom group).
    virtual bool get_OwnsCustom() const { return false; }
    virtual PropertyValue ReadOwnCustom(String const& /*name*/, SqlEnvironment& /*env*/) { return PropertyValue(); }
    virtual void ApplyOwnCustom(String const& /*name*/, PropertyValue const& /*value*/, SqlEnvironment& /*env*/) {}
    virtual void AddOwnCustomRows(PropertyRows& /*rows*/, SqlEnvironment& /*env*/) {}

    I_Localizable* get_Localizable() const { return mLocalizable; }
    Encryptable_Imp* get_Encryptable() const { return mEncryptable; }
    I_SchemaStorable* get_Storable() const { return mStorable; }

protected:
    // Takes the object's schema-storable face and, where asked, its
    // localizable and encryptable faces (null where it has none).
    void TakeFaces(I_Unknown const* object, bool localizable, bool encryptable);

    I_Localizable* mLocalizable = nullptr;
    Encryptable_Imp* mEncryptable = nullptr;
    I_SchemaStorable* mStorable = nullptr;
};

// A read-only name given to SET PROPERTY: xZSQL_Semantic 0x55502 "Assignment".
[[noreturn]] void RefuseAssignment();

// The dump lines of a scope named by one name: SET's and GET's (the word,
// then the name) and SHOW's (the title, then the name one level deeper).
void DumpScope(I_OStream& stream, char const* word, String const& name);
void DumpShowScope(I_OStream& stream, char const* title, String const& name);
// A row of a built-in property: system and read-only.
void AddBuiltInRow(PropertyRows& rows, char const* name, PropertyValue const& value);

}  // namespace orx::zsql
