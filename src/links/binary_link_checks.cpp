// The checks of a binary link: each side's own file first, then that the
// two sides mirror each other, every finding written as one line. Every
// cell of a column is walked, the last one too.
#include <optional>

#include "database/i_diagnose_reporter.h"
#include "indexes/i_index_iterator.h"
#include "links/binary_link_imp.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

// The cast gives operator<< one fixed argument type, whatever type std::uint64_t is on the
// platform.
String Text(std::uint64_t v) { return String() << static_cast<unsigned long long>(v); }

// The frame of one check; at level 0 a check writes nothing at all.
class Frame {
public:
    // Without a stream, or below kVerbose_Low, the optional stays empty and Result does nothing,
    // so the checks need no test of their own.
    Frame(smart_ptr<I_OStream> const& stream, EVerboseLevel level, char const* name) {
        if (stream && level >= kVerbose_Low) mReporter.emplace(stream, level, kObject_Field, String(name));
    }
    void Result(bool ok) {
        if (mReporter) mReporter->put_Result(ok);
    }

private:
    std::optional<DiagnoseReporter> mReporter;
};

}  // namespace

// Only the output depends on the level. The fail lambdas clear ok before they call this, so a
// silent run gives the same verdict as a verbose one. The newline goes onto a copy, and text and
// newline leave in a single put.
void Binary_Link_Imp::Write(smart_ptr<I_OStream> const& stream, EVerboseLevel level, String const& text) const {
    if (!stream || level < kVerbose_Low || text.isEmpty()) return;
    String line = text;
    line << "\n";
    stream->put(line.c_str(), static_cast<int>(line.length()));
}

// Runs the checks from cheap to dependent: the indexes by themselves, then the two sides against
// each other in both directions. One direction alone misses entries that exist only on the side
// being checked, because it walks the other side.
bool Binary_Link_Imp::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    mGone.Check();
    DiagnoseReporter reporter(stream, level, kObject_Table, String("BinaryLink: ") << mName);
    bool ok = true;
    // Returns the running verdict, not just the last one, so steps chained with && stop after the
    // first check that fails.
    auto step = [&](bool passed) {
        ok = ok && passed;
        return ok;
    };
    // Only index sides are diagnosed on their own here; a column's length is tested inside the
    // correspondence checks. Once one index fails, the other is not diagnosed and no sides are
    // compared.
    for (LinkSide const* side : {&mLeftSide, &mRightSide})
        if (ok && side->get_IsIndex()) step(side->get_Index()->Diagnose(stream, level));
    if (ok) {
        if (mLeftSide.get_IsIndex() && mRightSide.get_IsIndex()) {
            // The flag names the table whose RecIDs are the linked values, not the side being
            // checked: the left side holds RecIDs of the right table, hence false with mLeftSide
            // and true with mRightSide.
            step(DiagnoseIndexCorrespondsToIndex(mLeftSide, false, mRightSide, stream, level)) &&
                step(DiagnoseIndexCorrespondsToIndex(mRightSide, true, mLeftSide, stream, level));
        } else if (mLeftSide.get_IsColumn() && mRightSide.get_IsColumn()) {
            step(DiagnoseColumnCorrespondsToColumn(mLeftSide, false, mRightSide, stream, level)) &&
                step(DiagnoseColumnCorrespondsToColumn(mRightSide, true, mLeftSide, stream, level));
        } else if (mLeftSide.get_IsColumn()) {
            step(DiagnoseColumnCorrespondsToIndex(mLeftSide, false, mRightSide, stream, level)) &&
                step(DiagnoseIndexCorrespondsToColumn(mRightSide, true, mLeftSide, stream, level));
        } else {
            // The same pair of checks with the roles swapped: here the right side is taken as the
            // column and the left as the index.
            step(DiagnoseColumnCorrespondsToIndex(mRightSide, true, mLeftSide, stream, level)) &&
                step(DiagnoseIndexCorrespondsToColumn(mLeftSide, false, mRightSide, stream, level));
        }
    }
    reporter.put_Result(ok);
    return ok;
}

// Walks the index and looks up the column. Each pair (r, k) of the index requires that cell r of
// the column holds k. A filled cell that a non-empty index lacks does not show up here;
// DiagnoseIndexCorrespondsToColumn finds it by walking the cells.
bool Binary_Link_Imp::DiagnoseColumnCorrespondsToIndex(LinkSide const& column, bool leftTable, LinkSide const& index,
                                                       smart_ptr<I_OStream> const& stream,
                                                       EVerboseLevel level) const {
    Frame reporter(stream, level, "ColumnCorrespondsToIndex");
    I_TableEx* table = leftTable ? mLeft : mRight;
    bool ok = true;
    auto fail = [&](String const& text) {
        ok = false;
        Write(stream, level, text);
    };
    std::uint64_t length = column.get_Column() ? column.get_Column()->get_Length() : 0;
    // A RecID takes 4 bytes, so a length of 10 leaves 2 over and fails. The check still goes on,
    // to report findings in the cells that were read.
    if (length % 4 != 0) fail(String("Column length ") << Text(length) << " not multiple of RecID size.");
    std::vector<RecID> cells = column.ReadAllCells();
    I_Index* idx = index.get_Index();
    // A missing index counts as an empty one. No record is linked then, so any cell other than 0
    // is a finding.
    if (!idx || idx->get_RecordCount() == 0) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (cells[i] != 0)
                fail(String("Index is empty, but column contains [key, value] [") << Text(i + 1) << ","
                                                                                   << Text(cells[i]) << "].");
    } else {
        smart_ptr<I_IndexIterator> it = idx->MakeNewIndexIterator();
        Value_ulong key;
        // RecIDs start at 1, so 0 marks the end of the walk, and a null iterator gives no turns at
        // all.
        for (RecID r = it ? it->FirstPair() : 0; r; r = it->NextPair()) {
            it->get_Value(key);
            RecID k = key.get_ULong();
            // Has to come before cells[r - 1] is read. With 4 cells, r = 5 is reported and
            // skipped, while r = 4 reads cells[3].
            if (r > cells.size()) {
                fail(String("Index key ") << Text(r) << " bigger then column length " << Text(length) << ".");
                continue;
            }
            RecID cell = cells[r - 1];
            // A cell holds one value, so if the index has two different values for the same r, at
            // least one of them is reported. With cell 2 holding 9, the pair (2, 7) fails.
            if (cell != k)
                fail(String("Index [key,value] [") << Text(r) << "," << Text(k) << "]"
                                                    << " differs from Column [key, value] [" << Text(r) << ","
                                                    << Text(cell) << "].");
            // A cell of 0 means no link and names no record to look for. This test is separate
            // from the one above, so one pair can give two findings.
            if (cell != 0 && table && !table->get_RecordExists(cell))
                fail(String("No RecID ") << Text(cell) << " in table " << table->get_Name() << " for [" << Text(r)
                                         << "," << Text(cell) << "] column pair.");
        }
    }
    reporter.Result(ok);
    return ok;
}

// The opposite walk to DiagnoseColumnCorrespondsToIndex: for cell i with value v, the index has to
// list record i under key v. With cells {0, 7}, record 1 has no link and record 2 must be found
// under key 7.
bool Binary_Link_Imp::DiagnoseIndexCorrespondsToColumn(LinkSide const& index, bool leftTable, LinkSide const& column,
                                                       smart_ptr<I_OStream> const& stream,
                                                       EVerboseLevel level) const {
    Frame reporter(stream, level, "IndexCorrespondsToColumn");
    I_TableEx* table = leftTable ? mLeft : mRight;
    bool ok = true;
    auto fail = [&](String const& text) {
        ok = false;
        Write(stream, level, text);
    };
    std::vector<RecID> cells = column.ReadAllCells();
    RecID size = table ? table->get_PhysicalRecordCount() : 0;
    std::uint32_t zeros = 0;
    // Unlinked cells are not indexed, so an entry under key 0 contradicts a zero cell. The lookup
    // is made once, before the loop, as its answer does not depend on the cell. A missing or
    // closed index counts as having no such entry.
    bool zeroKey = index.get_Index() && index.get_Index()->get_IsOpen() &&
                   index.get_Index()->ValueExists(index.Key(0), &zeros);
    for (std::size_t at = 0; at < cells.size(); ++at) {
        auto i = static_cast<RecID>(at + 1);
        RecID v = cells[at];
        if (v == 0) {
            if (zeroKey) fail(String("Index contains 0 value."));
            continue;
        }
        // The bound is never below i, so a cell beyond the table's physical record count is still
        // looked up: size 3 and i = 5 give 5.
        smart_ptr<BitSet> found = index.FindAsBitSet(v, std::max(size, i));
        if (!found || !found->Contains(i))
            fail(String("Column [key,value] [") << Text(i) << "," << Text(v) << "]" << " is not found in Index.");
        // Here the record tested is the row i itself, not the value v, since i is what the index
        // stores under v.
        if (table && !table->get_RecordExists(i))
            fail(String("No RecID ") << Text(i) << " in table " << table->get_Name() << " for [" << Text(v) << ","
                                     << Text(i) << "] index pair.");
    }
    reporter.Result(ok);
    return ok;
}

// Takes etalon as given and checks that checked mirrors it: if etalon cell i holds v, checked cell
// v must hold i. With etalon {0, 1}, i = 2 and v = 1, so mirror[0] must be 2. Two etalon cells
// with the same value cannot both pass, which makes a link of two columns one-to-one.
bool Binary_Link_Imp::DiagnoseColumnCorrespondsToColumn(LinkSide const& checked, bool leftTable,
                                                        LinkSide const& etalon, smart_ptr<I_OStream> const& stream,
                                                        EVerboseLevel level) const {
    Frame reporter(stream, level, "ColumnCorrespondsToColumn");
    I_TableEx* table = leftTable ? mLeft : mRight;
    bool ok = true;
    auto fail = [&](String const& text) {
        ok = false;
        Write(stream, level, text);
    };
    std::uint64_t length = checked.get_Column() ? checked.get_Column()->get_Length() : 0;
    if (length % 4 != 0) fail(String("Column length ") << Text(length) << " not multiple of RecID size.");
    std::vector<RecID> mirror = checked.ReadAllCells();
    std::vector<RecID> cells = etalon.ReadAllCells();
    for (std::size_t at = 0; at < cells.size(); ++at) {
        auto i = static_cast<RecID>(at + 1);
        RecID v = cells[at];
        // An unlinked etalon cell asks nothing of the mirror. A checked cell that no etalon cell
        // points to is caught when Diagnose calls this again with the sides exchanged.
        if (v == 0) continue;
        // Guards the read of mirror[v - 1]: v comes from stored data and may lie past the end of
        // the other column.
        if (v > mirror.size()) {
            fail(String("Etalon column key ") << Text(v) << " bigger then checked column length " << Text(length)
                                              << ".");
            continue;
        }
        RecID w = mirror[v - 1];
        if (w != i)
            fail(String("Etalon [key,value] [") << Text(i) << "," << Text(v) << "]"
                                                 << " differs from checked [key, value] [" << Text(v) << ","
                                                 << Text(w) << "].");
        // Tests the value found in the mirror, not i, so a wrong w that also names no record gives
        // a second finding.
        if (w != 0 && table && !table->get_RecordExists(w))
            fail(String("No RecID ") << Text(w) << " in table " << table->get_Name() << " for [" << Text(i) << ","
                                     << Text(w) << "] column pair.");
    }
    reporter.Result(ok);
    return ok;
}

// Walks the pairs (r, k) of etalon and expects checked to hold them turned round, with k listed
// under key r. Unlike a column, an index can list several records under one key, so the test is
// membership in a set and not equality.
bool Binary_Link_Imp::DiagnoseIndexCorrespondsToIndex(LinkSide const& checked, bool leftTable, LinkSide const& etalon,
                                                      smart_ptr<I_OStream> const& stream,
                                                      EVerboseLevel level) const {
    Frame reporter(stream, level, "IndexCorrespondsToIndex");
    I_TableEx* table = leftTable ? mLeft : mRight;
    bool ok = true;
    auto fail = [&](String const& text) {
        ok = false;
        Write(stream, level, text);
    };
    I_Index* etalonIndex = etalon.get_Index();
    I_Index* checkedIndex = checked.get_Index();
    // Missing, closed and without records all count as empty. The checked index then has to be
    // empty in the same sense, which the next test settles without walking any pairs.
    bool etalonEmpty = !etalonIndex || !etalonIndex->get_IsOpen() || etalonIndex->get_RecordCount() == 0;
    if (etalonEmpty) {
        if (checkedIndex && checkedIndex->get_IsOpen() && checkedIndex->get_RecordCount() != 0)
            fail(String("Checked index is not empty."));
    } else {
        RecID size = table ? table->get_PhysicalRecordCount() : 0;
        smart_ptr<I_IndexIterator> it = etalonIndex->MakeNewIndexIterator();
        Value_ulong key;
        for (RecID r = it ? it->FirstPair() : 0; r; r = it->NextPair()) {
            it->get_Value(key);
            RecID k = key.get_ULong();
            // As with the column cells, the bound covers k even when k exceeds the table's
            // physical record count, so such a pair is looked up before its missing record is
            // reported.
            smart_ptr<BitSet> found = checked.FindAsBitSet(r, std::max(size, k));
            if (!found || !found->Contains(k))
                fail(String("Etalon [key,value] [") << Text(r) << "," << Text(k) << "]"
                                                     << " is not found in checked index.");
            // k is a value of etalon and a record of the table picked by leftTable; without a
            // table this test is left out.
            if (table && !table->get_RecordExists(k))
                fail(String("No RecID ") << Text(k) << " in table " << table->get_Name() << " for [" << Text(r)
                                         << "," << Text(k) << "] index pair.");
        }
    }
    reporter.Result(ok);
    return ok;
}

}  // namespace orx
