// A Node_Explain that keeps what a search or a diagnosis recorded, with its
// children, for tests to read back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "planner/plan/i_node_explain.h"

namespace orx::test {

class ExplainSpy : public Node_Explain {
public:
    Node_Explain* MakeNewChild() override {
        children.push_back(std::make_unique<ExplainSpy>());
        return children.back().get();
    }
    void put_Target(String const& t) override { target = t.toUtf8(); }
    void put_Detail(String const& t) override { detail = t.toUtf8(); }
    void put_Action(String const& t) override { action = t.toUtf8(); }
    void put_StartTime(std::uint32_t) override {}
    void put_EndTime(std::uint32_t) override {}
    void put_UsesIndex(bool u) override { usesIndex = u; }
    void put_Rows(std::uint32_t r, bool) override { rows = r; }
    void put_RowsToScan(std::uint32_t r, bool) override { rowsToScan = r; }
    void Dump(I_OStream&) override {}
    void DumpChilds(I_OStream&) override {}
    // Lives on the stack or in its parent: no counting.
    std::uint32_t AddRef() const override { return 1; }
    std::uint32_t Release() const override { return 1; }
    void* QueryInterface(unsigned int) const override { return nullptr; }
    std::string target, detail, action;
    bool usesIndex = false;
    std::uint32_t rows = 0, rowsToScan = 0;
    std::vector<std::unique_ptr<ExplainSpy>> children;
};

}  // namespace orx::test
