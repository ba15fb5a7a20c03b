// Type_Imp_Storable: the base of the user types a database keeps in its
// schema. It is a goods (the fields and objects that use the type can be
// found, and changes that would break them refused) and a schema object (one
// "Type" item below the database's), and it makes the setters of a type
// live: each checks the database's state, validates, writes the changed
// property at once and takes a new time stamp. Every check comes before the
// first write. While the database reads its schema, setters only change the
// object.
#pragma once

#include "kernel/objects/goods_imp.h"
#include "kernel/objects/schema_storable_impl.h"
#include "schema/types/type_imp.h"

namespace orx {

class Type_Imp_Storable : public Type_Imp, public Goods_Imp, public I_SchemaStorable_Impl {
public:
    Type_Imp_Storable(std::int32_t id, I_DatabaseEx* database);

    EObjectKind get_ObjectKind() const override { return kObjectKind_Type; }
    String DescribeSelf() const override;
    // A consumer that changed is disconnected in both directions.
    void ConsumerChanged(I_Consumer* consumer) override;
    // A field of the type links itself from its own side (AddGoods), as
    // every consumer does.
    void RegisterConsumer(I_Unknown* consumer) override;
    void UnRegisterConsumer(I_Unknown* consumer) override;

    // 0x51503 on a live read-only schema, then 0x96503 for a malformed name,
    // then (live) 0x96502 for a name another type has.
    void put_TypeName(String const& name) override;
    // 0x51503, then 0x96509 while another object uses the type.
    void put_IsInstantiable(bool value) override;
    void put_IsFinal(bool value) override;
    void put_DefaultValue(String const& value) override;
    void RegisterBaseType(smart_ptr<I_Type> base) override;

    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind, std::uint32_t) override { return nullptr; }
    void WriteProperties() override;
    // Name and category are read by the database before it makes the type.
    void ReadProperties() override;
    // Links the stored base type when it is read already; xTypeError
    // 0x96505 when the type names itself.
    void FinishReadFromSchema() override;
    // Links the stored base type, once every type is read: xTypeError
    // 0x96505 when it is missing.
    void LinkStoredBaseType() override;

protected:
    // This object's I_Type face, for the calls that hand it out.
    I_Type* AsType() { return static_cast<I_Type*>(static_cast<Type_Imp*>(this)); }
    void WriteFlag(SysItemKind kind, bool value) const;
};

}  // namespace orx
