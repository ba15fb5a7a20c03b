// A test double of an enumeration type: a list of identifiers (numbered
// from 1) with the type facts values and fields ask of it, kept in public
// members a test may set; it answers I_Type unless `typeView` is off, and
// keeps the consumers that register with it.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "schema/i_type.h"
#include "zshared/system/i_unknown.h"

namespace orx::test {

class FakeEnumType : public I_Type_Enumerated, public I_Type {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit FakeEnumType(std::vector<char const*> const& idents) {
        for (char const* i : idents) mIdents.push_back(String::fromUtf8(i));
    }

    void* QueryInterface(unsigned int iid) const override {
        if (iid == IID_I_Type_Enumerated)
            return const_cast<I_Type_Enumerated*>(static_cast<I_Type_Enumerated const*>(this));
        if (iid == IID_I_Type && typeView) return const_cast<I_Type*>(static_cast<I_Type const*>(this));
        return nullptr;
    }

    String get_IdentAsString(std::uint16_t n) const override {
        return n == 0 || n > mIdents.size() ? String() : mIdents[n - 1];
    }
    std::uint16_t get_IdentAsLong(String const& ident) const override {
        for (std::size_t i = 0; i < mIdents.size(); ++i)
            if (mIdents[i] == ident) return static_cast<std::uint16_t>(i + 1);
        return 0;
    }
    std::uint32_t get_MaxIdentCount() const override { return maxIdents; }

    TYPE_CATEGORY get_Category() const override { return tcEnumeratedType; }
    std::uint32_t get_MaxChars() const override { return maxChars; }
    String get_TypeName() const override { return String::fromUtf8(typeName); }
    String get_DefaultValue() const override { return String::fromUtf8(defaultIdent ? defaultIdent : ""); }
    std::int32_t get_ID() const override { return id; }
    void RegisterConsumer(I_Unknown* c) override { consumers.insert(c); }
    void UnRegisterConsumer(I_Unknown* c) override { consumers.erase(c); }

    char const* typeName = "Enum";
    char const* defaultIdent = nullptr;
    std::uint32_t maxChars = 10;
    std::uint32_t maxIdents = 65535;
    std::int32_t id = 0;
    bool typeView = true;
    std::set<I_Unknown*> consumers;

private:
    std::vector<String> mIdents;
};

}  // namespace orx::test
