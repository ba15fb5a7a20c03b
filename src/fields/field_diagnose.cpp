// Field_Imp: the diagnose report of a field (a frame naming the field and
// the check of its index) and the maintenance calls.
#include "database/i_database_ex.h"
#include "fields/explain_steps.h"
#include "fields/field_imp.h"
#include <algorithm>

#include "fields/i_fld_object_ptr.h"
#include "indexes/i_index.h"
#include "indexes/i_index_iterator.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/values/field_types.h"
#include "zshared/streams/text_file_stream.h"

namespace orx {

// Wraps DiagnoseCommon in a report frame and an EXPLAIN step. The inner braces end the frame's
// life before EndExplainChild records the end time, so closing the frame falls within the measured
// step.
bool Field_Imp::DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) {
    mGone.Check();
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

// Runs the same diagnosis into a text file at the given location and closes the file before
// returning the result.
bool Field_Imp::DiagnoseWithExplain(I_Location const& location, EVerboseLevel level, Node_Explain* node) {
    mGone.Check();
    smart_ptr<TextFile_Stream> file(new TextFile_Stream(location.get_String().toUtf8()));
    bool ok = DiagnoseWithExplain(smart_ptr<I_OStream>(file.get()), level, node);
    file->Close();
    return ok;
}

bool Field_Imp::DiagnoseCommon(smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* node) {
    // From the normal level on, every value is read (the quick levels check structure and counts).
    bool full = level >= kVerbose_Normal;
    // Without a stream only the verdict matters, so the first failure ends the work. With one, the
    // later checks still run so that the report covers them too.
    bool cellsOk = CellsMatchRecordSlots_(stream, level);
    if (!cellsOk && !stream) return false;
    bool pointersOk = !full || PointersHaveTargets_(stream, level);
    if (!pointersOk && !stream) return false;
    // DiagnoseIndex_ stands first in the expression on purpose: behind pointersOk or cellsOk, the
    // short circuit would skip the index report after an earlier failure.
    return DiagnoseIndex_(stream, level, node, full) && pointersOk && cellsOk;
}

bool Field_Imp::CellsMatchRecordSlots_(smart_ptr<I_OStream> const& stream, EVerboseLevel level) const {
    std::uint64_t length = 0, wanted = 0;
    // A field without storage has no cells to compare and passes. On a mismatch the storage fills
    // in both byte counts for the message.
    if (!mpStorage || mpStorage->CellsMatchRecordSlots(&length, &wanted)) return true;
    String line("(!) The value file holds ");
    line << static_cast<unsigned long long>(length) << " bytes, the table's record slots take "
         << static_cast<unsigned long long>(wanted) << ".\n";
    ReportLine_(stream, level, line);
    return false;
}

bool Field_Imp::DiagnoseIndex_(smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* node, bool full) {
    if (!get_Indexed() || !mpStorage) return true;
    // Asks for the index to be made if it is missing, so a diagnosis can build one. If none
    // results, only repeated keys count as a failure.
    smart_ptr<I_Index> index = mpStorage->get_IndexFile(true);
    if (!index) {
        if (!mpStorage->get_KeysRepeat()) return true;
        ReportLine_(stream, level, String("(!) The unique index cannot be built: the field holds a key twice.\n"));
        return false;
    }
    Node_Explain* child = StartExplainChild(node, "Field.Index", mName);
    bool ok = index->Diagnose(stream, level);
    std::uint32_t indexed = 0, records = 0;
    // The checks go on from the index's own structure to counts, then the set of records, then
    // each key. Each one runs only if those before it passed, so a broken index is not walked key
    // by key, and that last walk is kept for the full levels.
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
    if (ok && full && !IndexKeysMatchValues_(*index, stream, level)) ok = false;
    EndExplainChild(child, "Diagnose");
    return ok;
}

void Field_Imp::ReportLine_(smart_ptr<I_OStream> const& stream, EVerboseLevel level, String const& line) const {
    // Lines are dropped without a stream or below the low level; the caller's verdict does not
    // depend on whether the line was printed.
    if (stream && level >= kVerbose_Low) stream->put(line.c_str(), static_cast<int>(line.length()));
}

// Compares the records the index holds with those a scan of the cells finds to have a value. The
// scan matters: a search through the index would only compare the index with itself.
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
    // A null set counts as 0. Both sets are dereferenced only further down, after a zero count has
    // returned.
    RecID a = inIndex ? inIndex->get_Count() : 0, b = withValue ? withValue->get_Count() : 0;
    if (a != b) return false;
    if (a == 0) return true;
    // With equal counts, an empty difference in one direction proves the sets equal. Index records
    // 1, 2, 5 against cells 1, 2, 6 both count 3, but 5 is left over, so the check fails.
    inIndex->Difference(*withValue);
    return inIndex->get_IsEmpty();
}

// Walks the index pair by pair and compares each key with the cell of its record. It skips the
// same kinds of field as IndexHoldsEveryValue_, whose keys cannot be compared with the cells
// directly.
bool Field_Imp::IndexKeysMatchValues_(I_Index& index, smart_ptr<I_OStream> const& stream, EVerboseLevel level) const {
    if (get_IsMethod() || CheckFlags(kFieldIndexByWords) || CheckFlags(kFieldIndexHashed) || !mpValue) return true;
    RecID records = PhysicalCount_();
    std::uint32_t wrong = 0;
    try {
        smart_ptr<I_IndexIterator> it = index.MakeNewIndexIterator();
        if (!it) return true;
        smart_ptr<I_Value> key = mpValue->Clone(false), value = mpValue->Clone(false);
        // A damaged index may lead the walk round in a circle: never more steps than pairs.
        std::uint64_t steps = std::uint64_t(std::max<RecID>(records, index.get_RecordCount())) + 1;
        // Starts true so that the first pair loads its key. After that the key is read again only
        // when NextPair reports a new one, since records with equal keys follow each other under
        // one key.
        bool newKey = true;
        // The larger of the two counts plus one bounds the walk: 100 slots and an index count of
        // 120 allow at most 121 steps.
        for (RecID id = it->FirstPair(); id != 0 && steps-- > 0; id = it->NextPair(&newKey)) {
            if (newKey) it->get_Value(*key);
            // An id past the last slot has no cell, so it is not read and counts as wrong at once.
            bool same = id <= records;
            if (same) {
                ReadValue(id, value.get());
                same = value->Compare(*key) == 0;
            }
            // Keys may keep less than the value (a long text's first
            // characters): then the index's own search for the value decides.
            if (!same && id <= records) {
                smart_ptr<ArraySet> found = index.FindAsArraySet(*value, 0xFFFFFFFF);
                same = found && found->Contains(id);
            }
            if (same) continue;
            // Only the first ten are printed, but all are counted. Without a stream the first one
            // settles the result.
            if (++wrong <= 10) {
                String line("(!) The index holds record ");
                line << id << " under a key that is not its value.\n";
                ReportLine_(stream, level, line);
            }
            if (!stream) return false;
        }
    } catch (xException const&) {
        ReportLine_(stream, level, String("(!) The index cannot be walked.\n"));
        return false;
    }
    return wrong == 0;
}

bool Field_Imp::PointersHaveTargets_(smart_ptr<I_OStream> const& stream, EVerboseLevel level) const {
    // Applies only to pointer fields whose target and own table are known; otherwise there is
    // nothing to check and the field passes.
    if (get_Type() != kTypeObjectPtr || !mpValue) return true;
    auto* ptr = static_cast<I_FldObjectPtr*>(static_cast<I_FieldEx const*>(this)->QueryInterface(I_FldObjectPtr::kIID));
    I_TableEx* target = ptr ? ptr->get_Target() : nullptr;
    I_TableEx* table = get_TableEx();
    if (!target || !table) return true;
    std::uint32_t wrong = 0;
    try {
        // The target's live records are collected once, so each pointer costs a set lookup instead
        // of a question to the table. If no set comes back, every nonzero pointer counts as wrong.
        smart_ptr<BitSet> live = target->SelectAllRecords();
        smart_ptr<BitSet> pointing = FindNotNulls(table->SelectAllRecords(), kSearchScan);
        if (!pointing) return true;
        smart_ptr<I_Value> value = mpValue->Clone(false);
        pointing->ForEach([&](RecID id) {
            // The callback cannot stop ForEach, so once the verdict is known and nobody reads the
            // lines, the remaining records are passed over without reading them.
            if (wrong && !stream) return;
            ReadValue(id, value.get());
            RecID to = value->get_ULong();
            // 0 is the empty pointer.
            if (to == 0 || (live && live->Contains(to))) return;
            if (++wrong <= 10) {
                String line("(!) Record ");
                line << id << " points at record " << to << ", which the target table does not hold.\n";
                ReportLine_(stream, level, line);
            }
        });
    } catch (xException const&) {
        // A failed read fails the check, though no line is reported for it.
        return false;
    }
    return wrong == 0;
}

void Field_Imp::Compact() {
    mGone.Check();
    // A missing index of an indexed field is made and built on the way.
    if (get_Indexed() && mpStorage) mpStorage->get_IndexFile(true);
}

// With a closed database this logs a warning and returns normally, so a caller gets no sign that
// the index was not rebuilt.
void Field_Imp::Reindex() {
    mGone.Check();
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
