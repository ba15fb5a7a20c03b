// A database's tables as one text: each table's columns with their types
// and its constraints by kind and name, then every record (DatabaseState).
// A crash test compares the text a reopen finds with those its run without
// faults recorded.
#pragma once

#include <sstream>
#include <string>

#include "links/database_state.h"
#include "schema/i_constraint.h"
#include "tables/constraints/i_constrainable.h"

namespace orx::test {

inline std::string SchemaState(I_Database& db) {
    std::ostringstream out;
    for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> t = db.get_TableEx(i);
        out << t->get_Name().toUtf8() << ":";
        for (std::uint16_t k = 1; k <= t->get_FieldCount(); ++k)
            out << " " << t->get_FieldEx(k)->get_Name().toUtf8() << "/" << t->get_FieldEx(k)->get_Type();
        auto* c = static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID));
        for (std::uint16_t k = 1; c && k <= c->get_ConstraintCount(); ++k)
            out << " k" << c->get_Constraint(k)->get_Kind() << ":" << c->get_Constraint(k)->get_Name().toUtf8();
        out << "\n";
    }
    return out.str() + DatabaseState(db);
}

}  // namespace orx::test
