// The link scope of the property statements: OF LINK name. Every built-in
// property of a link is read-only; custom properties can be set.
#pragma once

#include "links/i_link.h"
#include "sql/properties/property_scope.h"
#include "zshared/containers/smart_ptr.h"


namespace orx {
class I_Link2;
}

namespace orx::zsql {

class LinkPropertyScope final : public PropertyScope {
public:
    explicit LinkPropertyScope(String name) : mName(std::move(name)) {}
    ~LinkPropertyScope() override;

    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    // No link of the name: xLinkError 0x81502.
    void Resolve(SqlEnvironment& env) override;
    // GET reads the encryption flags as no value (a link has none); SET
    // takes their names as custom ones.
    std::uint8_t get_Groups() const override { return kEncryptionInGet; }

    int SetCode(String const& name) const override;
    // "Keys" and "Ptrs" of a link that is neither on values nor an ObjectPtr
    // field, "LeftType" and "RightType" of one without two sides:
    // xLinkError 0x81521.
    int GetCode(String const& name) const override;
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows& rows, SqlEnvironment& env) override;

private:
    bool HasKeys() const;

    String mName;
    smart_ptr<I_Link> mLink;
    I_Link2* mSides = nullptr;
};

}  // namespace orx::zsql
