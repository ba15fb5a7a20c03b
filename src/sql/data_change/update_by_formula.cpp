#include "sql/data_change/update_by_formula.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <typeinfo>

#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_pointed_field.h"
#include "kernel/objects/value_fit.h"
#include "expressions/functions/enode_func_case.h"
#include "fields/formulas.h"
#include "sql/data_change/column_assignment.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/data_change/node_update.h"
#include "sql/query/subquery.h"
#include "tables/table.h"
#include "tables/table_hooks.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql {

namespace {

// Each record's new value of the field from the value: the fields the value
// reads are read of that record into their buffers (the field itself from
// the stored value the walk has just read), then the value is computed
// into a fresh value of the column, as the row-by-row way computes it.
// A number computed into a number column of its kind (an integer into an
// integer column, a real into a real one) is computed over runs of the
// columns it reads, for every record of the set at its first record,
// before the walk writes any cell (each write ends the chunks the runs
// hold); each is then fitted to the column as the row-by-row way fits it,
// or, where the fit would only copy it (a real into a DOUBLE, an integer in
// an integer column's range), handed to the cell write as its bytes.
// A record the runs leave (an overflow) or make NULL is computed record by
// record, as before.
class ValueOfEachRecord final : public ModifyFormula {
public:
    ValueOfEachRecord(I_TableEx& table, I_FieldEx& field, I_ENode& value, std::vector<I_FieldEx*> reads,
                      BitSet const& records)
        : mTable(table),
          mField(field),
          mValue(value),
          mReads(std::move(reads)),
          mFresh(field.get_Value()->Clone(false)),
          mRecords(records) {}

    bool ReadsStoredValue(RecID id) override { return Computed(id) == nullptr; }

    bool CellBytes(RecID id, char* cell, std::uint32_t width) override {
        std::uint64_t const* bits = Computed(id);
        if (!bits || width != mCellWidth) return false;
        if (mCellOfDouble) {
            std::memcpy(cell, bits, width);
            return true;
        }
        // An integer in the column's range is its low bytes; one past it
        // goes by the fit, which refuses it.
        long long const v = std::bit_cast<long long>(*bits);
        if (!mCellOfInteger || v < mRange.min || (v > 0 && static_cast<unsigned long long>(v) > mRange.max))
            return false;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(cell, bits, width);
        else
            std::memcpy(cell, reinterpret_cast<char const*>(bits) + sizeof *bits - width, width);
        return true;
    }

    bool DoFormula(RecID id, I_Value& stored) override {
        if (std::uint64_t const* bits = Computed(id)) {
            if (mSource->get_Category() == vcIntegerType) mSource->put_LLong(std::bit_cast<long long>(*bits));
            else mSource->put_Double(std::bit_cast<double>(*bits));
            mSource->put_IsNull(false);
            stored.Assign(*mFresh);
            AssignToColumn(stored, *mSource, mField);
            return true;
        }
        for (I_FieldEx* f : mReads) {
            if (f != &mField)
                f->ReadValue(id);
            else if (smart_ptr<I_Value> buffer = f->get_Value())
                buffer->Assign(stored);
        }
        stored.Assign(*mFresh);
        bool null = false;
        PutNewValue(mField, &mValue, stored, null);
        if (null && !mField.get_Nullable()) RefuseNull(mTable, mField);
        return true;
    }

private:
    // Record id's number computed over the runs, or null where the record
    // goes by the row path. The walk asks for the records in ascending order.
    std::uint64_t const* Computed(RecID id) {
        if (!mPrepared) Prepare();
        while (mAt < mIds.size() && mIds[mAt] < id) ++mAt;
        return mAt < mIds.size() && mIds[mAt] == id ? &mBits[mAt] : nullptr;
    }

    void Prepare() {
        mPrepared = true;
        // Fewer records cost less one by one than a chunk of each column.
        constexpr RecID kFewest = 64;
        MakeValueRunFn const make = pMakeValueRun;
        std::uint32_t const type = mField.get_Type();
        std::uint32_t const result = mValue.get_ResultType();
        std::uint32_t source = 0;
        if (IsIntegerFieldType(type) && type != kTypeULLong && result == I_ENode::kInt)
            source = kTypeLLong;
        else if (IsRealFieldType(type) && result == I_ENode::kDouble)
            source = kTypeDouble;
        if (!make || source == 0 || mRecords.get_Count() < kFewest) return;
        mSource = internal::CreateValue(source, internal::kValueNullable);
        std::unique_ptr<ValueRun> run = mSource ? make(&mValue, mSource.get()) : nullptr;
        if (!run) return;
        // The cells the runs' numbers are without a fit: a real into a
        // DOUBLE as it is; an integer into an integer column whose range the
        // cell's bytes hold in two's complement.
        std::uint32_t const width = mFresh->get_StorageSize();
        if (source == kTypeDouble && type == kTypeDouble && width == sizeof(double)) {
            mCellOfDouble = true;
            mCellWidth = width;
        } else if (source == kTypeLLong && IntegerTypeRange(type, mRange) &&
                   (width == 1 || width == 2 || width == 4 || width == 8)) {
            unsigned long long const span = width == 8 ? ~0ull : (1ull << (8 * width)) - 1;
            long long const lowest = width == 8 ? std::numeric_limits<long long>::min() : -(1ll << (8 * width - 1));
            mCellOfInteger = mRange.max <= span && mRange.min >= lowest;
            if (mCellOfInteger) mCellWidth = width;
        }
        mIds.reserve(mRecords.get_Count());
        mBits.reserve(mRecords.get_Count());
        // The numbers straight from the run's chunks, no value between.
        mRecords.ForEach([&](RecID id) {
            std::uint64_t bits = 0;
            if (run->ReadBits(id, bits) != 0) return;
            mIds.push_back(id);
            mBits.push_back(bits);
        });
    }

    I_TableEx& mTable;
    I_FieldEx& mField;
    I_ENode& mValue;
    std::vector<I_FieldEx*> const mReads;
    smart_ptr<I_Value> const mFresh;
    BitSet const& mRecords;
    bool mPrepared = false;
    // The value of the kind the runs compute, handed to the column's fit.
    smart_ptr<I_Value> mSource;
    std::vector<RecID> mIds;
    std::vector<std::uint64_t> mBits;
    std::size_t mAt = 0;
    // Whether the computed numbers go into the cells without a fit, and
    // the cells' width and the column's range then.
    bool mCellOfDouble = false;
    bool mCellOfInteger = false;
    std::uint32_t mCellWidth = 0;
    IntegerRange mRange{};
};

// The field nodes of the tree, or false when it holds a node that reads the
// record another way: a subquery's outer reference, a field through a link.
bool FieldNodes(I_ENode* tree, std::vector<ENode_Field*>& nodes) {
    if (!tree) return true;
    if (HoldsSubquery(tree)) return false;
    std::vector<I_ENode*> todo{tree};
    while (!todo.empty()) {
        I_ENode* n = todo.back();
        todo.pop_back();
        if (n->get_FuncType() == 4 || dynamic_cast<ENode_Pointed_Field*>(n)) return false;
        if (auto* f = dynamic_cast<ENode_Field*>(n)) nodes.push_back(f);
        ForEachOperand(n, [&todo](I_ENode* p) {
            if (p) todo.push_back(p);
        });
    }
    return true;
}

}  // namespace

std::optional<std::vector<I_FieldEx*>> FieldsValueReads(I_ENode* value) {
    std::vector<I_FieldEx*> reads;
    std::vector<ENode_Field*> nodes;
    if (!FieldNodes(value, nodes)) return std::nullopt;
    if (!value) return reads;
    smart_ptr<I_ENode::FieldList> its(new I_ENode::FieldList(4, kOwnItems));
    value->AddParticipatedFields(its);
    for (std::uint32_t j = 1; j <= its->get_Count(); ++j) {
        I_FieldEx* f = its->get_ItemAt(j).get();
        if (!f) continue;
        if (f->get_IsMethod()) return std::nullopt;
        if (std::find(reads.begin(), reads.end(), f) == reads.end()) reads.push_back(f);
    }
    return reads;
}

std::optional<std::vector<I_FieldEx*>> FieldsValueReads(I_TableEx& table, I_ENode* value) {
    std::optional<std::vector<I_FieldEx*>> reads = FieldsValueReads(value);
    if (reads && std::any_of(reads->begin(), reads->end(), [&](I_FieldEx* f) { return f->get_TableEx() != &table; }))
        return std::nullopt;
    return reads;
}

std::optional<FormulaReads> FormulaReadsOf(I_TableEx& table, I_ENode& value) {
    std::optional<std::vector<I_FieldEx*>> fields = FieldsValueReads(table, &value);
    if (!fields) return std::nullopt;
    // Each field node reads the buffer its field's value is read into.
    FormulaReads reads{std::move(*fields), {}};
    FieldNodes(&value, reads.nodes);
    for (I_FieldEx* f : reads.fields)
        if (std::none_of(reads.nodes.begin(), reads.nodes.end(), [f](ENode_Field* n) { return n->get_Field() == f; }))
            return std::nullopt;
    return reads;
}

std::optional<RecID> UpdateByFormula(I_TableEx& table, BitSet const& records, I_FieldEx& field, I_ENode& value,
                                     FormulaReads const& reads) {
    // A table over another's records (a query's result, a join) keeps its
    // own way to them.
    if (typeid(table) != typeid(Table)) return std::nullopt;
    auto& own = static_cast<Table&>(table);
    if (!own.UpdatesByFormula(field)) return std::nullopt;
    // None of OLD, NEW, a value of its own or the previous values.
    if (std::any_of(reads.nodes.begin(), reads.nodes.end(), [](ENode_Field* n) { return !n->get_ReadsStoredCells(); }))
        return std::nullopt;
    smart_ptr<ModifyFormula> formula(new ValueOfEachRecord(table, field, value, reads.fields, records));
    return own.UpdateAllRecordsByFormula(records, field, *formula);
}

}  // namespace orx::zsql
