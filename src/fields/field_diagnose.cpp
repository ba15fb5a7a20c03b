// Field_Imp: the diagnose report of a field (a frame naming the field and
// the check of its index) and the maintenance calls.
#include "database/i_database_ex.h"
#include "fields/explain_steps.h"
#include "fields/field_imp.h"
#include "indexes/i_index.h"
#include "kernel/exceptions.h"
#include "kernel/logs.h"
#include "tables/i_table_ex.h"
#include "zshared/text_file_stream.h"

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

bool Field_Imp::DiagnoseWithExplain(I_Location const& location, EVerboseLevel level, Node_Explain* node) {
    smart_ptr<TextFile_Stream> file(new TextFile_Stream(location.get_String().toUtf8()));
    bool ok = DiagnoseWithExplain(smart_ptr<I_OStream>(file.get()), level, node);
    file->Close();
    return ok;
}

bool Field_Imp::DiagnoseCommon(smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* node) {
    if (!get_Indexed() || !mpStorage) return true;
    smart_ptr<I_Index> index = mpStorage->get_IndexFile(true);
    if (!index) return true;
    Node_Explain* child = StartExplainChild(node, "Field.Index", mName);
    bool ok = index->Diagnose(stream, level);
    std::uint32_t indexed = 0, records = 0;
    if (ok && !mpStorage->IndexCountsMatch(&indexed, &records)) {
        ok = false;
        String line("(!) The index counts ");
        line << indexed << " records, the table holds " << records << ".\n";
        ReportLine_(stream, level, line);
    }
    if (ok && !IndexHoldsEveryValue_(*index)) {
        ok = false;
        ReportLine_(stream, level, String("(!) The index does not hold the records with a value.\n"));
    }
    EndExplainChild(child, "Diagnose");
    return ok;
}

void Field_Imp::ReportLine_(smart_ptr<I_OStream> const& stream, EVerboseLevel level, String const& line) const {
    if (stream && level >= kVerbose_Low) stream->put(line.c_str(), static_cast<int>(line.length()));
}

bool Field_Imp::IndexHoldsEveryValue_(I_Index& index) const {
    // Words, hash codes and calculated values are not compared to the cells.
    if (get_IsMethod() || CheckFlags(kFieldIndexByWords) || CheckFlags(kFieldIndexHashed)) return true;
    Range everything(false, nullptr, nullptr, false);
    smart_ptr<BitSet> inIndex;
    try {
        inIndex = index.FindAsBitSet(everything, PhysicalCount_());
    } catch (xException const&) {
        return false;
    }
    smart_ptr<BitSet> withValue = FindNotNulls(nullptr, kSearchScan);
    RecID a = inIndex ? inIndex->get_Count() : 0, b = withValue ? withValue->get_Count() : 0;
    if (a != b) return false;
    if (a == 0) return true;
    inIndex->Difference(*withValue);
    return inIndex->get_IsEmpty();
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
