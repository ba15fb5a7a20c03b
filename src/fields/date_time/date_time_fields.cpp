// Date, time and date-time fields: values by the database, defaults as
// integer text.
#include "fields/date_time/date_time_fields.h"

#include "database/i_schema.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/value_factory.h"

namespace orx {

// Creates the current value and, as its clone, the previous one, so both have the same type and
// settings. A field without a table passes a null database. The other methods clone mpValue, so
// this has to run before them.
template <std::uint32_t kCode>
void ZDateTimeKind<kCode>::MakeValue(std::uint32_t, std::uint16_t flags, I_PropertyContainer const*) {
    I_TableEx* table = get_TableEx();
    void* database = table ? table->get_DatabaseEx() : nullptr;
    mpValue = internal::CreateValue(kCode, (flags & kFieldNullable) ? internal::kValueNullable : 0, database);
    if (!mpValue) throw xFieldError(0x8050A, mName, TypeCode2String(kCode, "en_US"));
    mpPrevValue = mpValue->Clone(false);
}

// Without a default an empty text is stored, which ReadDefaultValueProperty takes as no default.
// The accessor chosen for each kind must match the one used there.
template <std::uint32_t kCode>
void ZDateTimeKind<kCode>::WriteDefaultValueProperty() {
    if (!mSchema) return;
    String text;
    if (mpDefaultValue) {
        if constexpr (kCode == kTypeDate)
            text << static_cast<long long>(mpDefaultValue->get_Long());
        else if constexpr (kCode == kTypeTime)
            text << static_cast<unsigned long long>(mpDefaultValue->get_ULong());
        else
            text << mpDefaultValue->get_LLong();
    }
    mSchema->SetProperty(mSchemaObjectID, kProp_DefaultValue, text, true);
}

template <std::uint32_t kCode>
void ZDateTimeKind<kCode>::ReadDefaultValueProperty() {
    if (!mSchema) return;
    String text = mSchema->GetProperty(mSchemaObjectID, kProp_DefaultValue);
    // Empty text leaves mpDefaultValue as it is; it does not clear a default already held.
    if (text.isEmpty()) return;
    if (!mpDefaultValue) mpDefaultValue = mpValue->Clone(false);
    if constexpr (kCode == kTypeDate)
        mpDefaultValue->put_Long(static_cast<int>(text.parseLLong()));
    else if constexpr (kCode == kTypeTime)
        mpDefaultValue->put_ULong(text.parseUInt());
    else
        mpDefaultValue->put_LLong(text.parseLLong());
}

// The member bodies are in this .cpp, so the three kinds are instantiated here for other
// translation units to link against.
template class ZDateTimeKind<kTypeDate>;
template class ZDateTimeKind<kTypeTime>;
template class ZDateTimeKind<kTypeDateTime>;

}  // namespace orx
