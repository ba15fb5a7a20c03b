// DatabaseType: a type of a database's type registry. The database makes
// the nine built-in types (Integer to Money, IDs 1 to 9) at every Create and
// Open; user types come with the schema objects that define them.
#pragma once

#include <cstdint>

#include "schema/i_type.h"
#include "zshared/string.h"

namespace orx {

class DatabaseType final : public I_Type {
    ORX_IMPLEMENT_REFCOUNT
public:
    DatabaseType(std::int32_t id, TYPE_CATEGORY category, String name)
        : mID(id), mCategory(category), mName(std::move(name)) {}

    void* QueryInterface(unsigned int iid) const override {
        return iid == IID_I_Type ? static_cast<I_Type*>(const_cast<DatabaseType*>(this)) : nullptr;
    }
    TYPE_CATEGORY get_Category() const override { return mCategory; }
    std::uint32_t get_MaxChars() const override { return 0; }
    String get_TypeName() const override { return mName; }
    String get_DefaultValue() const override { return String(); }
    std::int32_t get_ID() const { return mID; }

private:
    std::int32_t mID;
    TYPE_CATEGORY mCategory;
    String mName;
};

}  // namespace orx
