// ENode_Const_Bind: the node of a placeholder ("?", ":n") in a statement.
// It knows only its parameter number; its value, and with it its type,
// come from the bound values of the environment it was prepared in and are
// looked up again on every read, so one prepared tree runs with whatever
// values are bound at the time (prepared statements rebind in place).
//
// The node is typed from the value's category when a different value
// object is bound; the null flag and, for texts and bytes, the maximum
// length are taken from the value on every read, so a longer text bound
// into the same value object is never cut to the first one's length.
// A copy is unprepared: no value, no bindings.
#pragma once

#include <cstdint>

#include "expressions/constants/enode_const.h"
#include "sql/i_sql_node.h"
#include "sql/sql_enums.h"

namespace orx::zsql {

class ENode_Const_Bind final : public ENode_Const, public I_SqlNode {
public:
    explicit ENode_Const_Bind(std::uint32_t number);
    ENode_Const_Bind(ENode_Const_Bind const& other);

    std::uint32_t AddRef() const override { return ENode_Const::AddRef(); }
    std::uint32_t Release() const override { return ENode_Const::Release(); }
    // Also answers I_SqlNode (1954).
    void* QueryInterface(unsigned int iid) const override;

    smart_ptr<I_Node> Clone() override;
    smart_ptr<I_SqlNode> CloneSQL() override;

    std::uint32_t get_Number() const { return mNumber; }

    // Takes the environment's bound values and checks and types the value.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment&, Node_Explain*) override {}
    void CleanUpSql() override {}

    // xDynamicSQLError 0x7004 without bound values (none or an empty array); 0x7001 for a number past
    // them, a missing value, or a value of a category that cannot be bound.
    void PrepareBindingValue();

    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t max_length(RecID id) override;
    // The length of the text bound now, read without typing the node (a
    // bound text is the one text the node gives until the next bind), so
    // a column it fits takes it without a copy made to be checked;
    // kNoTextBound for any other value.
    std::uint32_t get_TextBound() override;
    // The bound value itself.
    smart_ptr<I_Value> toValue() override;
    // "ENode_Const_Bind", then one level deeper the parameter number.
    void DumpSelf(I_OStream& stream) override;

private:
    std::uint32_t mNumber;
    smart_ptr<I_Value> mValue;  // the value the node was last typed from
    smart_ptr<BindValues> mBindings;
};

}  // namespace orx::zsql
