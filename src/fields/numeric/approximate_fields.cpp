// FldApproximate_Imp: precision and scale in the value and in the schema.
#include "fields/numeric/approximate_fields.h"

#include "database/i_schema.h"
#include "kernel/errors/exceptions.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_factory.h"

namespace orx {

// The value is made first because the steps after it start from mpValue. Each property overrides
// the class default of its own setting only, so props with just a Scale keep the default
// precision.
void FldApproximate_Imp::MakeApproximateValue(std::uint32_t type, std::uint16_t flags,
                                              I_PropertyContainer const* props) {
    bool isFloat = type == kTypeFloat;
    std::uint16_t precision = isFloat ? gFloatDefaultPrecision : gDoubleDefaultPrecision;
    std::uint16_t scale = isFloat ? gFloatDefaultScale : gDoubleDefaultScale;
    if (props) {
        // Only the low 16 bits are kept: a property of 65537 gives a precision of 1.
        if (auto p = props->get_Property(String("Precision")))
            precision = static_cast<std::uint16_t>(p->get_LongValue() & 0xFFFF);
        if (auto p = props->get_Property(String("Scale"))) scale = static_cast<std::uint16_t>(p->get_LongValue() & 0xFFFF);
    }
    mpValue = internal::CreateValue(type, (flags & kFieldNullable) ? internal::kValueNullable : 0, &precision, &scale);
    if (!mpValue) throw xFieldError(0x8050A, mName, String(isFloat ? "Float" : "Double"));
    mpPrevValue = mpValue->Clone(false);
    BindValueToColumn();
    RefreshApproximate_();
}

// mpApproximate is a second view of the object in mpValue, not a value of its own. This has to run
// after each replacement of mpValue, or the getters and PutSetting_ would work on the old object.
void FldApproximate_Imp::RefreshApproximate_() {
    mpApproximate = mpValue ? static_cast<I_ValueApproximate*>(mpValue->QueryInterface(IID_I_ValueApproximate)) : nullptr;
}

// The base call comes first, so that the pointer is taken from the value this field ends up with.
void FldApproximate_Imp::InitClonedValues(I_FieldEx* source, I_TableEx* table) {
    Field_Imp::InitClonedValues(source, table);
    RefreshApproximate_();
}

std::uint16_t FldApproximate_Imp::get_Precision() const { return mpApproximate ? mpApproximate->get_Precision() : 0; }

std::uint16_t FldApproximate_Imp::get_Scale() const { return mpApproximate ? mpApproximate->get_Scale() : 0; }

std::uint16_t FldApproximate_Imp::put_Precision(std::uint16_t precision) {
    mGone.Check();
    return PutSetting_(precision, true);
}

std::uint16_t FldApproximate_Imp::put_Scale(std::uint16_t scale) {
    mGone.Check();
    return PutSetting_(scale, false);
}

// Serves both setters, with `precision` choosing the setting, and returns the value passed in on
// every path that does not throw. The read-only test stands before the comparison, so for a field
// that would write its schema even putting the present value throws when that schema is read-only.
std::uint16_t FldApproximate_Imp::PutSetting_(std::uint16_t value, bool precision) {
    bool write = IsSchemaWritable_();
    if (write && !get_IsTemporary() && mSchema->get_IsReadOnly()) throw xDBError(0x51503);
    if (!mpApproximate) return value;
    std::uint16_t current = precision ? mpApproximate->get_Precision() : mpApproximate->get_Scale();
    if (current == value) return value;
    if (precision)
        mpApproximate->put_Precision(value);
    else
        mpApproximate->put_Scale(value);
    mpPrevValue = mpValue->Clone(false);
    // Without a writable schema the change stays in memory; a temporary field only notes it.
    if (!write) return value;
    if (get_IsTemporary()) {
        NoteTemporaryChange_();
        return value;
    }
    WriteSetting_(precision ? kProp_Precision : kProp_Scale, value,
                  precision ? get_DefaultPrecision() : get_DefaultScale());
    return value;
}

// A default is not stored; one stored earlier is dropped, so that a reopen
// does not bring the old setting back.
void FldApproximate_Imp::WriteSetting_(SysItemKind kind, std::uint16_t value, std::uint16_t byDefault) {
    if (value == byDefault) {
        bool found = false;
        mSchema->GetPropertyAsLong(mSchemaObjectID, kind, &found);
        if (found) mSchema->DropProperty(mSchemaObjectID, kind);
        return;
    }
    mSchema->SetProperty(mSchemaObjectID, kind, static_cast<long long>(value), true);
}

smart_ptr<I_PropertyContainer> FldApproximate_Imp::get_Properties() const {
    smart_ptr<I_PropertyContainer> c = Field_Imp::get_Properties();
    c->Add(smart_ptr<I_Property>(new Prop_Simple(String("Precision"), static_cast<long long>(get_Precision()))));
    c->Add(smart_ptr<I_Property>(new Prop_Simple(String("Scale"), static_cast<long long>(get_Scale()))));
    return c;
}

// Both settings go through WriteSetting_ even when they equal the defaults, since that call also
// drops an outdated stored one.
void FldApproximate_Imp::WriteProperties_Flags() {
    if (!mSchema) return;
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
        return;
    }
    Field_Imp::WriteProperties_Flags();
    WriteSetting_(kProp_Precision, get_Precision(), get_DefaultPrecision());
    WriteSetting_(kProp_Scale, get_Scale(), get_DefaultScale());
}

// Only stored settings are added. For one left out of the container, MakeApproximateValue falls
// back on the default, whereas get_Properties reports both in all cases.
void FldApproximate_Imp::CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) {
    Field_Imp::CollectProperties(flags, container);
    bool found = false;
    long long p = mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_Precision, &found);
    if (found) container.Add(smart_ptr<I_Property>(new Prop_Simple(String("Precision"), p)));
    long long s = mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_Scale, &found);
    if (found) container.Add(smart_ptr<I_Property>(new Prop_Simple(String("Scale"), s)));
}

// A missing setting is read as the class default, matching WriteSetting_, which stores none for
// it. The whole stored number is compared, so 65537 does not pass for a precision of 1.
void FldApproximate_Imp::Check_AllFlags_Presented_In_Schema() {
    Field_Imp::Check_AllFlags_Presented_In_Schema();
    auto check = [&](SysItemKind kind, std::uint16_t mine, std::uint16_t byDefault, char const* setting) {
        bool found = false;
        long long stored = mSchema->GetPropertyAsLong(mSchemaObjectID, kind, &found);
        if (!found) stored = byDefault;
        if (stored != mine) throw xFieldError(0x8050F, mName, String(setting));
    };
    check(kProp_Precision, get_Precision(), get_DefaultPrecision(), "Precision");
    check(kProp_Scale, get_Scale(), get_DefaultScale(), "Scale");
}

}  // namespace orx
