// Pull-up and constant folding of function nodes.
#include "expressions/functions/enode_func_rewrites.h"

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"

namespace orx {
// Simplifies function nodes by flattening nested calls of one kind and by folding constant
// arguments into a single value. Optimise_PullUp lifts an inner node's arguments into its parent,
// which can bring constants together for Optimise_SuppressConstants. Folding strips the variable
// arguments from the node, evaluates it on the constants left, with record 0 because no record
// affects them, and builds a new argument list. Result types without a constant form here keep a
// copy of the node instead.
smart_ptr<I_ENode> FoldToConstant(I_ENode& node) {
    switch (node.get_ResultType()) {
        case I_ENode::kInt: {
            long long v = node.llong_val(0);
            if (node.is_null()) return smart_ptr<I_ENode>(new ENode_Null);
            return smart_ptr<I_ENode>(new ENode_Int(v));
        }
        case I_ENode::kDouble:
        case I_ENode::kMoney: {
            double v = node.double_val(0);
            if (node.is_null()) return smart_ptr<I_ENode>(new ENode_Null);
            return smart_ptr<I_ENode>(new ENode_Double(v));
        }
        case I_ENode::kString: {
            std::unique_ptr<String> text = node.str_val(0, -1);
            if (node.is_null()) return smart_ptr<I_ENode>(new ENode_Null);
            return smart_ptr<I_ENode>(new ENode_Str(text ? *text : String()));
        }
        default: return nullptr;
    }
}

namespace {

smart_ptr<ArgumentList> NewList() { return smart_ptr<ArgumentList>(new ArgumentList(10, kOwnItems)); }

// Inserting after position 0 puts the node in front, so successive calls build the list in
// reverse.
void InsertFirst(ArgumentList& list, smart_ptr<I_ENode> node) { list.InsertAfterAt(std::move(node), 0); }

smart_ptr<ArgumentList> ArgumentsOf(ENode_Func& node) {
    smart_ptr<ArgumentList> list = NewList();
    for (std::uint32_t i = 1; i <= node.get_ChildCount(); ++i) list->AddItem(node.get_Child(i));
    return list;
}

// The value of a node holding only constants, as one constant; the
// constant part of other result types stays a node of the function's class.
smart_ptr<I_ENode> FoldValue(ENode_Func& node) {
    if (smart_ptr<I_ENode> folded = FoldToConstant(node)) return folded;
    return node.CloneORX();
}

}  // namespace

void ENode_Func::Optimise_PullUp() {
    std::uint32_t family = get_RewriteFamily();
    std::uint32_t kind = get_RewriteKind();
    if (family == 0 || kind == 0) return;
    // Minus, divide and modulo are not associative.
    if (family == 2 && (kind == 4 || kind == 7 || kind == 8)) return;
    smart_ptr<ArgumentList> list = NewList();
    std::uint32_t i = 1;
    while (i <= get_ChildCount()) {
        smart_ptr<I_ENode> arg = get_Child(i);
        auto* inner = dynamic_cast<ENode_Func*>(arg.get());
        if (inner && inner->get_RewriteFamily() == family && inner->get_RewriteKind() == kind) {
            // For a + (b + c) the list goes from [a] to [c, b, a]. Only one level is opened per
            // call.
            for (std::uint32_t k = 1; k <= inner->get_ChildCount(); ++k) InsertFirst(*list, inner->get_Child(k));
            // The next argument moves into this position, so i must not advance.
            RemoveChild(i);
            continue;
        }
        InsertFirst(*list, arg);
        ++i;
    }
    // Lifting an inner node of two arguments removes one child but lists two, so the counts
    // differ; with nothing lifted they match and the node keeps its order.
    if (get_ChildCount() != list->get_Count()) AssignArgs(list);
}

namespace {

// On success func is left holding only its constants, so the caller must use the returned list;
// null means func has its arguments as before.
smart_ptr<ArgumentList> SuppressConstChildsOf(ENode_Func* func) {
    std::uint32_t resultType = func->get_ResultType();
    if (resultType == 0) return nullptr;
    std::uint32_t count = func->get_ChildCount();
    ArrayOfSimples<std::uint32_t> variable(10, kNotOwnItems);
    // Front insertion orders positions from highest to lowest, so the removals below do not shift
    // those still to come: (x, 2, y, 3) gives [3, 1].
    for (std::uint32_t i = 1; i <= count; ++i)
        if (!func->get_Child(i)->is_const()) variable.InsertAfterAt(i, 0);
    if (variable.get_Count() == count) return nullptr;
    // Variable arguments move ahead of the constants, which is allowed only if order does not
    // matter.
    if (variable.get_Count() > 0 && !func->get_ArgumentsCommute()) return nullptr;

    smart_ptr<ArgumentList> original = ArgumentsOf(*func);
    smart_ptr<ArgumentList> list = NewList();
    for (std::uint32_t k = 1; k <= variable.get_Count(); ++k) {
        std::uint32_t position = variable.get_ItemAt(k);
        list->AddItem(func->get_Child(position));
        func->RemoveChild(position);
    }
    // An addition over (x, 2, y, 3) now holds (2, 3) and folds to 5, giving the list [y, x, 5].
    smart_ptr<I_ENode> folded = FoldValue(*func);
    if (!folded) {
        // The class cannot copy itself: leave the node as it was.
        func->AssignArgs(original);
        return nullptr;
    }
    list->AddItem(folded);
    return list;
}

}  // namespace

void ENode_Func::Optimise_SuppressConstants() {
    if (smart_ptr<ArgumentList> list = SuppressConstChildsOf(this)) AssignArgs(list);
}

smart_ptr<ArgumentList> SuppressConstChilds(smart_ptr<I_ENode> node) {
    auto* func = dynamic_cast<ENode_Func*>(node.get());
    return func ? SuppressConstChildsOf(func) : nullptr;
}

}  // namespace orx
