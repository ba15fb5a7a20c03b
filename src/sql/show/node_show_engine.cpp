#include "sql/show/node_show_engine.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "expressions/dump_helpers.h"
#include "expressions/parameter_def.h"
#include "kernel/objects/sql_variables.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

// ---- SHOW VARIABLES

smart_ptr<I_Node> Node_Show_Variables::Clone() { return smart_ptr<I_Node>(new Node_Show_Variables(*this)); }

void Node_Show_Variables::DoDump(I_OStream& stream) { print(stream, "Node_Show_Variables"); }

void Node_Show_Variables::CreateResult(SqlEnvironment&, Node_Explain*) {
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* value = AddVarCharColumn("fld_value");
    // Other clients add variables as they first use them.
    std::lock_guard lock(SqlVariablesMutex());
    VariableList* list = gUserVariables.get();
    for (std::uint32_t i = 1; list && i <= list->get_Count(); ++i) {
        ENode_ParameterDef* variable = list->get_ItemAt(i).get();
        if (!variable) continue;
        BeginRow();
        name->put_String(variable->get_Name());
        smart_ptr<I_ENode> current = variable->get_Param();
        std::unique_ptr<String> text = current ? current->str_val(0, -1) : nullptr;
        value->put_String(text ? *text : String());
        EndRow();
    }
}

// ---- SHOW ZKEYWORDS

namespace {

// The tree builder's imaginary tokens come first; keywords follow them.
constexpr unsigned int kFirstKeywordToken = 175;

}  // namespace

smart_ptr<I_Node> Node_Show_Keywords::Clone() { return smart_ptr<I_Node>(new Node_Show_Keywords(*this)); }

void Node_Show_Keywords::DoDump(I_OStream& stream) { print(stream, "Show keywords"); }

void Node_Show_Keywords::CreateResult(SqlEnvironment&, Node_Explain*) {
    I_Value* keyword = AddVarCharColumn("fld_keyword");
    std::vector<std::string> words;
    for (unsigned int n = kFirstKeywordToken; mNames && n < mCount; ++n) {
        char const* name = mNames[n];
        if (!name || name[0] != '"') continue;
        std::string word(name + 1);
        if (!word.empty() && word.back() == '"') word.pop_back();
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        words.push_back(std::move(word));
    }
    // Handed out sorted.
    std::sort(words.begin(), words.end());
    for (std::string const& word : words) {
        BeginRow();
        keyword->put_String(word.c_str());
        EndRow();
    }
}

}  // namespace orx::zsql
