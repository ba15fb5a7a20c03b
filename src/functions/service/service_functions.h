// The service functions without arguments: UUID, VERSION, DATABASEVERSION,
// SCHEMAVERSION and CURRENT_USER_NAME. Each gives a text; both getters
// give the same text, cut to their room.
#pragma once

#include "expressions/cloneable.h"
#include "functions/strings/enode_func_string.h"
#include "values/uuid.h"

namespace orx {

class I_DatabaseEx;

// A service function whose value is a text kept in the node.
class ENode_Func_ServiceText : public ENode_Func_StringBuilt {
public:
    std::uint32_t get_Family() const override { return kFamilyService; }

protected:
    ENode_Func_ServiceText() = default;
    ENode_Func_ServiceText(ENode_Func_ServiceText const& other) = default;
    bool Build(RecID id, std::int64_t room, String& out) override;
    // The text for this evaluation into out; false for NULL.
    virtual bool Value(String& out) = 0;
};

// UUID(): a new time-based identifier (36 characters, 8-4-4-4-12 lower-case
// hexadecimal digits) at every evaluation, so it is never constant.
class ENode_Func_UUID : public Cloneable<ENode_Func_UUID, ENode_Func_ServiceText> {
public:
    ENode_Func_UUID();
    bool is_const() const override { return false; }
    std::uint32_t define_length(RecID) override { return UUID::get_Length(); }
    std::uint32_t setup_length_type() override { return mLengthType = 1; }

protected:
    bool Value(String& out) override;

private:
    UUID mUUID;
};

// VERSION(): the engine's version.
class ENode_Func_KernelVersion : public Cloneable<ENode_Func_KernelVersion, ENode_Func_ServiceText> {
public:
    ENode_Func_KernelVersion();
    std::uint32_t define_length(RecID) override { return 10; }

protected:
    bool Value(String& out) override;

private:
    String mText;
};

// DATABASEVERSION() and SCHEMAVERSION(): the file-format and the schema
// version of the database the call is prepared against, in decimal, read
// at preparation (which reads only that number). Without a database (or
// one without a file header) the value is NULL.
class ENode_Func_DbVersionText : public ENode_Func_ServiceText {
public:
    std::uint32_t define_length(RecID) override { return 10; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

protected:
    ENode_Func_DbVersionText() = default;
    ENode_Func_DbVersionText(ENode_Func_DbVersionText const& other) = default;
    bool Value(String& out) override;
    // The version of the database; false when it has none.
    virtual bool Read(I_DatabaseEx& database, std::uint16_t& version) const = 0;

private:
    String mText;
    bool mKnown = false;
};

class ENode_Func_DatabaseVersion : public Cloneable<ENode_Func_DatabaseVersion, ENode_Func_DbVersionText> {
public:
    ENode_Func_DatabaseVersion();

protected:
    bool Read(I_DatabaseEx& database, std::uint16_t& version) const override;
};

class ENode_Func_SchemaVersion : public Cloneable<ENode_Func_SchemaVersion, ENode_Func_DbVersionText> {
public:
    ENode_Func_SchemaVersion();

protected:
    bool Read(I_DatabaseEx& database, std::uint16_t& version) const override;
};

// CURRENT_USER_NAME(): the login name of the calling thread's client from
// the host server; NULL without a server.
class ENode_Func_Current_User : public Cloneable<ENode_Func_Current_User, ENode_Func_ServiceText> {
public:
    ENode_Func_Current_User();
    std::uint32_t define_length(RecID) override;

protected:
    bool Value(String& out) override;
};

}  // namespace orx
