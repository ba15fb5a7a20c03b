// The keyword markers USER, CURRENT_USER, SESSION_USER, SYSTEM_USER, VALUE
// and DEFAULT. The statements that hold them recognise them and act on
// them; read as values they answer NULL. Only CURRENT_USER answers a value:
// the name of the connected user, from the host server's client object.
#pragma once

#include "expressions/constants/enode_const.h"

namespace orx {

#define ORX_MARKER_CONST(Name, NodeType)                                                    \
    class Name : public ENode_Const {                                                      \
    public:                                                                                \
        Name() : ENode_Const(NodeType) {}                                                  \
        Name(Name const& other) = default;                                                 \
        smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Name(*this)); }  \
        void DumpSelf(I_OStream& stream) override;                                         \
    };

ORX_MARKER_CONST(ENode_User, kNodeNone)
ORX_MARKER_CONST(ENode_Session_User, kNodeNone)
ORX_MARKER_CONST(ENode_System_User, kNodeNone)
ORX_MARKER_CONST(ENode_Value, kNodeNone)

#undef ORX_MARKER_CONST

class ENode_Default : public ENode_Const {
public:
    ENode_Default() : ENode_Const(kNodeNone) {}
    ENode_Default(ENode_Default const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Default(*this)); }
    // The code by which callers recognise DEFAULT.
    static constexpr std::uint32_t kFuncType = 6;
    std::uint32_t get_FuncType() const override { return kFuncType; }
    void DumpSelf(I_OStream& stream) override;
};

// Whether the node is DEFAULT. The code is asked first: a cast to the class
// is dear, and a data change asks it of every value of every row.
inline bool IsDefaultMarker(I_ENode const* node) {
    return node && node->get_FuncType() == ENode_Default::kFuncType && dynamic_cast<ENode_Default const*>(node);
}

// A STRING of the connected user's name; without a host server (no client
// object on the thread) xConnectionError 0x82521 "CURRENT USER".
class ENode_Current_User : public ENode_Const {
public:
    ENode_Current_User();
    ENode_Current_User(ENode_Current_User const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Current_User(*this)); }

    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override { return mLengthType = 2; }
    std::uint32_t define_length(RecID) override;
    void DumpSelf(I_OStream& stream) override;
};

}  // namespace orx
