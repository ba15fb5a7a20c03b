// The node builders and the seams through which the node classes plug in.
#include "expressions/node_builders.h"

#include <array>
#include <atomic>

#include "expressions/enode_array.h"
#include "expressions/field_nodes/enode_data_provider.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

struct OperatorEntry {
    char const* mClass;
    std::uint8_t mOperands;
};

// Indexed by request (0 unused).
constexpr std::array<OperatorEntry, 20> kOperators = {{
    {"", 0},
    {"ENode_Func_ShiftLeft", 2},
    {"ENode_Func_ShiftRight", 2},
    {"ENode_Func_Plus", 2},
    {"ENode_Func_Minus", 2},
    {"ENode_Func_Concat", 2},
    {"ENode_Func_Mult", 2},
    {"ENode_Func_Div", 2},
    {"ENode_Func_Mod", 2},
    {"ENode_Func_Neg", 1},
    {"ENode_Func_Locate", 2},
    {"ENode_Func_Length", 1},
    {"ENode_Func_OctetLength", 1},
    {"ENode_Func_BitLength", 1},
    {"ENode_Func_SubStr", 3},
    {"ENode_Func_Upper", 1},
    {"ENode_Func_Lower", 1},
    {"ENode_Func_Trim", 2},
    {"ENode_Func_LTrim", 2},
    {"ENode_Func_RTrim", 2},
}};

std::array<std::atomic<OperatorMaker>, 20>& Makers() {
    static std::array<std::atomic<OperatorMaker>, 20> makers{};
    return makers;
}

PredicateMakers& Predicates() {
    static PredicateMakers makers;
    return makers;
}

std::atomic<LinkNodeMaker> sLinkMaker{nullptr};
std::atomic<ArrayElementMaker> sArrayElementMaker{nullptr};

smart_ptr<I_ENode> Adopt(ENode* node) { return smart_ptr<I_ENode>(static_cast<I_ENode*>(node)); }

[[noreturn]] void Missing(char const* className) { throw xFeatureError(kErrFeatureNotSupported, className); }

smart_ptr<I_ENode> Make(std::uint32_t request, std::uint32_t operands, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b,
                        smart_ptr<I_ENode> c) {
    if (OperandCount(request) != operands) return nullptr;
    OperatorMaker maker = Makers()[request].load();
    if (!maker) Missing(kOperators[request].mClass);
    return Adopt(maker(std::move(a), std::move(b), std::move(c)));
}

}  // namespace

std::uint32_t OperandCount(std::uint32_t request) { return request < kOperators.size() ? kOperators[request].mOperands : 0; }

char const* OperatorClassName(std::uint32_t request) {
    return request < kOperators.size() ? kOperators[request].mClass : "";
}

bool RegisterOperatorMaker(std::uint32_t request, OperatorMaker maker) {
    if (OperandCount(request) == 0) return false;
    Makers()[request].store(maker);
    return true;
}

OperatorMaker GetOperatorMaker(std::uint32_t request) {
    return OperandCount(request) ? Makers()[request].load() : nullptr;
}

smart_ptr<I_ENode> make_enode(std::uint32_t request, smart_ptr<I_ENode> a) {
    return Make(request, 1, std::move(a), nullptr, nullptr);
}

smart_ptr<I_ENode> make_enode(std::uint32_t request, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    return Make(request, 2, std::move(a), std::move(b), nullptr);
}

smart_ptr<I_ENode> make_enode(std::uint32_t request, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b,
                              smart_ptr<I_ENode> c) {
    return Make(request, 3, std::move(a), std::move(b), std::move(c));
}

// ---- predicates -------------------------------------------------------------------------

void put_PredicateMakers(PredicateMakers const& makers) { Predicates() = makers; }

PredicateMakers const& get_PredicateMakers() { return Predicates(); }

smart_ptr<I_ENode> make_enode_pred_expr(smart_ptr<I_ENode> e) {
    if (!Predicates().mExpr) Missing("ENode_Pred_Expr");
    return Adopt(Predicates().mExpr(std::move(e)));
}

smart_ptr<I_ENode> make_enode_pred_cmp(smart_ptr<I_ENode> left, std::uint32_t kind, smart_ptr<I_ENode> right) {
    if (!Predicates().mCmp) Missing("ENode_Pred_CmpOp");
    return Adopt(Predicates().mCmp(std::move(left), std::move(right), kind, false));
}

smart_ptr<I_ENode> make_enode_pred_isnull(smart_ptr<I_ENode> e, bool negated) {
    if (!Predicates().mIsNull) Missing("ENode_Pred_IsNull");
    return Adopt(Predicates().mIsNull(std::move(e), negated));
}

smart_ptr<I_ENode> make_enode_pred_between(smart_ptr<I_ENode> e, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high,
                                           bool negated) {
    if (!Predicates().mBetween) Missing("ENode_Pred_Between");
    return Adopt(Predicates().mBetween(std::move(e), std::move(low), std::move(high), negated));
}

smart_ptr<I_ENode> make_enode_pred_in(smart_ptr<I_ENode> e, smart_ptr<ENodeList> list, bool negated) {
    if (!e) throw xMethodError(0x90502, "In");
    if (!list) throw xMethodError(0x90503, "In");
    if (!Predicates().mIn) Missing("ENode_Pred_In");
    return Adopt(Predicates().mIn(std::move(e), std::move(list), negated));
}

// ---- field references ---------------------------------------------------------------------

smart_ptr<ENode_Field_Desc> make_field_by_index(std::uint32_t position) { return new ENode_Field_Desc(position); }

smart_ptr<ENode_Field_Desc> make_field(String const& name) { return new ENode_Field_Desc(name); }

smart_ptr<ENode_Field_Desc> make_field(String const& table, String const& name) {
    return new ENode_Field_Desc(table, name);
}

smart_ptr<ENode_Field_Desc> make_field(String const& name, smart_ptr<I_ENode> index) {
    return new ENode_Field_Desc(name, std::move(index));
}

smart_ptr<ENode_Field_Desc> make_field_trigger(String const& name, bool isNew) {
    return new ENode_Field_Desc(name, isNew ? kTriggerRefNew : kTriggerRefOld);
}

smart_ptr<ENode_Field_Desc> make_field_pointed(String const& name, smart_ptr<ArrayOfPtrs<String*>> chain, int kind) {
    return new ENode_Field_Desc(name, std::move(chain), kind);
}

smart_ptr<ENode_Field_Desc> make_field_pointed(String const& table, String const& name,
                                              smart_ptr<ArrayOfPtrs<String*>> chain, int kind) {
    return new ENode_Field_Desc(table, name, std::move(chain), kind);
}

// ---- arrays, links, upsert ----------------------------------------------------------------

smart_ptr<I_ENode> make_enode_array(smart_ptr<ENodeList> items) { return Adopt(new ENode_Array(std::move(items))); }

void put_ArrayElementMaker(ArrayElementMaker maker) { sArrayElementMaker.store(maker); }

smart_ptr<I_ENode> make_enode_array_element(smart_ptr<ENode> array, smart_ptr<ENode> index) {
    ArrayElementMaker maker = sArrayElementMaker.load();
    if (!maker) Missing("ENode_Array_Element");
    return Adopt(maker(std::move(array), std::move(index)));
}

void put_LinkNodeMaker(LinkNodeMaker maker) { sLinkMaker.store(maker); }

smart_ptr<I_ENode> make_enode_link(smart_ptr<I_Link> link) {
    LinkNodeMaker maker = sLinkMaker.load();
    if (!maker) Missing("ENode_Link");
    return Adopt(maker(std::move(link)));
}

smart_ptr<ENode_DataProvider_Field_ForUpsert> make_data_provider_field(String const& name) {
    return new ENode_DataProvider_Field_ForUpsert(name);
}

}  // namespace orx
