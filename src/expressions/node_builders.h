// The node builders: the free functions through which the SQL tree builders
// (and kernel code that builds expressions) make operator, string-form,
// predicate, field-reference, array and upsert-source nodes without knowing
// the node classes. A builder decides only which class to make for which
// request; it folds nothing and checks no operand types (the classes do
// that when they are prepared).
//
// Plugging in: the operator and string-form classes belong to the built-in
// functions, the predicate classes to the search conditions, the link node
// and the array subscript to the functions too. Each registers its maker
// here from its own source file (ORX_REGISTER_OPERATOR, put_PredicateMakers,
// put_LinkNodeMaker, put_ArrayElementMaker), so the builders never name
// them. A request whose class has not been plugged in is refused with
// xFeatureError 0xA000 naming the class.
//
// Every builder answers a new node held by one smart pointer; operands are
// shared, not copied. Threading: makers are registered while the library
// loads (static initialisation) or once at start-up, and only read after.
#pragma once

#include <cstdint>

#include "expressions/enode.h"
#include "expressions/functions/func_factory.h"
#include "values/array_forms.h"

namespace orx {

class ENode_Field_Desc;
class ENode_DataProvider_Field_ForUpsert;
class I_Link;

// The operator requests of make_enode, with the SQL form each stands for.
enum ENode_Type : std::uint32_t {
    kENode_ShiftLeft = 1,     // a << b
    kENode_ShiftRight = 2,    // a >> b
    kENode_Plus = 3,          // a + b
    kENode_Minus = 4,         // a - b
    kENode_Concat = 5,        // a || b
    kENode_Mult = 6,          // a * b
    kENode_Div = 7,           // a / b
    kENode_Mod = 8,           // a % b
    kENode_Neg = 9,           // - a
    kENode_Locate = 10,       // POSITION (a IN b)
    kENode_Length = 11,       // CHAR_LENGTH (a)
    kENode_OctetLength = 12,  // OCTET_LENGTH (a)
    kENode_BitLength = 13,    // BIT_LENGTH (a)
    kENode_SubStr = 14,       // SUBSTRING (a FROM b [FOR c])
    kENode_Upper = 15,        // UPPER (a)
    kENode_Lower = 16,        // LOWER (a)
    kENode_Trim = 17,         // TRIM (BOTH ...), TRIM without a side
    kENode_LTrim = 18,        // TRIM (LEADING ...)
    kENode_RTrim = 19,        // TRIM (TRAILING ...)
};

// The number of operands the request is accepted with (0 for no request);
// SUBSTRING's third operand may be empty.
std::uint32_t OperandCount(std::uint32_t request);
// The class the request makes ("ENode_Func_Plus" ...), empty for none.
char const* OperatorClassName(std::uint32_t request);

// ---- operators and string forms ----------------------------------------------------
// Null when the request is not accepted by the form called (a request sent
// with another operand count, 0, or above 19); nothing is made then.
smart_ptr<I_ENode> make_enode(std::uint32_t request, smart_ptr<I_ENode> a);
smart_ptr<I_ENode> make_enode(std::uint32_t request, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
// SUBSTRING only: with c the three-operand form, without it the two-operand one.
smart_ptr<I_ENode> make_enode(std::uint32_t request, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b,
                              smart_ptr<I_ENode> c);

// The maker of a request's class: the operands in the order received (an
// empty third operand of SUBSTRING asks for the two-operand form).
using OperatorMaker = ENode* (*)(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, smart_ptr<I_ENode> c);
// Registers (or, with null, removes) the maker of a request; false for a
// request that does not exist.
bool RegisterOperatorMaker(std::uint32_t request, OperatorMaker maker);
OperatorMaker GetOperatorMaker(std::uint32_t request);

class OperatorRegistrar {
public:
    OperatorRegistrar(std::uint32_t request, OperatorMaker maker) { RegisterOperatorMaker(request, maker); }
};

#define ORX_OPER_CAT_(a, b) a##b
#define ORX_OPER_CAT(a, b) ORX_OPER_CAT_(a, b)
// From the operator's own source file: ORX_REGISTER_OPERATOR(kENode_Plus, make_plus);
#define ORX_REGISTER_OPERATOR(request, maker) \
    static ::orx::OperatorRegistrar ORX_OPER_CAT(sOperatorRegistrar_, __LINE__)(request, maker)

// ---- predicates ----------------------------------------------------------------------
using ENodeList = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

struct PredicateMakers {
    // The typed comparison of the kind over the operands (the class chosen
    // by their result types).
    ENode* (*mCmp)(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, std::uint32_t kind, bool flag) = nullptr;
    // A value expression used as a condition.
    ENode* (*mExpr)(smart_ptr<I_ENode> e) = nullptr;
    ENode* (*mIsNull)(smart_ptr<I_ENode> e, bool negated) = nullptr;
    ENode* (*mBetween)(smart_ptr<I_ENode> e, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high, bool negated) = nullptr;
    ENode* (*mIn)(smart_ptr<I_ENode> e, smart_ptr<ENodeList> list, bool negated) = nullptr;
};

// Installs the predicate classes' makers (the search conditions do it once).
void put_PredicateMakers(PredicateMakers const& makers);
PredicateMakers const& get_PredicateMakers();

smart_ptr<I_ENode> make_enode_pred_expr(smart_ptr<I_ENode> e);
// Note the kind between the operands.
smart_ptr<I_ENode> make_enode_pred_cmp(smart_ptr<I_ENode> left, std::uint32_t kind, smart_ptr<I_ENode> right);
smart_ptr<I_ENode> make_enode_pred_isnull(smart_ptr<I_ENode> e, bool negated);
smart_ptr<I_ENode> make_enode_pred_between(smart_ptr<I_ENode> e, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high,
                                           bool negated);
// An empty operand is refused with xMethodError 0x90502 "In", an empty list
// with 0x90503 "In" (the operand tested first); nothing is made then.
smart_ptr<I_ENode> make_enode_pred_in(smart_ptr<I_ENode> e, smart_ptr<ENodeList> list, bool negated);

// ---- field references ----------------------------------------------------------------
smart_ptr<ENode_Field_Desc> make_field_by_index(std::uint32_t position);
smart_ptr<ENode_Field_Desc> make_field(String const& name);
smart_ptr<ENode_Field_Desc> make_field(String const& table, String const& name);
smart_ptr<ENode_Field_Desc> make_field(String const& name, smart_ptr<I_ENode> index);
// isNew true makes a NEW reference, false an OLD one.
smart_ptr<ENode_Field_Desc> make_field_trigger(String const& name, bool isNew);
// A chain of names joined by "->"; kind 0 ends with a field name, 1 with
// "*", 2 with "**". The chain is shared, not copied.
smart_ptr<ENode_Field_Desc> make_field_pointed(String const& name, smart_ptr<ArrayOfPtrs<String*>> chain, int kind);
smart_ptr<ENode_Field_Desc> make_field_pointed(String const& table, String const& name,
                                              smart_ptr<ArrayOfPtrs<String*>> chain, int kind);

// ---- arrays, links and the upsert source -----------------------------------------------
// The ARRAY [...] constructor over the items (shared).
smart_ptr<I_ENode> make_enode_array(smart_ptr<ENodeList> items);
// The subscript a[i] of an array expression.
smart_ptr<I_ENode> make_enode_array_element(smart_ptr<ENode> array, smart_ptr<ENode> index);
using ArrayElementMaker = ENode* (*)(smart_ptr<ENode> array, smart_ptr<ENode> index);
void put_ArrayElementMaker(ArrayElementMaker maker);

// The node that stands for a link named in an expression.
smart_ptr<I_ENode> make_enode_link(smart_ptr<I_Link> link);
using LinkNodeMaker = ENode* (*)(smart_ptr<I_Link> link);
void put_LinkNodeMaker(LinkNodeMaker maker);

// The update source VALUE name of an upsert.
smart_ptr<ENode_DataProvider_Field_ForUpsert> make_data_provider_field(String const& name);

}  // namespace orx
