/*
 * Gives property scopes their common ground: text for values, name lookup, the object's
 * interfaces, dump lines and built-in rows. A concrete scope calls TakeFaces once it has found its
 * object, and the getters then hand out the pointers stored there.
 */
#include "sql/properties/property_scope.h"

#include "database/i_database_ex.h"
#include "database/i_schema_storable.h"
#include "expressions/dump_helpers.h"
#include "kernel/encryption/encryptable_imp.h"
#include "kernel/errors/exceptions.h"
#include "sql/sql_environment.h"
#include "zshared/strings/i_localizable.h"

namespace orx::zsql {

String PropertyValue::AsText() const {
    switch (kind) {
        case Kind::kInteger:
            // Unsigned values share the signed field: 18446744073709551615 is held as -1 and
            // prints correctly only because of this cast back.
            return isUnsigned ? String() << static_cast<unsigned long long>(number) : String() << number;
        case Kind::kText:
        case Kind::kDateTime: return text;
        case Kind::kNone: break;
    }
    return String();
}

// The first match wins. Failure is -1, not 0, because 0 already means a custom property.
int FindPropertyCode(String const& name, std::span<PropertyName const> names) {
    for (PropertyName const& entry : names)
        if (name.caseCompare(String(entry.name)) == 0) return entry.code;
    return -1;
}

void PropertyScope::Apply(int, PropertyValue const&, SqlEnvironment&) {}

// All three pointers are overwritten on each call, so nothing lingers from an earlier object. They
// are plain pointers: the object must stay alive while they are used.
void PropertyScope::TakeFaces(I_Unknown const* object, bool localizable, bool encryptable) {
    mStorable = object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
    mLocalizable = object && localizable ? static_cast<I_Localizable*>(object->QueryInterface(IID_I_Localizable))
                                         : nullptr;
    mEncryptable = nullptr;
    if (!object || !encryptable) return;
    mEncryptable = static_cast<Encryptable_Imp*>(object->QueryInterface(Encryptable_Imp::kIID_Imp));
    // Second route: ask for the public interface and downcast. The result stays null when the
    // object behind it is not an Encryptable_Imp.
    if (!mEncryptable)
        if (auto* face = static_cast<I_EncryptableEx*>(object->QueryInterface(I_EncryptableEx::kIID)))
            mEncryptable = dynamic_cast<Encryptable_Imp*>(face);
}

void RefuseAssignment() { throw xZSQL_Semantic(0x55502, String("Assignment")); }

void DumpScope(I_OStream& stream, char const* word, String const& name) {
    print(stream, word);
    print(stream, name);
}

void DumpShowScope(I_OStream& stream, char const* title, String const& name) {
    print(stream, title);
    // The indent must be undone after the name, or all later dump output would sit one level too
    // deep.
    stream.IndentRight();
    print(stream, name);
    stream.IndentLeft();
}

void AddBuiltInRow(PropertyRows& rows, char const* name, PropertyValue const& value) {
    PropertyRow row;
    row.name = String(name);
    row.value = value.AsText();
    rows.push_back(std::move(row));
}

}  // namespace orx::zsql
