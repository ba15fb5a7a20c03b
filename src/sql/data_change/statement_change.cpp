/*
 * Keeps a per-thread chain of running changes, linked through the objects themselves, and asks
 * only its head whether an UPDATE leaves the given columns alone.
 */
#include "sql/data_change/statement_change.h"

#include <string>

namespace orx::zsql {

namespace {

thread_local StStatementChange* tlsInnermost = nullptr;

std::string Lower(String const& name) {
    std::string text = name.toUtf8();
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

StStatementChange::StStatementChange(I_TableEx const* table, std::vector<I_FieldEx*> const* set)
    : mTable(table), mSet(set), mOuter(tlsInnermost) {
    tlsInnermost = this;
}

// Puts the outer change back, so these objects must end in the reverse order of their making, on
// the thread that made them.
StStatementChange::~StStatementChange() { tlsInnermost = mOuter; }

bool StStatementChange::UpdateSetsNone(I_TableEx const* table, ColumnName_List const& columns) {
    StStatementChange const* change = tlsInnermost;
    if (!change || !change->mSet || change->mTable != table) return false;
    // An empty set matches no column and gives true; null fields in it are passed over.
    for (I_FieldEx* field : *change->mSet) {
        if (!field) continue;
        std::string const name = Lower(field->get_Name());
        for (std::uint32_t i = 1; i <= columns.get_Count(); ++i)
            if (String const* column = columns.get_Name(i); column && Lower(*column) == name) return false;
    }
    return true;
}

}  // namespace orx::zsql
