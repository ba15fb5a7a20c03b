// Hands the database the makers of this folder's schema objects as the
// library loads, so that the database (a lower layer) can make types,
// sequences, stored procedures and custom properties it reads or is asked
// to create.
#include "database/schema_object_hooks.h"
#include "schema/custom_properties.h"
#include "schema/sequence.h"
#include "schema/routines/stored_procedure.h"
#include "schema/stored_property.h"
#include "schema/types/type_imp.h"

namespace orx {

namespace {

smart_ptr<I_Sequence> MakeSequence(I_DatabaseEx* database, bool autoDropped, String const& name, std::int32_t id,
                                   bool temporary, long long minimum, long long maximum, long long increment,
                                   bool cycled, long long start) {
    return smart_ptr<I_Sequence>(
        new Sequence(database, autoDropped, name, id, temporary, minimum, maximum, increment, cycled, start));
}

smart_ptr<I_Sequence> MakeStoredSequence(I_DatabaseEx* database, String const& name) {
    return smart_ptr<I_Sequence>(new Sequence(database, name));
}

smart_ptr<I_StoredProcedure> MakeStoredProcedure(I_DatabaseEx* database, std::int32_t id, String const& name,
                                                 String const& text, smart_ptr<I_Node> body) {
    return smart_ptr<I_StoredProcedure>(new StoredProcedure(database, id, name, text, std::move(body)));
}

smart_ptr<I_Property> MakeStoredProperty(String const& name) {
    return smart_ptr<I_Property>(new StoredProperty(name));
}

void PutCustomProperty(I_SchemaStorable& owner, String const& name, String const& text) {
    SetCustomProperty(owner, name, &text);
}

struct InstallMakers {
    InstallMakers() {
        pCreateTypeInstance = &CreateTypeInstance;
        pCreateSequence = &MakeSequence;
        pCreateStoredSequence = &MakeStoredSequence;
        pCreateStoredProcedure = &MakeStoredProcedure;
        pCreateStoredProperty = &MakeStoredProperty;
        pSetCustomProperty = &PutCustomProperty;
    }
} const gInstallMakers;

}  // namespace

}  // namespace orx
