// Operators and a predicate for the tests of the rewrites and of the
// differential tests: plus, minus and multiply over the operator base
// (wrapping integer arithmetic, so every reassociation is exact), an AND
// predicate over the rewrite face, and a column leaf that reads a value per
// record from a table the test owns.
#pragma once

#include <optional>
#include <vector>

#include "expressions/functions/enode_func.h"
#include "functions/enode_func_oper.h"

namespace orx::test {

// Supplies small expression nodes that evaluate per record: arithmetic, an AND or OR predicate and
// a leaf that reads doubles from a TestTable. A parent pulls values from its children by record
// id, and each value read leaves its null state in mIsNull, so is_null has to be asked right after
// the read it concerns. The integer and double getters of TestOper hand over to each other by
// result type, which keeps integer trees exact.
class TestOper : public ENode_Func_Oper {
public:
    TestOper(std::uint32_t kind, smart_ptr<ArgumentList> args) : mKind(kind) {
        put_Name(kind == kOperPlus ? "+" : kind == kOperMinus ? "-" : "*");
        put_ArgLimits(1, kNoMaxArgs);
        AssignArgs(std::move(args));
    }
    TestOper(TestOper const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new TestOper(*this)); }
    std::uint32_t get_OperType() const override { return mKind; }

    long long llong_val(RecID id) override {
        // A non-integer result is computed in double and cut toward zero, so 2.5 * 3 gives 7. The
        // two getters cannot call each other endlessly, because double_val comes back here only
        // when the type is kInt.
        if (get_ResultType() != kInt) {
            double d = double_val(id);
            return mIsNull ? 0 : static_cast<long long>(d);
        }
        // Unsigned arithmetic wraps modulo 2^64, where signed overflow would be undefined.
        unsigned long long r = 0;
        mIsNull = false;
        for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
            auto v = static_cast<unsigned long long>(Arg(i)->llong_val(id));
            if (Arg(i)->is_null()) mIsNull = true;
            // The first argument seeds the result and the others fold in from the left: 10 - 3 - 2
            // is (10 - 3) - 2 = 5.
            r = i == 1 ? v : mKind == kOperPlus ? r + v : mKind == kOperMinus ? r - v : r * v;
        }
        return mIsNull ? 0 : static_cast<long long>(r);
    }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    double double_val(RecID id) override {
        if (get_ResultType() == kInt) return static_cast<double>(llong_val(id));
        double r = 0;
        mIsNull = false;
        for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
            double v = Arg(i)->double_val(id);
            if (Arg(i)->is_null()) mIsNull = true;
            r = i == 1 ? v : mKind == kOperPlus ? r + v : mKind == kOperMinus ? r - v : r * v;
        }
        return mIsNull ? 0.0 : r;
    }

private:
    std::uint32_t mKind;
};

class TestAnd : public ENode_Func {
public:
    explicit TestAnd(smart_ptr<ArgumentList> args, std::uint32_t kind = 10) : mKind(kind) {
        put_Name(kind == 10 ? "AND" : "OR");
        AssignArgs(std::move(args));
    }
    TestAnd(TestAnd const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new TestAnd(*this)); }
    std::uint32_t get_RewriteFamily() const override { return 1; }
    std::uint32_t get_RewriteKind() const override { return mKind; }
    // All children are read, with no short cut, and the result is not NULL even if a child is:
    // such a child counts by the number it returns, which is 0 for TestOper and TestColumn.
    // Without children AND gives 1 and OR gives 0.
    long long llong_val(RecID id) override {
        bool all = true, any = false;
        for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
            bool v = Arg(i)->llong_val(id) != 0;
            all = all && v;
            any = any || v;
        }
        mIsNull = false;
        return mKind == 10 ? all : any;
    }

private:
    std::uint32_t mKind;
};

// Row `id` of column `column` of a table of values (NULL where absent).
struct TestTable {
    std::vector<std::vector<std::optional<double>>> columns;
};

class TestColumn : public ENode {
public:
    TestColumn(TestTable const* table, std::size_t column, std::uint32_t resultType)
        : ENode(5), mTable(table), mColumn(column) {
        mResultType = resultType;
    }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new TestColumn(*this)); }
    bool is_fieldDependent() const override { return true; }
    double double_val(RecID id) override {
        // The id indexes the column directly from zero, so the table must hold an entry for each
        // record read.
        auto const& v = mTable->columns[mColumn][id];
        mIsNull = !v;
        return v ? *v : 0.0;
    }
    long long llong_val(RecID id) override { return static_cast<long long>(double_val(id)); }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }

private:
    // Not owned, and clones copy the pointer, so the table must outlive the column and its copies.
    TestTable const* mTable;
    std::size_t mColumn;
};

}  // namespace orx::test
