// Field_Imp: the diagnose report of a field (a frame naming the field and
// the check of its index) and the maintenance calls.
#include "database/i_database_ex.h"
#include "fields/explain_steps.h"
#include "fields/field_imp.h"
#include "indexes/i_index.h"
#include "kernel/logs.h"
#include "tables/i_table_ex.h"

namespace orx {

bool Field_Imp::DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) {
    Node_Explain* child = StartExplainChild(node, "Field", mName);
    String name("Field: ");
    name << mName << " , type " << get_TypeString("en_US");
    bool ok;
    {
        DiagnoseReporter frame(stream, level, kObject_Field, name);
        ok = DiagnoseCommon(stream, level, child);
        frame.put_Result(ok);
    }
    EndExplainChild(child, "Diagnose");
    return ok;
}

bool Field_Imp::DiagnoseCommon(smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* node) {
    if (!get_Indexed() || !mpStorage) return true;
    smart_ptr<I_Index> index = mpStorage->get_IndexFile(true);
    if (!index) return true;
    Node_Explain* child = StartExplainChild(node, "Field.Index", mName);
    bool ok = index->Diagnose(stream, level);
    EndExplainChild(child, "Diagnose");
    return ok;
}

void Field_Imp::Compact() {
    // A missing index of an indexed field is made and built on the way.
    if (get_Indexed() && mpStorage) mpStorage->get_IndexFile(true);
}

void Field_Imp::Reindex() {
    I_TableEx* table = get_TableEx();
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    // A table of its own, outside any database, is always open.
    if (db && !db->get_IsOpen()) {
        LogWarning("Can not reindex field - database is not open", mName, true);
        return;
    }
    if (mpStorage) mpStorage->Reindex();
}

}  // namespace orx
