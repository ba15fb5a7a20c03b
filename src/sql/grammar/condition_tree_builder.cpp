/*
 * Turns the parser's syntax tree of a search condition into a tree of expression nodes. Condition
 * walks the predicate levels and, at a comparison or a bare expression, hands over to Value, which
 * recurses through arithmetic down to Column and Literal. Children are built before the node that
 * holds them, and both walks share one depth counter. A tree shape the walk does not recognise
 * ends in xFeatureError 0x0A000 instead of a partial result.
 */
#include "sql/grammar/condition_tree_builder.h"

#include <limits>
#include <string>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_date_time.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/constants/literal_parsers.h"
#include "expressions/enode_field_desc.h"
#include "expressions/expression_depth.h"
#include "expressions/func_factory.h"
#include "expressions/node_builders.h"
#include "kernel/exceptions.h"
#include "planner/enode_pred.h"
#include "planner/enode_pred_and.h"
#include "planner/enode_pred_not.h"
#include "planner/enode_pred_or.h"
#include "sql/grammar/token_types.h"

namespace orx::zsql {
namespace {

using Node = smart_ptr<I_ENode>;

// The message carries the text of the refused token, so the token must not be null; callers that
// may hold a null one throw by themselves. As it never returns, branches that end in it need no
// return value.
[[noreturn]] void Unknown(antlr::RefAST const& t) {
    throw xFeatureError(0x0A000, String::fromUtf8("search condition: " + t->getText()));
}

// Zero doubles as "not a binary operator": Value tests for it and then goes on to read the token
// as a literal.
std::uint32_t OperatorRequest(int type) {
    switch (type) {
        case tok::PLUS: return kENode_Plus;
        case tok::MINUS: return kENode_Minus;
        case tok::ASTERISK: return kENode_Mult;
        case tok::SOLIDUS: return kENode_Div;
        case tok::PERCENT: return kENode_Mod;
        case tok::CONCAT_OP: return kENode_Concat;
        case tok::SHIFT_LEFT: return kENode_ShiftLeft;
        case tok::SHIFT_RIGHT: return kENode_ShiftRight;
        default: return 0;
    }
}

// Both spellings of "not equal" have their own token and give one kind. Zero means the token is no
// comparison, which Condition refuses.
std::uint32_t ComparisonKind(int type) {
    switch (type) {
        case tok::EQUALS_OP: return kPredEqual;
        case tok::NOT_EQUALS_OP:
        case tok::NOT_EQUALS_OP_2: return kPredNotEqual;
        case tok::LESS_THAN_OP: return kPredLess;
        case tok::LESS_OR_EQUALS_OP: return kPredLessEqual;
        case tok::GREATER_THAN_OP: return kPredGreater;
        case tok::GREATER_OR_EQUALS_OP: return kPredGreaterEqual;
        default: return 0;
    }
}

class Builder {
public:
    explicit Builder(I_DatabaseEx* db) : mDb(db) {}

    // The four levels OR, AND, NOT and the truth test stand over every
    // condition; a level over one operand adds nothing.
    Node Condition(antlr::RefAST const& t) {
        // Counts this level until the call returns, whichever branch it leaves by.
        Depth depth(*this, t);
        int type = t->getType();
        if (type == tok::PRED_BOOL_OR || type == tok::PRED_BOOL_AND) {
            antlr::RefAST first = t->getFirstChild();
            if (!first) Unknown(t);
            // With one operand the level is skipped. For a = 1 AND b = 2, an OR level over a
            // single AND returns what the AND gives, and the AND, having two children, becomes a
            // node with two operands.
            if (!first->getNextSibling()) return Condition(first);
            smart_ptr<ArgumentList> operands(new ArgumentList(t->getNumberOfChildren(), kOwnItems));
            for (antlr::RefAST c = first; c; c = c->getNextSibling()) operands->AddItem(Condition(c));
            if (type == tok::PRED_BOOL_OR) return Node(new ENode_Pred_Or(operands));
            return Node(new ENode_Pred_And(operands));
        }
        if (type == tok::PRED_BOOL_NOT) {
            antlr::RefAST c = t->getFirstChild();
            if (!c) Unknown(t);
            // The word NOT is itself a child when written, standing before its operand; without it
            // the first child is already the operand.
            if (c->getType() != tok::LITERAL_not) return Condition(c);
            return Node(new ENode_Pred_Not(Condition(c->getNextSibling())));
        }
        if (type == tok::PRED_BOOL_TEST) {
            antlr::RefAST c = t->getFirstChild();
            if (!c) Unknown(t);
            // A second child means a truth test was really written. Returning the operand alone
            // would change the meaning of the condition, so it is refused.
            if (c->getNextSibling()) Unknown(c->getNextSibling());  // IS [NOT] TRUE, FALSE, UNKNOWN
            return Condition(c);
        }
        if (type == tok::PRED_COMPARE) {
            // The operator comes first among the children, then the left and the right row value:
            // a < 5 arrives as "<", a, 5.
            antlr::RefAST op = t->getFirstChild();
            if (!op) Unknown(t);
            std::uint32_t kind = ComparisonKind(op->getType());
            if (!kind) Unknown(op);
            antlr::RefAST left = op->getNextSibling();
            // A missing side stays null here and is refused by RowOfOne.
            antlr::RefAST right = left ? left->getNextSibling() : antlr::nullAST;
            return make_enode_pred_cmp(RowOfOne(left), kind, RowOfOne(right));
        }
        // An expression standing alone, with no comparison, is wrapped as a predicate.
        if (type == tok::EXPR) return make_enode_pred_expr(Value(t));
        Unknown(t);
    }

private:
    // Bounds the walk as deep trees are bounded everywhere else.
    struct Depth {
        // The limit itself is still allowed; only a level beyond it calls CheckExpressionDepth,
        // with the token's text.
        Depth(Builder& b, antlr::RefAST const& t) : mB(b) {
            if (++mB.mDepth > kMaxExpressionDepth) CheckExpressionDepth(mB.mDepth, t->getText().c_str());
        }
        // Gives the level back, so the counter measures nesting and not the number of nodes:
        // siblings in a long AND list do not add up.
        ~Depth() { --mB.mDepth; }
        Builder& mB;
    };

    // A row value of one element is that element's value.
    Node RowOfOne(antlr::RefAST const& t) {
        // Null is tested first because Unknown would read the token's text.
        if (!t || t->getType() != tok::ROW_VALUE_EXPR) throw xFeatureError(0x0A000, String("search condition"));
        antlr::RefAST element = t->getFirstChild();
        // A row of several elements, such as (a, b), is refused, as is an element that is not an
        // expression.
        if (!element || element->getNextSibling() || element->getType() != tok::EXPR) Unknown(t);
        return Value(element);
    }

    Node Value(antlr::RefAST const& t) {
        if (!t) throw xFeatureError(0x0A000, String("search condition"));
        Depth depth(*this, t);
        int type = t->getType();
        // An operand followed by what this walk does not read (a cast, a
        // subscript) is refused, never read without it.
        if (type == tok::EXPR) return Value(Only(t, 1));
        if (type == tok::COLUMN_REFERENCE) return Column(t);
        if (type == tok::UNARY_MINUS) return Made(t, make_enode(kENode_Neg, Value(Only(t, 1))));
        // Exactly two children are required, so both operands exist when they are read.
        if (std::uint32_t request = OperatorRequest(type)) {
            antlr::RefAST a = Only(t, 2);
            return Made(t, make_enode(request, Value(a), Value(a->getNextSibling())));
        }
        // Whatever is left must be a constant; Literal refuses the other token types.
        return Literal(t);
    }

    // The first child of a node that must have exactly `count` children.
    static antlr::RefAST Only(antlr::RefAST const& t, std::size_t count) {
        if (t->getNumberOfChildren() != count) Unknown(t);
        return t->getFirstChild();
    }

    static Node Made(antlr::RefAST const& t, Node made) {
        // A null from the node factory becomes a refusal of the operator's token, so no null
        // operand gets into the tree.
        if (!made) Unknown(t);
        return made;
    }

    // f | t f | f -> g -> ... | t f g ... | new f | old f
    Node Column(antlr::RefAST const& t) {
        antlr::RefAST c = t->getFirstChild();
        if (!c) Unknown(t);
        // The new or old word is the first child and the field's name follows it.
        if (c->getType() == tok::LITERAL_new || c->getType() == tok::LITERAL_old) {
            bool isNew = c->getType() == tok::LITERAL_new;
            return Node(make_field_trigger(Name(c->getNextSibling()), isNew).get());
        }
        String first = Name(c);
        c = c->getNextSibling();
        if (!c) return Node(make_field(first).get());
        // What follows the first name decides its role: an arrow makes it a field, anything else
        // makes it a table with the field next.
        bool qualified = c->getType() != tok::ARROW;
        String second;
        if (qualified) {
            second = Name(c);
            c = c->getNextSibling();
            if (!c) return Node(make_field(first, second).get());
        }
        // The pointed steps, each after "->" unless the name was qualified.
        smart_ptr<ArrayOfPtrs<String*>> chain(new ArrayOfPtrs<String*>(4, kOwnItems));
        // 0 is a chain ending in a name, 1 one ending in "*", 2 one ending in "**".
        int kind = 0;
        for (; c; c = c->getNextSibling()) {
            int step = c->getType();
            if (step == tok::ARROW) continue;
            if (kind != 0) Unknown(c);  // "*" and "**" end a chain
            if (step == tok::ASTERISK)
                kind = 1;
            else if (step == tok::DOUBLE_ASTERISK)
                kind = 2;
            else
                chain->AddItem(new String(Name(c)));
        }
        // For t f g the names are t and f and the chain holds g; for f -> g -> * the name is f,
        // the chain holds g and kind is 1.
        if (qualified) return Node(make_field_pointed(first, second, chain, kind).get());
        return Node(make_field_pointed(first, chain, kind).get());
    }

    static String Name(antlr::RefAST const& t) {
        if (!t) throw xFeatureError(0x0A000, String("search condition"));
        return String::fromUtf8(t->getText());
    }

    Node Literal(antlr::RefAST const& t) {
        // The copy must outlive s, which points into it.
        std::string const text = t->getText();
        char const* s = text.c_str();
        switch (t->getType()) {
            case tok::CONST_UINT: {
                // Up to 9223372036854775807 the constant is signed; from 9223372036854775808 on it
                // needs the unsigned node.
                unsigned long long v = string_2_vuint64(text);
                if (v <= static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                    return Node(new ENode_Int(static_cast<long long>(v)));
                return Node(new ENode_UInt(v));
            }
            case tok::CONST_NEG_UINT:
                // The subtraction is done unsigned because negating 9223372036854775808 as a
                // signed number would overflow; this way it gives the smallest long long.
                return Node(new ENode_Int(static_cast<long long>(0ULL - string_2_vuint64(text))));
            case tok::CONST_DOUBLE: return Node(new ENode_Double(string_2_double(text)));
            case tok::CONST_NEG_DOUBLE: return Node(new ENode_Double(-string_2_double(text)));
            case tok::CONST_STR: return Node(new ENode_Str(s));
            case tok::CONST_BOOLEAN: return Node(new ENode_Bool(s));
            case tok::CONST_INT_BYTE: return Node(new ENode_Byte(s));
            case tok::CONST_INT_SHORT: return Node(new ENode_Short(s));
            case tok::CONST_INT_USHORT: return Node(new ENode_UShort(s));
            case tok::CONST_INT_MEDIUM: return Node(new ENode_Medium(s));
            case tok::CONST_INT_UMEDIUM: return Node(new ENode_UMedium(s));
            case tok::CONST_INT_LONG: return Node(new ENode_Long(s));
            case tok::CONST_INT_ULONG: return Node(new ENode_ULong(s));
            case tok::CONST_INT_LLONG: return Node(new ENode_LLong(s));
            case tok::CONST_INT_ULLONG: return Node(new ENode_ULLong(s));
            case tok::CONST_MONEY: return Node(new ENode_Money(s));
            // Date and time constants are the only ones that also receive the database.
            case tok::CONST_DATE: return Node(new ENode_Date(s, mDb));
            case tok::CONST_TIME: return Node(new ENode_Time(s, mDb));
            case tok::CONST_DATETIME:
            case tok::CONST_TIMESTAMP: return Node(new ENode_DateTime(s, mDb));
            default: Unknown(t);
        }
    }

    // A plain pointer, not owned; it is handed on as given.
    I_DatabaseEx* mDb;
    // Shared by Condition and Value, so an expression deep inside nested predicates counts the
    // levels of both.
    std::uint32_t mDepth = 0;
};

}  // namespace

// A null tree gives a null condition, not an error. Each call makes its own Builder, so the depth
// starts from zero.
smart_ptr<I_ENode> BuildSearchCondition(antlr::RefAST tree, I_DatabaseEx* db) {
    if (!tree) return nullptr;
    return Builder(db).Condition(tree);
}

}  // namespace orx::zsql
