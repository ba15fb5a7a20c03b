#include "functions/runs/expression_run.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "expressions/constants/enode_text.h"
#include "expressions/enode.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/field_cell_run.h"
#include "expressions/i_value_kept_through_run.h"
#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "functions/operators/enode_func_arithmetic.h"
#include "functions/strings/case_mapping.h"
#include "functions/strings/concat.h"
#include "functions/strings/text_limits.h"
#include "planner/predicates/enode_pred_and.h"
#include "planner/predicates/enode_pred_between.h"
#include "planner/predicates/enode_pred_is_null.h"
#include "planner/predicates/enode_pred_not.h"
#include "planner/predicates/enode_pred_or.h"
#include "planner/predicates/enode_pred_typed.h"
#include "planner/predicates/value_lookup_set.h"
#include "planner/predicates/value_set_test.h"
#include "storage/files/cell_copy_epoch.h"
#include "values/exact_number.h"
#include "tables/column_run.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

constexpr std::size_t kN = FieldCellRun::kChunk;

enum class Kind { kInt, kReal, kText };

// The join rows a join run computes: row r (from 0) holds the records
// rows[r * width, (r + 1) * width), the chunk from record number `first`
// being rows first - 1 on. Its field steps take their records from here.
struct JoinGather {
    RecID const* rows = nullptr;
    std::size_t count = 0;
    std::size_t width = 0;
};

// One step's values over a chunk of records: the numbers or texts of its
// kind, a NULL flag each (a NULL's number is 0, as the accessors answer,
// its text empty), and the records it leaves to the row path.
class Step {
public:
    explicit Step(Kind kind) : mKind(kind), mNull(kN), mLeft(kN) {
        if (kind == Kind::kInt) {
            mInts.resize(kN);
        } else if (kind == Kind::kReal) {
            mReals.resize(kN);
        } else {
            mStart.resize(kN);
            mLength.resize(kN);
        }
    }
    virtual ~Step() = default;
    Step(Step const&) = delete;
    Step& operator=(Step const&) = delete;

    // Computes the records [first, first + kN).
    virtual void Run(RecID first) = 0;

    Kind get_Kind() const { return mKind; }
    template <class T>
    T* Values() {
        if constexpr (std::is_same_v<T, long long>) return mInts.data();
        else return mReals.data();
    }
    template <class T>
    T const* Values() const {
        if constexpr (std::is_same_v<T, long long>) return mInts.data();
        else return mReals.data();
    }
    unsigned char* Nulls() { return mNull.data(); }
    unsigned char* Left() { return mLeft.data(); }
    // Whether no record of the chunk last run is NULL or left to the row
    // path: its flags are all 0, and a step over it may skip them.
    bool get_Clear() const { return mClear; }

protected:
    void put_Clear(bool clear) { mClear = clear; }
    // Both flags of every record 0.
    void ClearFlags() {
        std::memset(mNull.data(), 0, kN);
        std::memset(mLeft.data(), 0, kN);
        mClear = true;
    }
    // Whether a record's flag is set, looked at a word at a time.
    void FindClear() {
        std::uint64_t any = 0;
        for (std::size_t i = 0; i < kN; i += 8) {
            std::uint64_t n, l;
            std::memcpy(&n, mNull.data() + i, 8);
            std::memcpy(&l, mLeft.data() + i, 8);
            any |= n | l;
        }
        mClear = any == 0;
    }
    // The two operands' flags for each record: left to the row path where
    // the first is, or the first is not NULL and the second is; else NULL
    // where either is.
    static void MergeFlags(unsigned char const* __restrict al, unsigned char const* __restrict an,
                           unsigned char const* __restrict bl, unsigned char const* __restrict bn,
                           unsigned char* __restrict left, unsigned char* __restrict nulls) {
        for (std::size_t i = 0; i < kN; ++i) {
            unsigned char const isLeft = al[i] | ((an[i] ^ 1) & bl[i]);
            left[i] = isLeft;
            nulls[i] = (isLeft ^ 1) & (an[i] | bn[i]);
        }
    }

public:

    // A text step's text of the chunk's i-th record.
    std::u16string_view Text(std::size_t i) const { return {mChars.data() + mStart[i], mLength[i]}; }

protected:
    // A text step writes its chunk's texts in order: BeginTexts, then for
    // each record its units (Append) and EndText, or DropText for a NULL or
    // a record left to the row path.
    void BeginTexts() { mUsed = 0; }
    void Append(std::u16string_view units) {
        // The room grows seldom: a chunk's texts take about as much as the
        // last chunk's.
        if (units.size() > mChars.size() - mUsed) mChars.resize(std::max(2 * mChars.size(), mUsed + units.size()));
        std::copy(units.begin(), units.end(), mChars.data() + mUsed);
        mUsed += units.size();
    }
    std::size_t get_TextEnd() const { return mUsed; }
    char16_t* Units(std::size_t from) { return mChars.data() + from; }
    void EndText(std::size_t i, std::size_t from) {
        mStart[i] = from;
        mLength[i] = mUsed - from;
    }
    void DropText(std::size_t i, std::size_t from) {
        mUsed = from;
        EndText(i, from);
    }
    // The texts of the chunk `other` computed last become this step's, the
    // room this step held goes to `other`: a step that changes its
    // operand's texts in place copies none.
    void TakeTexts(Step& other) {
        mChars.swap(other.mChars);
        std::swap(mUsed, other.mUsed);
        mStart.swap(other.mStart);
        mLength.swap(other.mLength);
    }
    // The same text for every record (a constant's).
    void PutTextForAll(std::u16string_view text) {
        mChars.assign(text.begin(), text.end());
        mUsed = text.size();
        std::fill(mStart.begin(), mStart.end(), std::size_t(0));
        std::fill(mLength.begin(), mLength.end(), text.size());
    }

private:
    Kind mKind;
    std::vector<long long> mInts;
    std::vector<double> mReals;
    std::vector<unsigned char> mNull, mLeft;
    // A text step's units (the first mUsed in use), and where each record's
    // text lies in them.
    std::vector<char16_t> mChars;
    std::size_t mUsed = 0;
    std::vector<std::size_t> mStart, mLength;
    bool mClear = false;
};

// A text field's stored texts, as its field node reads them.
class TextFieldStep final : public Step {
public:
    explicit TextFieldStep(std::unique_ptr<FieldCellRun> run) : Step(Kind::kText), mRun(std::move(run)) {}

    void Run(RecID first) override {
        BeginTexts();
        unsigned char* nulls = Nulls();
        for (std::size_t i = 0; i < kN; ++i) {
            std::size_t const from = get_TextEnd();
            std::u16string_view text;
            nulls[i] = mRun->ReadText(first + static_cast<RecID>(i), text);
            Append(text);
            EndText(i, from);
        }
        std::memset(Left(), 0, kN);
    }

private:
    std::unique_ptr<FieldCellRun> mRun;
};

// A text constant, read once.
class TextConstantStep final : public Step {
public:
    TextConstantStep(std::u16string_view text, bool isNull) : Step(Kind::kText) {
        PutTextForAll(isNull ? std::u16string_view() : text);
        std::fill(Nulls(), Nulls() + kN, static_cast<unsigned char>(isNull));
    }
    void Run(RecID) override {}
};

// UPPER or LOWER of a text: an ASCII text mapped as the function maps it,
// any other left to the row path (the whole mapping through the locale).
class CaseMapStep final : public Step {
public:
    CaseMapStep(ENode_Func_CaseMap const& node, std::unique_ptr<Step> operand)
        : Step(Kind::kText),
          mNode(node),
          mOperand(std::move(operand)),
          mOfConstant(dynamic_cast<TextConstantStep*>(mOperand.get()) != nullptr) {}

    void Run(RecID first) override {
        mOperand->Run(first);
        if (mOfConstant) {
            MapCopies();
            return;
        }
        // The operand's texts mapped where they lie (a constant keeps its
        // own); they hold no record left to the row path but NULLs' empty
        // ones, so an ASCII chunk maps in one pass.
        TakeTexts(*mOperand);
        std::memcpy(Nulls(), mOperand->Nulls(), kN);
        std::memcpy(Left(), mOperand->Left(), kN);
        std::size_t const used = get_TextEnd();
        if (used <= static_cast<std::size_t>(std::numeric_limits<int>::max()) &&
            mNode.MapAsciiText(Units(0), static_cast<int>(used)))
            return;
        unsigned char* left = Left();
        unsigned char const* nulls = Nulls();
        for (std::size_t i = 0; i < kN; ++i) {
            if (left[i] || nulls[i]) continue;
            std::u16string_view const text = Text(i);
            if (!mNode.MapAsciiText(Units(static_cast<std::size_t>(text.data() - Units(0))), static_cast<int>(text.size())))
                left[i] = 1;
        }
    }

private:
    // Each text copied from the operand, then mapped.
    void MapCopies() {
        BeginTexts();
        std::memcpy(Nulls(), mOperand->Nulls(), kN);
        std::memcpy(Left(), mOperand->Left(), kN);
        unsigned char* left = Left();
        for (std::size_t i = 0; i < kN; ++i) {
            std::size_t const from = get_TextEnd();
            if (!left[i] && !Nulls()[i]) {
                std::u16string_view const text = mOperand->Text(i);
                Append(text);
                if (mNode.MapAsciiText(Units(from), static_cast<int>(text.size()))) {
                    EndText(i, from);
                    continue;
                }
                left[i] = 1;
            }
            DropText(i, from);
        }
    }

    ENode_Func_CaseMap const& mNode;
    std::unique_ptr<Step> mOperand;
    bool const mOfConstant;
};

// CONCAT and ||: the operands' texts one after the other; the first NULL
// operand, or one left to the row path, ends the record there, as the row
// path stops reading at a NULL.
class ConcatStep final : public Step {
public:
    explicit ConcatStep(std::vector<std::unique_ptr<Step>> operands)
        : Step(Kind::kText), mOperands(std::move(operands)) {}

    void Run(RecID first) override {
        for (auto& operand : mOperands) operand->Run(first);
        BeginTexts();
        unsigned char* nulls = Nulls();
        unsigned char* left = Left();
        for (std::size_t i = 0; i < kN; ++i) {
            std::size_t const from = get_TextEnd();
            bool isNull = false, isLeft = false;
            for (auto& operand : mOperands) {
                if (operand->Left()[i]) {
                    isLeft = true;
                    break;
                }
                if (operand->Nulls()[i]) {
                    isNull = true;
                    break;
                }
                Append(operand->Text(i));
            }
            // A text past the longest the function makes is its refusal.
            if (!isLeft && !isNull && get_TextEnd() - from > kMaxTextLength) isLeft = true;
            nulls[i] = isNull;
            left[i] = isLeft;
            if (isNull || isLeft)
                DropText(i, from);
            else
                EndText(i, from);
        }
    }

private:
    std::vector<std::unique_ptr<Step>> mOperands;
};

// A field's stored cells of type T, read as its field node reads them.
template <class T>
class FieldStep final : public Step {
public:
    FieldStep(Kind kind, std::unique_ptr<FieldCellRun> run) : Step(kind), mRun(std::move(run)) {}
    // Over join rows: each row's record of join column `column` (from 1).
    FieldStep(Kind kind, std::unique_ptr<FieldCellRun> run, JoinGather const* gather, std::size_t column)
        : Step(kind), mRun(std::move(run)), mGather(gather), mColumn(column) {}

    void Run(RecID first) override {
        if (mGather) {
            if (get_Kind() == Kind::kInt)
                Gather(Values<long long>(), first);
            else
                Gather(Values<double>(), first);
            return;
        }
        unsigned char const* bits = nullptr;
        char const* cells = mRun->ChunkAt(first, bits);
        if (get_Kind() == Kind::kInt)
            Fill(Values<long long>(), cells, bits);
        else
            Fill(Values<double>(), cells, bits);
        // The left flags stay 0 from the step's making on.
    }

private:
    template <class V>
    void Fill(V* out, char const* cells, unsigned char const* bits) {
        unsigned char any = 0;
        for (std::size_t j = 0; j < kN / 8; ++j) any |= bits[j];
        if (any == 0) {
            // No NULL in the chunk (the common case): the numbers alone.
            Convert(out, cells);
            std::memset(Nulls(), 0, kN);
            put_Clear(true);
            return;
        }
        unsigned char* nulls = Nulls();
        for (std::size_t i = 0; i < kN; ++i) {
            T v;
            std::memcpy(&v, cells + i * sizeof(T), sizeof(T));
            bool const isNull = (bits[i / 8] >> (i % 8)) & 1;
            nulls[i] = isNull;
            out[i] = isNull ? V(0) : static_cast<V>(v);
        }
        put_Clear(false);
    }
    // A row without a record of the column is the row path's, which
    // reads it as that path reads a missing record. Where the rows' records
    // stay within few chunks (the join's driving table, in its order) the
    // run reads them a chunk at a time; where they hop from chunk to chunk
    // (the table a join met for each row) each cell is read alone, since a
    // chunk read for it would copy kChunk cells to answer one or two.
    template <class V>
    void Gather(V* out, RecID first) {
        JoinGather const& g = *mGather;
        RecID* ids = mIds.data();
        std::size_t hops = 0;
        RecID chunk = 0;
        for (std::size_t i = 0; i < kN; ++i) {
            std::size_t const row = static_cast<std::size_t>(first - 1) + i;
            RecID const id = row < g.count ? g.rows[row * g.width + mColumn - 1] : 0;
            ids[i] = id;
            if (id == 0) continue;
            RecID const c = (id - 1) / FieldCellRun::kChunk + 1;
            if (c != chunk) ++hops;
            chunk = c;
        }
        if (hops * kCellsPerChunkRead > kN)
            GatherAlone(out, ids);
        else
            GatherByChunks(out, ids);
        FindClear();
    }
    template <class V>
    void GatherByChunks(V* out, RecID const* ids) {
        unsigned char* nulls = Nulls();
        unsigned char* left = Left();
        for (std::size_t i = 0; i < kN; ++i) {
            RecID const id = ids[i];
            char const* cell = id != 0 ? mRun->Cell(id) : nullptr;
            left[i] = id == 0;
            nulls[i] = id != 0 && !cell;
            T v{};
            if (cell) std::memcpy(&v, cell, sizeof(T));
            out[i] = cell ? static_cast<V>(v) : V(0);
        }
    }
    template <class V>
    void GatherAlone(V* out, RecID const* ids) {
        T* cells = mAlone.data();
        unsigned char* nulls = Nulls();
        unsigned char* left = Left();
        mRun->CellsAlone(ids, kN, reinterpret_cast<char*>(cells), nulls);
        for (std::size_t i = 0; i < kN; ++i) {
            left[i] = ids[i] == 0;
            out[i] = nulls[i] || left[i] ? V(0) : static_cast<V>(cells[i]);
        }
    }
    template <class V>
    static void Convert(V* __restrict out, char const* __restrict cells) {
        for (std::size_t i = 0; i < kN; ++i) {
            T v;
            std::memcpy(&v, cells + i * sizeof(T), sizeof(T));
            out[i] = static_cast<V>(v);
        }
    }
    // A chunk read costs about as much as this many cells read alone (a
    // copy of kChunk cells, which lie together, against the file's read
    // call for each).
    static constexpr std::size_t kCellsPerChunkRead = 4;

    std::unique_ptr<FieldCellRun> mRun;
    JoinGather const* mGather = nullptr;
    std::size_t mColumn = 0;
    std::vector<RecID> mIds = std::vector<RecID>(mGather ? kN : 0);
    std::vector<T> mAlone = std::vector<T>(mGather ? kN : 0);  // the cells read alone
};

// A constant (or a bound parameter), read once.
class ConstantStep final : public Step {
public:
    ConstantStep(Kind kind, long long i, double d, bool isNull) : Step(kind) {
        std::fill(Nulls(), Nulls() + kN, static_cast<unsigned char>(isNull));
        put_Clear(!isNull);
        if (kind == Kind::kInt)
            std::fill(Values<long long>(), Values<long long>() + kN, i);
        else
            std::fill(Values<double>(), Values<double>() + kN, d);
    }
    void Run(RecID) override {}
};

// A value one through the statement's run that no constant holds before
// it (an uncorrelated subquery): asked of its node a chunk at a time, the
// node running the subquery where first asked and answering the kept
// value after. A chunk whose value the node refuses (the subquery fails,
// or gives more than one row) is left to the row path, which raises the
// error at the row that reads the value, and not where no row does.
class KeptValueStep final : public Step {
public:
    KeptValueStep(Kind kind, I_ENode& node) : Step(kind), mNode(node) {}

    void Run(RecID) override {
        long long i = 0;
        double d = 0.0;
        bool isNull = false, refused = false;
        try {
            if (get_Kind() == Kind::kInt) i = mNode.llong_val(0);
            else d = mNode.double_val(0);
            isNull = mNode.is_null();
        } catch (...) {
            refused = true;
        }
        if (mFilled && refused == mRefused && isNull == mIsNull && i == mInt &&
            std::memcmp(&d, &mReal, sizeof d) == 0)
            return;
        mFilled = true;
        mRefused = refused;
        mIsNull = isNull;
        mInt = i;
        mReal = d;
        std::memset(Left(), refused, kN);
        std::memset(Nulls(), !refused && isNull, kN);
        put_Clear(!refused && !isNull);
        if (get_Kind() == Kind::kInt)
            std::fill(Values<long long>(), Values<long long>() + kN, i);
        else
            std::fill(Values<double>(), Values<double>() + kN, d);
    }

private:
    I_ENode& mNode;
    // The value the chunk holds, to fill again only where it changed.
    bool mFilled = false, mRefused = false, mIsNull = false;
    long long mInt = 0;
    double mReal = 0.0;
};

enum class Operation { kPlus, kMinus, kTimes, kDivide, kRemainder };

// An arithmetic operator over its operands, as enode_func_arithmetic.cpp
// computes it for the getter of the step's kind.
class OperatorStep final : public Step {
public:
    OperatorStep(Kind kind, Operation op, bool refusesOverflow, std::vector<std::unique_ptr<Step>> operands)
        : Step(kind), mOp(op), mRefuses(refusesOverflow), mOperands(std::move(operands)) {}

    void Run(RecID first) override {
        for (auto& operand : mOperands) operand->Run(first);
        if (get_Kind() == Kind::kInt)
            Combine<long long>();
        else
            Combine<double>();
    }

private:
    // The operands in turn; one left to the row path, or NULL, ends the
    // record there, as the row path stops reading at a NULL.
    template <class T>
    void Combine() {
        T* out = Values<T>();
        unsigned char* nulls = Nulls();
        unsigned char* left = Left();
        bool const sums = mOp == Operation::kPlus;
        bool const divides = mOp == Operation::kDivide || mOp == Operation::kRemainder;
        if (mOperands.size() == 2) {
            // The common form, two operands: the same rule in one pass.
            Step& a = *mOperands[0];
            Step& b = *mOperands[1];
            T const* __restrict x = a.Values<T>();
            T const* __restrict y = b.Values<T>();
            unsigned char const* __restrict al = a.Left();
            unsigned char const* __restrict an = a.Nulls();
            unsigned char const* __restrict bl = b.Left();
            unsigned char const* __restrict bn = b.Nulls();
            if constexpr (std::is_same_v<T, double>) {
                // Reals are never refused: the flags, then every record's
                // result in a loop without branches, then the flags taken
                // over; with no flag on either side (and no divisor to
                // look at), the results alone.
                bool const clear = a.get_Clear() && b.get_Clear() && !divides;
                if (!clear) {
                    MergeFlags(al, an, bl, bn, left, nulls);
                    if (divides)
                        for (std::size_t i = 0; i < kN; ++i) nulls[i] |= !left[i] & (y[i] == 0);
                }
                switch (mOp) {
                    case Operation::kPlus: Map(out, x, y, std::plus<>()); break;
                    case Operation::kMinus: Map(out, x, y, std::minus<>()); break;
                    case Operation::kTimes: Map(out, x, y, std::multiplies<>()); break;
                    case Operation::kDivide: Map(out, x, y, std::divides<>()); break;
                    case Operation::kRemainder:
                        Map(out, x, y, [](double u, double v) { return std::fmod(u, v); });
                        break;
                }
                if (clear) {
                    ClearFlags();
                    return;
                }
                for (std::size_t i = 0; i < kN; ++i)
                    if (left[i] | nulls[i]) out[i] = 0;
                FindClear();
                return;
            }
            if constexpr (std::is_same_v<T, long long>) {
                if (a.get_Clear() && b.get_Clear() && !divides) {
                    // No flag on either side: each result and whether it
                    // passed the range, in a loop without branches; a
                    // result refused goes to the row path.
                    unsigned char const any = Wide(out, x, y, left);
                    if (!mRefuses || any == 0) {
                        ClearFlags();
                        return;
                    }
                    std::memset(nulls, 0, kN);
                    for (std::size_t i = 0; i < kN; ++i)
                        if (left[i]) out[i] = 0;
                    put_Clear(false);
                    return;
                }
            }
            for (std::size_t i = 0; i < kN; ++i) {
                bool isLeft = al[i] || (!an[i] && bl[i]);
                bool const isNull = !isLeft && (an[i] || bn[i] || (divides && y[i] == 0));
                T acc = x[i];
                if (!isLeft && !isNull && !Apply(acc, y[i], mOp)) isLeft = true;
                left[i] = isLeft;
                nulls[i] = isNull;
                out[i] = isNull || isLeft ? T(0) : acc;
            }
            FindClear();
            return;
        }
        for (std::size_t i = 0; i < kN; ++i) {
            T acc = 0;
            bool isNull = false, isLeft = false;
            for (std::size_t k = 0; k < mOperands.size(); ++k) {
                Step& operand = *mOperands[k];
                if (operand.Left()[i]) {
                    isLeft = true;
                    break;
                }
                T const v = operand.Values<T>()[i];
                if (k > 0 && divides && v == 0) {
                    isNull = true;
                    break;
                }
                if (operand.Nulls()[i]) {
                    isNull = true;
                    break;
                }
                if (k == 0 && !sums) {
                    acc = v;
                    continue;
                }
                if (!Apply(acc, v, sums ? Operation::kPlus : mOp)) {
                    isLeft = true;
                    break;
                }
            }
            left[i] = isLeft;
            nulls[i] = isNull;
            out[i] = isNull || isLeft ? T(0) : acc;
        }
        FindClear();
    }

    template <class T, class Op>
    static void Map(T* __restrict out, T const* __restrict x, T const* __restrict y, Op op) {
        for (std::size_t i = 0; i < kN; ++i) out[i] = op(x[i], y[i]);
    }
    // The integers' +, - or * (wrapped, as the builtins leave them) into
    // out and whether each passed the range into past; answers whether
    // any did.
    unsigned char Wide(long long* __restrict out, long long const* __restrict x, long long const* __restrict y,
                       unsigned char* __restrict past) const {
        unsigned char any = 0;
        switch (mOp) {
            case Operation::kPlus:
                for (std::size_t i = 0; i < kN; ++i) any |= past[i] = __builtin_add_overflow(x[i], y[i], &out[i]);
                break;
            case Operation::kMinus:
                for (std::size_t i = 0; i < kN; ++i) any |= past[i] = __builtin_sub_overflow(x[i], y[i], &out[i]);
                break;
            default:
                for (std::size_t i = 0; i < kN; ++i) any |= past[i] = __builtin_mul_overflow(x[i], y[i], &out[i]);
                break;
        }
        return any;
    }

    // acc op= v; false where the row path refuses the result.
    template <class T>
    bool Apply(T& acc, T v, Operation op) const {
        if constexpr (std::is_same_v<T, long long>) {
            using U = unsigned long long;
            long long r = 0;
            bool past = false;
            switch (op) {
                case Operation::kPlus: past = __builtin_add_overflow(acc, v, &r); break;
                case Operation::kMinus: past = __builtin_sub_overflow(acc, v, &r); break;
                case Operation::kTimes: past = __builtin_mul_overflow(acc, v, &r); break;
                case Operation::kDivide:
                    // The smallest integer divided by -1 stays itself.
                    acc = v == -1 ? static_cast<long long>(U(0) - static_cast<U>(acc)) : acc / v;
                    return true;
                case Operation::kRemainder:
                    acc = v == -1 ? 0 : acc % v;
                    return true;
            }
            if (past && mRefuses) return false;
            acc = r;  // the builtins leave the wrapped result
            return true;
        } else {
            switch (op) {
                case Operation::kPlus: acc = acc + v; break;
                case Operation::kMinus: acc = acc - v; break;
                case Operation::kTimes: acc = acc * v; break;
                case Operation::kDivide: acc = acc / v; break;
                case Operation::kRemainder: acc = std::fmod(acc, v); break;
            }
            return true;
        }
    }

    Operation mOp;
    bool mRefuses;
    std::vector<std::unique_ptr<Step>> mOperands;
};

// A comparison of two operands in the reading of its member
// (ENode_Pred_Typed): integers, doubles, or numbers by exact value (each
// side a real or a signed integer by its result type). NULL when the left
// operand is (the right one is then not read) or the right one is; not
// comparable (a NaN among them): only <> holds.
template <std::uint32_t Reading>
class ComparisonStep final : public Step {
public:
    ComparisonStep(std::uint32_t relation, std::unique_ptr<Step> left, std::unique_ptr<Step> right)
        : Step(Kind::kInt), mRelation(relation), mLeft(std::move(left)), mRight(std::move(right)) {}

    // Values that do not compare (a NaN among them) make the answer
    // unknown, as a half of BETWEEN takes them, where a comparison of its
    // own answers false (true for <>).
    void put_UncomparedUnknown() { mUncomparedUnknown = true; }

    void Run(RecID first) override {
        mLeft->Run(first);
        mRight->Run(first);
        long long* __restrict out = Values<long long>();
        unsigned char* __restrict nulls = Nulls();
        unsigned char* __restrict left = Left();
        unsigned char const* __restrict ll = mLeft->Left();
        unsigned char const* __restrict ln = mLeft->Nulls();
        unsigned char const* __restrict rl = mRight->Left();
        unsigned char const* __restrict rn = mRight->Nulls();
        bool clear = mLeft->get_Clear() && mRight->get_Clear();
        if (!clear) MergeFlags(ll, ln, rl, rn, left, nulls);
        // Every record compared (a NULL's number is 0), the flags then
        // taken over: loops without branches the processor runs wide.
        switch (mRelation) {
            case kPredLess: Compare(out, std::less<>()); break;
            case kPredLessEqual: Compare(out, std::less_equal<>()); break;
            case kPredNotEqual: Compare(out, std::not_equal_to<>()); break;
            case kPredGreaterEqual: Compare(out, std::greater_equal<>()); break;
            case kPredGreater: Compare(out, std::greater<>()); break;
            default: Compare(out, std::equal_to<>()); break;
        }
        if (mUncomparedUnknown && (Uncompared(*mLeft) || Uncompared(*mRight))) {
            if (clear) {
                std::memset(left, 0, kN);
                std::memset(nulls, 0, kN);
                clear = false;
            }
            for (Step const* side : {mLeft.get(), mRight.get()}) {
                if (side->get_Kind() != Kind::kReal) continue;
                double const* d = side->Values<double>();
                for (std::size_t i = 0; i < kN; ++i) nulls[i] |= !left[i] & (d[i] != d[i]);
            }
        }
        if (clear) {
            ClearFlags();
            return;
        }
        for (std::size_t i = 0; i < kN; ++i)
            if (left[i] | nulls[i]) out[i] = 0;
        FindClear();
    }

private:
    // out[i] = whether the relation holds for the records' two numbers. A
    // NaN compares false under each relation but <>, which holds: as a
    // comparison that is not comparable holds.
    template <class Relation>
    void Compare(long long* __restrict out, Relation relation) {
        if constexpr (Reading == kReadExact) {
            Step const* real = mLeft->get_Kind() == Kind::kReal ? mLeft.get() : mRight.get();
            Step const* integer = real == mLeft.get() ? mRight.get() : mLeft.get();
            if (real->get_Kind() != Kind::kReal || integer->get_Kind() != Kind::kInt) {
                for (std::size_t i = 0; i < kN; ++i) out[i] = Holds(ThreeWay(i));
                return;
            }
            // A real beside an integer of at most 53 bits compares exactly
            // as two doubles; others by their exact values.
            constexpr long long kExactInDouble = 1LL << 53;
            double const* __restrict d = real->Values<double>();
            long long const* __restrict v = integer->Values<long long>();
            bool const realFirst = real == mLeft.get();
            // A constant's widening serves every chunk.
            bool const constant = dynamic_cast<ConstantStep const*>(integer) != nullptr;
            bool within = constant && mWidenedOnce;
            if (!within) {
                within = true;
                for (std::size_t i = 0; i < kN; ++i) within &= (v[i] >= -kExactInDouble) & (v[i] <= kExactInDouble);
                if (within) for (std::size_t i = 0; i < kN; ++i) mWidened[i] = static_cast<double>(v[i]);
                mWidenedOnce = within && constant;
            }
            if (within) {
                // Every integer exact as a double: the doubles compared.
                if (realFirst)
                    Relate(out, d, mWidened.data(), relation);
                else
                    Relate(out, mWidened.data(), d, relation);
                return;
            }
            for (std::size_t i = 0; i < kN; ++i) {
                if (v[i] < -kExactInDouble || v[i] > kExactInDouble) {
                    out[i] = Holds(ThreeWay(i));
                    continue;
                }
                double const w = static_cast<double>(v[i]);
                out[i] = realFirst ? relation(d[i], w) : relation(w, d[i]);
            }
        } else {
            using T = std::conditional_t<Reading == kReadInt, long long, double>;
            Relate(out, mLeft->Values<T>(), mRight->Values<T>(), relation);
        }
    }
    template <class T, class Relation>
    static void Relate(long long* __restrict out, T const* __restrict l, T const* __restrict r, Relation relation) {
#if defined(__SSE2__)
        // Two doubles a compare: their masks' low bits are the answers
        // (a NaN's as the relation's own).
        if constexpr (std::is_same_v<T, double>) {
            __m128i const one = _mm_set1_epi64x(1);
            for (std::size_t i = 0; i < kN; i += 2) {
                __m128d const a = _mm_loadu_pd(l + i), b = _mm_loadu_pd(r + i);
                __m128d mask;
                if constexpr (std::is_same_v<Relation, std::less<>>) mask = _mm_cmplt_pd(a, b);
                else if constexpr (std::is_same_v<Relation, std::less_equal<>>) mask = _mm_cmple_pd(a, b);
                else if constexpr (std::is_same_v<Relation, std::greater<>>) mask = _mm_cmpgt_pd(a, b);
                else if constexpr (std::is_same_v<Relation, std::greater_equal<>>) mask = _mm_cmpge_pd(a, b);
                else if constexpr (std::is_same_v<Relation, std::not_equal_to<>>) mask = _mm_cmpneq_pd(a, b);
                else mask = _mm_cmpeq_pd(a, b);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(_mm_castpd_si128(mask), one));
            }
            return;
        }
#endif
        for (std::size_t i = 0; i < kN; ++i) out[i] = relation(l[i], r[i]);
    }

    std::uint32_t ThreeWay(std::size_t i) const {
        if constexpr (Reading == kReadExact) {
            // A real beside an integer of at most 53 bits compares exactly
            // as two doubles; others by their exact values.
            constexpr long long kExactInDouble = 1LL << 53;
            Step const* real = mLeft->get_Kind() == Kind::kReal ? mLeft.get() : mRight.get();
            Step const* integer = real == mLeft.get() ? mRight.get() : mLeft.get();
            if (real->get_Kind() == Kind::kReal && integer->get_Kind() == Kind::kInt) {
                long long const v = integer->Values<long long>()[i];
                if (v >= -kExactInDouble && v <= kExactInDouble) {
                    double const d = real->Values<double>()[i], w = static_cast<double>(v);
                    double const l = real == mLeft.get() ? d : w, r = real == mLeft.get() ? w : d;
                    if (d != d) return kCmpNotComparable;
                    return l > r ? kCmpGreater : l < r ? kCmpLess : kCmpEqual;
                }
            }
            return CompareExact(Number(*mLeft, i), Number(*mRight, i));
        } else {
            using T = std::conditional_t<Reading == kReadInt, long long, double>;
            T const l = mLeft->Values<T>()[i], r = mRight->Values<T>()[i];
            if constexpr (Reading == kReadDouble)
                if (l != l || r != r) return kCmpNotComparable;
            return l > r ? kCmpGreater : l < r ? kCmpLess : kCmpEqual;
        }
    }
    static ExactNumber Number(Step& step, std::size_t i) {
        return step.get_Kind() == Kind::kReal ? ExactNumber::Real(step.Values<double>()[i])
                                              : ExactNumber::Signed(step.Values<long long>()[i]);
    }
    bool Holds(std::uint32_t c) const {
        if (c == kCmpNotComparable) return mRelation == kPredNotEqual;
        return RelationHolds(mRelation, c);
    }

    std::uint32_t mRelation;
    std::unique_ptr<Step> mLeft, mRight;
    // Whether a real side holds a NaN in the chunk.
    static bool Uncompared(Step const& side) {
        if (side.get_Kind() != Kind::kReal) return false;
        double const* d = side.Values<double>();
        bool any = false;
        for (std::size_t i = 0; i < kN; ++i) any |= d[i] != d[i];
        return any;
    }

    std::vector<double> mWidened = std::vector<double>(Reading == kReadExact ? kN : 0);
    bool mWidenedOnce = false;
    bool mUncomparedUnknown = false;
};

// AND and OR over their operands in turn, with SQL's three values: the
// deciding value (false for AND, true for OR) ends the record, an unknown
// one does not.
class ConnectiveStep final : public Step {
public:
    ConnectiveStep(bool isAnd, std::vector<std::unique_ptr<Step>> operands)
        : Step(Kind::kInt), mAnd(isAnd), mOperands(std::move(operands)) {}

    void Run(RecID first) override {
        for (auto& operand : mOperands) operand->Run(first);
        long long* out = Values<long long>();
        unsigned char* nulls = Nulls();
        unsigned char* left = Left();
        if (std::all_of(mOperands.begin(), mOperands.end(), [](auto const& o) { return o->get_Clear(); })) {
            // Two values only: the operands' answers combined a whole
            // chunk at a time.
            Truth(out, mOperands[0]->Values<long long>());
            for (std::size_t k = 1; k < mOperands.size(); ++k) Join(out, mOperands[k]->Values<long long>(), mAnd);
            ClearFlags();
            return;
        }
        for (std::size_t i = 0; i < kN; ++i) {
            bool unknown = false, decided = false, isLeft = false;
            for (auto& operand : mOperands) {
                if (operand->Left()[i]) {
                    isLeft = true;
                    break;
                }
                if (operand->Nulls()[i]) {
                    unknown = true;
                    continue;
                }
                if ((operand->Values<long long>()[i] != 0) != mAnd) {
                    decided = true;
                    break;
                }
            }
            left[i] = isLeft;
            nulls[i] = !isLeft && !decided && unknown;
            // AND holds unless decided or unknown; OR holds when decided.
            out[i] = !isLeft && (mAnd ? !decided && !unknown : decided);
        }
        FindClear();
    }

private:
    static void Truth(long long* __restrict out, long long const* __restrict v) {
        for (std::size_t i = 0; i < kN; ++i) out[i] = v[i] != 0;
    }
    static void Join(long long* __restrict out, long long const* __restrict v, bool isAnd) {
        if (isAnd)
            for (std::size_t i = 0; i < kN; ++i) out[i] &= v[i] != 0;
        else
            for (std::size_t i = 0; i < kN; ++i) out[i] |= v[i] != 0;
    }

    bool mAnd;
    std::vector<std::unique_ptr<Step>> mOperands;
};

// BETWEEN as its two halves, tested >= low and tested <= high, with SQL's
// three values: a false half decides (the high one is then not read), an
// unknown one (NULL, or values that do not compare) leaves the answer
// unknown unless the other is false. NOT BETWEEN is its negation.
class BetweenStep final : public Step {
public:
    BetweenStep(bool negated, std::unique_ptr<Step> low, std::unique_ptr<Step> high)
        : Step(Kind::kInt), mNot(negated), mLow(std::move(low)), mHigh(std::move(high)) {}

    void Run(RecID first) override {
        mLow->Run(first);
        mHigh->Run(first);
        long long* __restrict out = Values<long long>();
        long long const* __restrict lv = mLow->Values<long long>();
        long long const* __restrict hv = mHigh->Values<long long>();
        long long const no = mNot ? 1 : 0;
        if (mLow->get_Clear() && mHigh->get_Clear()) {
            for (std::size_t i = 0; i < kN; ++i) out[i] = (lv[i] & hv[i]) ^ no;
            ClearFlags();
            return;
        }
        unsigned char const* ll = mLow->Left();
        unsigned char const* ln = mLow->Nulls();
        unsigned char const* hl = mHigh->Left();
        unsigned char const* hn = mHigh->Nulls();
        unsigned char* left = Left();
        unsigned char* nulls = Nulls();
        for (std::size_t i = 0; i < kN; ++i) {
            bool isLeft = false, isNull = false;
            long long v = no ^ 1;
            if (ll[i])
                isLeft = true;
            else if (!ln[i] && lv[i] == 0)
                v = no;
            else if (hl[i])
                isLeft = true;
            else if (!hn[i] && hv[i] == 0)
                v = no;
            else if (ln[i] || hn[i])
                isNull = true;
            left[i] = isLeft;
            nulls[i] = isNull;
            out[i] = isLeft || isNull ? 0 : v;
        }
        FindClear();
    }

private:
    bool mNot;
    std::unique_ptr<Step> mLow, mHigh;
};

// IS [NOT] NULL: whether the tested value is NULL; never unknown itself.
class IsNullStep final : public Step {
public:
    IsNullStep(bool negated, std::unique_ptr<Step> tested) : Step(Kind::kInt), mNot(negated), mTested(std::move(tested)) {}

    void Run(RecID first) override {
        mTested->Run(first);
        unsigned char const* tn = mTested->Nulls();
        unsigned char const* tl = mTested->Left();
        long long* out = Values<long long>();
        std::memcpy(Left(), tl, kN);
        std::memset(Nulls(), 0, kN);
        unsigned char const no = mNot ? 1 : 0;
        for (std::size_t i = 0; i < kN; ++i) out[i] = (tl[i] ^ 1) & (tn[i] ^ no);
        if (mTested->get_Clear())
            put_Clear(true);
        else
            FindClear();
    }

private:
    bool mNot;
    std::unique_ptr<Step> mTested;
};

// NOT: NULL of NULL, else whether the operand is 0.
class NotStep final : public Step {
public:
    explicit NotStep(std::unique_ptr<Step> operand) : Step(Kind::kInt), mOperand(std::move(operand)) {}

    void Run(RecID first) override {
        mOperand->Run(first);
        long long const* v = mOperand->Values<long long>();
        long long* out = Values<long long>();
        std::memcpy(Nulls(), mOperand->Nulls(), kN);
        std::memcpy(Left(), mOperand->Left(), kN);
        put_Clear(mOperand->get_Clear());
        for (std::size_t i = 0; i < kN; ++i) out[i] = !Nulls()[i] && !Left()[i] && v[i] == 0;
    }

private:
    std::unique_ptr<Step> mOperand;
};

// A value looked up among values that stay for the walk (x [NOT] IN an
// uncorrelated subquery, a correlated EXISTS by its keys, I_ValueSetTest;
// for EXISTS a NULL tested value finds nothing): the tested values computed a
// chunk at a time, each found among the values' keys in the reading the
// condition's own read takes beside them (integers, doubles, exact
// numbers, texts by the collation). Values that alone answer every
// record (none, only NULLs) answer so, the tested values not read, as the
// row path does; a reading the tested kind is not read in, or values not
// kept as a set, leave the records to the row path.
class MembershipStep final : public Step {
public:
    // asReal: an integer tested value computed as a real, for values read
    // as doubles beside it (null for a real or a text).
    MembershipStep(I_ValueSetTest& node, std::unique_ptr<Step> tested, std::unique_ptr<Step> asReal)
        : Step(Kind::kInt), mNode(node), mOwnKind(std::move(tested)), mAsReal(std::move(asReal)), mFound(kN) {}

    void Run(RecID first) override {
        using Answer = ValueLookupSet::Answer;
        ValueLookupSet* set = mNode.TakeValues(first);
        Answer whole = Answer::kNotServed;
        std::uint32_t const reading =
            set ? set->ReadingForRun(mNode.get_TestedValue(), mNode.get_ValuesCollator(), whole) : 0;
        mTested = reading == 0 ? nullptr : TestedIn(reading);
        if (!mTested) {
            AnswerAll(reading == 0 ? whole : Answer::kNotServed);
            return;
        }
        mTested->Run(first);
        unsigned char* __restrict found = mFound.data();
        unsigned char const* tn = mTested->Nulls();
        unsigned char const* tl = mTested->Left();
        Kind const kind = mTested->get_Kind();
        if (kind == Kind::kInt && reading != kReadExact) {
            // A NULL's number is 0: looked up too, its answer then dropped.
            set->HoldIntegers(mTested->Values<long long>(), kN, found);
        } else {
            for (std::size_t i = 0; i < kN; ++i) {
                if (tl[i] || tn[i]) {
                    found[i] = 0;
                    continue;
                }
                found[i] = Holds(*set, reading, i);
            }
        }
        long long* __restrict out = Values<long long>();
        long long const holds = mNode.get_FoundHolds() ? 1 : 0;
        bool const absentUnknown = set->get_AbsentAnswer() == Answer::kUnknown;
        if (mTested->get_Clear() && !absentUnknown && kind != Kind::kReal) {
            for (std::size_t i = 0; i < kN; ++i) out[i] = found[i] ^ holds ^ 1;
            ClearFlags();
            return;
        }
        unsigned char* nulls = Nulls();
        unsigned char* left = Left();
        bool const nullMisses = mNode.get_NullTestedMisses();
        for (std::size_t i = 0; i < kN; ++i) {
            // A NULL, a NaN or a value found in none beside a NULL: unknown
            // (or, where a NULL tested value finds nothing, not found).
            bool const isLeft = tl[i] != 0;
            bool const noKey = !isLeft && (tn[i] || Unordered(i));
            bool const isNull = !isLeft && !nullMisses && (noKey || (!found[i] && absentUnknown));
            bool const hit = found[i] && !noKey;
            left[i] = isLeft;
            nulls[i] = isNull;
            out[i] = isLeft || isNull ? 0 : hit ^ holds ^ 1;
        }
        FindClear();
    }

private:
    // The tested values computed as the row path reads them in the
    // reading: an integer by llong_val, a real (an integer too) by
    // double_val, either as an exact number, a text by str_val; null where
    // no step does.
    Step* TestedIn(std::uint32_t reading) const {
        bool const asDouble = reading == kReadDouble || reading == 9;
        switch (mOwnKind->get_Kind()) {
            case Kind::kInt:
                if (reading == kReadInt || reading == kReadExact) return mOwnKind.get();
                return asDouble ? mAsReal.get() : nullptr;
            case Kind::kReal: return asDouble || reading == kReadExact ? mOwnKind.get() : nullptr;
            case Kind::kText: return reading == kReadText ? mOwnKind.get() : nullptr;
        }
        return nullptr;
    }
    bool Holds(ValueLookupSet const& set, std::uint32_t reading, std::size_t i) const {
        switch (mTested->get_Kind()) {
            case Kind::kInt: return set.HoldsExact(ExactNumber::Signed(mTested->Values<long long>()[i]));
            case Kind::kReal: {
                double const d = mTested->Values<double>()[i];
                if (d != d) return false;
                return reading == kReadExact ? set.HoldsExact(ExactNumber::Real(d)) : set.HoldsReal(d);
            }
            case Kind::kText: {
                std::u16string_view const text = mTested->Text(i);
                return set.HoldsText(text.data(), static_cast<int>(text.size()));
            }
        }
        return false;
    }
    // A NaN equals no key, and is unknown beside every one.
    bool Unordered(std::size_t i) const {
        if (mTested->get_Kind() != Kind::kReal) return false;
        double const d = mTested->Values<double>()[i];
        return d != d;
    }
    // Every record the one answer (kNotServed: left to the row path).
    void AnswerAll(ValueLookupSet::Answer answer) {
        using Answer = ValueLookupSet::Answer;
        if (answer == Answer::kUnknown && mNode.get_NullTestedMisses()) answer = Answer::kMissing;
        long long const holds = mNode.get_FoundHolds() ? 1 : 0;
        std::fill(Values<long long>(), Values<long long>() + kN, answer == Answer::kMissing ? holds ^ 1 : 0);
        std::memset(Nulls(), answer == Answer::kUnknown, kN);
        std::memset(Left(), answer == Answer::kNotServed, kN);
        put_Clear(answer == Answer::kMissing);
    }

    I_ValueSetTest& mNode;
    std::unique_ptr<Step> mOwnKind, mAsReal;
    Step* mTested = nullptr;  // the one of them the chunk reads
    std::vector<unsigned char> mFound;
};

// ---- compiling a tree into steps ----------------------------------------------------------------

struct Compiler {
    // The fields' read counters, one a field leaf: a record served counts
    // as a read of each, as the row path's reads count.
    std::vector<std::uint64_t*> counters;
    // Over join rows: their fields' records taken from here (numbers
    // only; texts and value sets are left to the row path).
    JoinGather const* gather = nullptr;

    std::unique_ptr<Step> Compile(I_ENode* node, Kind kind) {
        if (!node) return nullptr;
        if (kind == Kind::kText) return gather ? nullptr : CompileText(*node);
        if (auto* field = dynamic_cast<ENode_Field*>(node)) return Field(*field, kind);
        if (auto* kept = gather ? dynamic_cast<I_ValueKeptThroughRun*>(node) : nullptr)
            if (kept->get_KeepsValueThroughRun()) return Kept(*node, kind);
        if (node->get_IsLeaf()) return Constant(*node, kind);
        if (auto* op = dynamic_cast<ENode_Func_Oper*>(node)) return Operator(*op, kind);
        // Conditions answer integers (a real reading of one is left alone).
        if (kind != Kind::kInt) return nullptr;
        if (auto* pred = dynamic_cast<ENode_Pred*>(node)) return Predicate(*pred);
        return nullptr;
    }

    std::unique_ptr<Step> Predicate(ENode_Pred& node) {
        std::uint32_t const type = node.get_PredType();
        if (type == kPredAnd || type == kPredOr) {
            if (!dynamic_cast<ENode_Pred_And*>(&node) && !dynamic_cast<ENode_Pred_Or*>(&node)) return nullptr;
            std::vector<std::unique_ptr<Step>> operands;
            for (std::uint32_t i = 1; i <= node.get_ChildCount(); ++i) {
                std::unique_ptr<Step> step = Compile(node.Arg(i), Kind::kInt);
                if (!step) return nullptr;
                operands.push_back(std::move(step));
            }
            if (operands.empty()) return nullptr;
            return std::make_unique<ConnectiveStep>(type == kPredAnd, std::move(operands));
        }
        if (type == kPredNot) {
            if (!dynamic_cast<ENode_Pred_Not*>(&node) || node.get_ChildCount() != 1) return nullptr;
            std::unique_ptr<Step> operand = Compile(node.Arg(1), Kind::kInt);
            return operand ? std::make_unique<NotStep>(std::move(operand)) : nullptr;
        }
        if (type == kPredBetween) {
            auto* between = dynamic_cast<ENode_Pred_Between*>(&node);
            if (!between || node.get_ChildCount() != 3) return nullptr;
            std::unique_ptr<Step> low = Half(*node.Arg(1), *node.Arg(2), kPredGreaterEqual);
            std::unique_ptr<Step> high = low ? Half(*node.Arg(1), *node.Arg(3), kPredLessEqual) : nullptr;
            if (!high) return nullptr;
            return std::make_unique<BetweenStep>(between->get_Not(), std::move(low), std::move(high));
        }
        if (type == kPredIsNull) {
            auto* isNull = dynamic_cast<ENode_Pred_IsNull*>(&node);
            if (!isNull || node.get_ChildCount() != 1) return nullptr;
            // Read in the tested expression's own kind, as the row path
            // reads it.
            I_ENode* tested = node.Arg(1);
            Kind kind = Kind::kInt;
            switch (tested->get_ResultType()) {
                case I_ENode::kString: kind = Kind::kText; break;
                case I_ENode::kDouble: kind = Kind::kReal; break;
                case I_ENode::kMoney: case I_ENode::kArray: return nullptr;
                default: break;
            }
            std::unique_ptr<Step> step = Compile(tested, kind);
            return step ? std::make_unique<IsNullStep>(isNull->get_Not(), std::move(step)) : nullptr;
        }
        if (auto* test = dynamic_cast<I_ValueSetTest*>(&node)) return Membership(*test);
        using Maker = std::unique_ptr<Step> (Compiler::*)(ENode_Pred&);
        for (Maker make : {&Compiler::Comparison<kPredLess>, &Compiler::Comparison<kPredLessEqual>,
                           &Compiler::Comparison<kPredNotEqual>, &Compiler::Comparison<kPredGreaterEqual>,
                           &Compiler::Comparison<kPredGreater>, &Compiler::Comparison<kPredEqual>})
            if (std::unique_ptr<Step> step = (this->*make)(node)) return step;
        return nullptr;
    }

    // The tested value in its own kind: an integer, a real or a text, as
    // the lookup reads it.
    std::unique_ptr<Step> Membership(I_ValueSetTest& test) {
        I_ENode* tested = test.get_TestedValue();
        if (!test.get_LooksUpValues() || !tested || ReadsAsUnsigned64(*tested)) return nullptr;
        Kind kind;
        switch (tested->get_ResultType()) {
            case I_ENode::kInt: kind = Kind::kInt; break;
            case I_ENode::kDouble: kind = Kind::kReal; break;
            case I_ENode::kString: kind = Kind::kText; break;
            default: return nullptr;
        }
        std::unique_ptr<Step> step = Compile(tested, kind);
        if (!step) return nullptr;
        // The same fields' reads: counted once, by the step of its own kind.
        Compiler uncounted;
        uncounted.gather = gather;
        std::unique_ptr<Step> asReal = kind == Kind::kInt ? uncounted.Compile(tested, Kind::kReal) : nullptr;
        return std::make_unique<MembershipStep>(test, std::move(step), std::move(asReal));
    }

    // The comparison of the relation when the node is its member reading
    // integers or doubles.
    template <std::uint32_t Relation>
    std::unique_ptr<Step> Comparison(ENode_Pred& node) {
        if (node.get_PredType() != Relation || node.get_ChildCount() != 2) return nullptr;
        if (dynamic_cast<ENode_Pred_Typed<Relation, kReadInt>*>(&node)) return Compared<kReadInt>(node, Relation);
        if (dynamic_cast<ENode_Pred_Typed<Relation, kReadDouble>*>(&node)) return Compared<kReadDouble>(node, Relation);
        if (dynamic_cast<ENode_Pred_Typed<Relation, kReadExact>*>(&node)) return Compared<kReadExact>(node, Relation);
        return nullptr;
    }

    // Both sides in the kind the member reads them in; by exact value as
    // exact_val reads them: a real by double_val, else a signed integer (an
    // unsigned 64-bit reading is left to the row path).
    template <std::uint32_t Reading>
    std::unique_ptr<ComparisonStep<Reading>> Compared(ENode_Pred& node, std::uint32_t relation) {
        return Compared<Reading>(node.Arg(1), node.Arg(2), relation);
    }
    template <std::uint32_t Reading>
    std::unique_ptr<ComparisonStep<Reading>> Compared(I_ENode* left, I_ENode* right, std::uint32_t relation) {
        std::unique_ptr<Step> sides[2];
        for (std::uint32_t i = 1; i <= 2; ++i) {
            I_ENode* operand = i == 1 ? left : right;
            if (!operand) return nullptr;
            Kind kind = Reading == kReadInt ? Kind::kInt : Kind::kReal;
            if constexpr (Reading == kReadExact) {
                std::uint32_t const type = operand->get_ResultType();
                if (ReadsAsUnsigned64(*operand) || (type != I_ENode::kInt && type != I_ENode::kDouble)) return nullptr;
                kind = type == I_ENode::kDouble ? Kind::kReal : Kind::kInt;
            }
            sides[i - 1] = Compile(operand, kind);
            if (!sides[i - 1]) return nullptr;
        }
        return std::make_unique<ComparisonStep<Reading>>(relation, std::move(sides[0]), std::move(sides[1]));
    }

    // A half of BETWEEN: tested against a bound in the reading the pair
    // shares, as the row path finds it (integers, doubles or exact
    // numbers; the others are left to it).
    std::unique_ptr<Step> Half(I_ENode& tested, I_ENode& bound, std::uint32_t relation) {
        SharedTypeReading shared;
        switch (shared.Of(&tested, &bound)) {
            case kReadInt: return Compared<kReadInt>(&tested, &bound, relation);
            case kReadDouble: return Unknowing(Compared<kReadDouble>(&tested, &bound, relation));
            case kReadExact: return Unknowing(Compared<kReadExact>(&tested, &bound, relation));
            default: return nullptr;
        }
    }
    template <std::uint32_t Reading>
    static std::unique_ptr<Step> Unknowing(std::unique_ptr<ComparisonStep<Reading>> step) {
        if (step) step->put_UncomparedUnknown();
        return step;
    }

    // Text fields, text constants, UPPER and LOWER, CONCAT and || over
    // them.
    std::unique_ptr<Step> CompileText(I_ENode& node) {
        if (node.get_ResultType() != I_ENode::kString) return nullptr;
        if (auto* field = dynamic_cast<ENode_StringField*>(&node)) return TextField(*field);
        if (typeid(node) == typeid(ENode_Str)) {
            String const& text = static_cast<ENode_Str&>(node).get_Text();
            std::u16string_view const units(text.c_str(), static_cast<std::size_t>(text.length()));
            // A zero unit ends a text written into room: such a constant is
            // the row path's.
            if (units.find(u'\0') != std::u16string_view::npos) return nullptr;
            return std::make_unique<TextConstantStep>(units, node.is_null());
        }
        if (auto* map = dynamic_cast<ENode_Func_CaseMap*>(&node)) {
            bool const covered = dynamic_cast<ENode_Func_Upper*>(map) || dynamic_cast<ENode_Func_Lower*>(map);
            if (!covered || map->get_ChildCount() != 1 || !map->get_KeepsAscii()) return nullptr;
            std::unique_ptr<Step> operand = Compile(map->Arg(1), Kind::kText);
            return operand ? std::make_unique<CaseMapStep>(*map, std::move(operand)) : nullptr;
        }
        if (auto* concat = dynamic_cast<ENode_Func_Concat*>(&node)) {
            std::vector<std::unique_ptr<Step>> operands;
            for (std::uint32_t i = 1; i <= concat->get_ChildCount(); ++i) {
                std::unique_ptr<Step> step = Compile(concat->Arg(i), Kind::kText);
                if (!step) return nullptr;
                operands.push_back(std::move(step));
            }
            if (operands.empty()) return nullptr;
            return std::make_unique<ConcatStep>(std::move(operands));
        }
        return nullptr;
    }

    std::unique_ptr<Step> TextField(ENode_StringField& node) {
        if (!node.get_ReadsStoredCells() || dynamic_cast<ENode_TextField*>(&node)) return nullptr;
        I_FieldEx* field = node.get_Field();
        if (!field || (field->get_Type() != kTypeString && field->get_Type() != kTypeVarChar)) return nullptr;
        std::unique_ptr<FieldCellRun> run = FieldCellRun::Make(field);
        if (!run || !run->get_HoldsTexts()) return nullptr;
        run->StopCounting();
        if (auto* counted = dynamic_cast<Field_Imp*>(field)) counters.push_back(&counted->ReadCounter_());
        return std::make_unique<TextFieldStep>(std::move(run));
    }

    std::unique_ptr<Step> Field(ENode_Field& node, Kind kind) {
        if (!node.get_ReadsStoredCells()) return nullptr;
        I_FieldEx* field = node.get_Field();
        if (!field) return nullptr;
        std::size_t const column = node.get_JoinColumnIndex();
        if (gather) {
            if (column == 0 || column > gather->width) return nullptr;
            // A join table's field reads its table's own field at the
            // row's record.
            I_FieldEx* source = field->get_Brother();
            if (!source || source == field || !source->get_TableEx()) return nullptr;
            field = source;
        }
        // The types whose field nodes read the cell's bytes as a number
        // (ENode_Field::Factory); floats only as doubles, since their
        // integer reading saturates.
        std::unique_ptr<Step> step;
        switch (field->get_Type()) {
            case kTypeByte: step = Cells<unsigned char>(field, kind, column); break;
            case kTypeShort: step = Cells<short>(field, kind, column); break;
            case kTypeUShort: step = Cells<unsigned short>(field, kind, column); break;
            case kTypeMedium: case kTypeLong: step = Cells<int>(field, kind, column); break;
            case kTypeUMedium: case kTypeULong: step = Cells<unsigned int>(field, kind, column); break;
            case kTypeLLong: step = Cells<long long>(field, kind, column); break;
            case kTypeFloat: if (kind == Kind::kReal) step = Cells<float>(field, kind, column); break;
            case kTypeDouble: if (kind == Kind::kReal) step = Cells<double>(field, kind, column); break;
            default: break;
        }
        if (step)
            if (auto* counted = dynamic_cast<Field_Imp*>(field)) counters.push_back(&counted->ReadCounter_());
        return step;
    }

    template <class T>
    std::unique_ptr<Step> Cells(I_FieldEx* field, Kind kind, std::size_t column) {
        std::unique_ptr<FieldCellRun> run = FieldCellRun::Make(field);
        if (!run || run->get_HoldsTexts() || run->get_Width() != sizeof(T)) return nullptr;
        // This walk counts the reads it serves.
        run->StopCounting();
        if (gather)
            return std::make_unique<FieldStep<T>>(kind, std::move(run), gather, column);
        return std::make_unique<FieldStep<T>>(kind, std::move(run));
    }

    std::unique_ptr<Step> Constant(I_ENode& node, Kind kind) {
        std::uint32_t const type = node.get_ResultType();
        // Constants, bound parameters among them, keep their value through
        // a walk (a leaf reads no other node).
        if (!node.is_const() || node.is_fieldDependent()) return nullptr;
        if (type != I_ENode::kInt && type != I_ENode::kDouble) return nullptr;
        // A constant the row path would refuse is left to it.
        try {
            if (kind == Kind::kInt) {
                long long const v = node.llong_val(0);
                return std::make_unique<ConstantStep>(kind, v, 0.0, node.is_null());
            }
            double const v = node.double_val(0);
            return std::make_unique<ConstantStep>(kind, 0, v, node.is_null());
        } catch (...) {
            return nullptr;
        }
    }

    // Over join rows, a value kept through the run is read as the run
    // reaches it (a join with no row to judge never runs its subquery).
    // Over one table's records it is left to the row path (a correlated
    // EXISTS there is a lookup of its own).
    std::unique_ptr<Step> Kept(I_ENode& node, Kind kind) {
        std::uint32_t const type = node.get_ResultType();
        if (type != I_ENode::kInt && type != I_ENode::kDouble) return nullptr;
        return std::make_unique<KeptValueStep>(kind, node);
    }

    std::unique_ptr<Step> Operator(ENode_Func_Oper& node, Kind kind) {
        // A date shifted by days is the date functions' business.
        if (node.ShiftedDateOperand() != 0 || node.get_ChildCount() == 0) return nullptr;
        Operation op;
        if (dynamic_cast<ENode_Func_Plus*>(&node)) op = Operation::kPlus;
        else if (dynamic_cast<ENode_Func_Minus*>(&node)) op = Operation::kMinus;
        else if (dynamic_cast<ENode_Func_Mult*>(&node)) op = Operation::kTimes;
        else if (dynamic_cast<ENode_Func_Div*>(&node)) op = Operation::kDivide;
        else if (dynamic_cast<ENode_Func_Mod*>(&node)) op = Operation::kRemainder;
        else return nullptr;
        if (node.get_ChildCount() < 2 && op != Operation::kPlus) return nullptr;
        std::vector<std::unique_ptr<Step>> operands;
        bool unsignedOperand = false;
        for (std::uint32_t i = 1; i <= node.get_ChildCount(); ++i) {
            I_ENode* operand = node.Arg(i);
            unsignedOperand = unsignedOperand || (operand && ReadsAsUnsigned64(*operand));
            std::unique_ptr<Step> step = Compile(operand, kind);
            if (!step) return nullptr;
            operands.push_back(std::move(step));
        }
        // A 64-bit INT result past its range is refused; one that reads
        // unsigned (an operand does) is the row path's, exact there.
        if (unsignedOperand && node.get_ResultType() == I_ENode::kInt) return nullptr;
        bool const refuses = node.get_ResultType() == I_ENode::kInt;
        return std::make_unique<OperatorStep>(kind, op, refuses, std::move(operands));
    }
};

class ExpressionRun final : public ValueRun {
public:
    ExpressionRun(std::unique_ptr<Step> root, std::vector<std::uint64_t*> counters)
        : mRoot(std::move(root)), mCounters(std::move(counters)) {}

    bool Read(RecID id, I_Value& value) override {
        std::size_t const i = Reach(id);
        if (mRoot->Left()[i]) return false;
        Count();
        bool const isNull = mRoot->Nulls()[i] != 0;
        if (mRoot->get_Kind() == Kind::kInt) {
            value.put_LLong(mRoot->Values<long long>()[i]);
        } else if (mRoot->get_Kind() == Kind::kReal) {
            value.put_Double(mRoot->Values<double>()[i]);
        } else if (!isNull) {
            std::u16string_view const text = mRoot->Text(i);
            value.put_String(text.data(), text.data() + text.size());
        }
        value.put_IsNull(isNull);
        return true;
    }

    int ReadBits(RecID id, std::uint64_t& bits) override {
        std::size_t const i = Reach(id);
        Kind const kind = mRoot->get_Kind();
        if (mRoot->Left()[i] || kind == Kind::kText) return -1;
        Count();
        if (mRoot->Nulls()[i]) return 1;
        bits = kind == Kind::kInt ? std::bit_cast<std::uint64_t>(mRoot->Values<long long>()[i])
                                  : std::bit_cast<std::uint64_t>(mRoot->Values<double>()[i]);
        return 0;
    }

    signed char const* ChunkHolds(RecID first) override {
        Reach(first);
        Kind const kind = mRoot->get_Kind();
        if (mRoot->get_Clear() && kind == Kind::kInt) {
            Truth(mHolds.data(), mRoot->Values<long long>());
            return mHolds.data();
        }
        unsigned char const* left = mRoot->Left();
        unsigned char const* nulls = mRoot->Nulls();
        for (std::size_t i = 0; i < kN; ++i) {
            if (left[i] || kind == Kind::kText) {
                mHolds[i] = -1;
                continue;
            }
            bool const nonzero = kind == Kind::kInt ? mRoot->Values<long long>()[i] != 0 : mRoot->Values<double>()[i] != 0;
            mHolds[i] = !nulls[i] && nonzero;
        }
        return mHolds.data();
    }
    RecID get_ChunkSize() const override { return kN; }
    void CountReads(std::uint64_t records) override {
        for (std::uint64_t* c : mCounters) *c += records;
    }

    std::size_t AppendCells(RecID const* ids, std::size_t count, I_Value& value, ColumnRun& run) override {
        Form const form = FormOf(value);
        if (form == Form::kValue) return ValueRun::AppendCells(ids, count, value, run);
        std::size_t const base = run.size();
        run.ends.resize(base + count);
        run.nulls.resize(base + count);
        std::size_t used = run.bytes.size();
        if (form != Form::kUnits) run.bytes.resize(used + 8 * count);
        std::size_t const most = form == Form::kUnits ? value.get_MaxChars() : 0;
        std::size_t k = 0;
        bool leaves = false;
        while (k < count && !leaves) {
            Reach(ids[k]);
            unsigned char const* left = mRoot->Left();
            unsigned char const* nulls = mRoot->Nulls();
            // The records of the chunk reached, while the ids stay in it.
            for (; k < count && ids[k] >= mFirst && ids[k] - mFirst < kN; ++k) {
                std::size_t const i = static_cast<std::size_t>(ids[k] - mFirst);
                if ((leaves = left[i] != 0)) break;
                // The marks came in as false (not NULL); a NULL keeps no bytes.
                if (nulls[i] != 0) {
                    run.nulls[base + k] = true;
                } else if (form == Form::kUnits) {
                    // As the value takes a text: at most its longest. A
                    // step's texts hold no zero unit, where the value's
                    // take would end (a field's run ends its texts before
                    // one, a constant with one is left to the row path).
                    std::u16string_view const text = mRoot->Text(i).substr(0, most);
                    std::size_t const n = 2 * text.size();
                    if (run.bytes.size() < used + n) run.bytes.resize(std::max(2 * run.bytes.size(), used + n));
                    if (n != 0) std::memcpy(run.bytes.data() + used, text.data(), n);
                    used += n;
                } else if (form == Form::kInt64) {
                    std::memcpy(run.bytes.data() + used, &mRoot->Values<long long>()[i], 8);
                    used += 8;
                } else {
                    std::memcpy(run.bytes.data() + used, &mRoot->Values<double>()[i], 8);
                    used += 8;
                }
                run.ends[base + k] = static_cast<std::uint32_t>(used);
            }
        }
        run.bytes.resize(used);
        run.ends.resize(base + k);
        run.nulls.resize(base + k);
        CountReads(k);
        return k;
    }

    int Holds(RecID id) override {
        std::size_t const i = Reach(id);
        if (mRoot->Left()[i] || mRoot->get_Kind() == Kind::kText) return -1;
        Count();
        if (mRoot->Nulls()[i]) return 0;
        if (mRoot->get_Kind() == Kind::kInt) return mRoot->Values<long long>()[i] != 0;
        return mRoot->Values<double>()[i] != 0;
    }

private:
    // How a value of the kind the run computes keeps its cell: a 64-bit
    // integer's or a double's 8 bytes, a text's UTF-16 units, or (any
    // other value) only the value itself knows.
    enum class Form { kInt64, kDouble, kUnits, kValue };
    Form FormOf(I_Value const& value) const {
        if (!value.get_IsNullable()) return Form::kValue;
        switch (mRoot->get_Kind()) {
            case Kind::kInt:
                return value.get_Type() == kTypeLLong && value.get_BinaryRepresentationByteLength() == 8 ? Form::kInt64
                                                                                                        : Form::kValue;
            case Kind::kReal:
                return value.get_Type() == kTypeDouble && value.get_BinaryRepresentationByteLength() == 8 ? Form::kDouble
                                                                                                         : Form::kValue;
            case Kind::kText: return value.QueryInterface(IID_Value_string) ? Form::kUnits : Form::kValue;
        }
        return Form::kValue;
    }

    static void Truth(signed char* __restrict holds, long long const* __restrict v) {
        for (std::size_t i = 0; i < kN; ++i) holds[i] = v[i] != 0;
    }
    // The place of record id in the chunk computed for it.
    std::size_t Reach(RecID id) {
        if (mFirst == 0 || id < mFirst || id - mFirst >= kN || mEpoch != cell_copies::Epoch()) {
            mFirst = (id - 1) / kN * kN + 1;
            mEpoch = cell_copies::Epoch();
            mRoot->Run(mFirst);
        }
        return static_cast<std::size_t>(id - mFirst);
    }
    void Count() {
        for (std::uint64_t* c : mCounters) ++*c;
    }

    cell_copies::StHeld mHeld;
    std::unique_ptr<Step> mRoot;
    std::vector<std::uint64_t*> mCounters;
    std::vector<signed char> mHolds = std::vector<signed char>(kN);
    RecID mFirst = 0;
    std::uint64_t mEpoch = 0;
};

// A join condition over rows of records: each chunk of rows computed
// once, its fields' values gathered by the rows' records. A table's
// records met in order (the inner side of a pairing) are read a chunk of
// cells at a time, the same record met again (the outer side) from the
// chunk already read.
class JoinExpressionRun final : public JoinRowsRun {
public:
    JoinExpressionRun(std::unique_ptr<JoinGather> gather, std::unique_ptr<Step> root,
                      std::vector<std::uint64_t*> counters)
        : mGather(std::move(gather)), mRoot(std::move(root)), mCounters(std::move(counters)) {}

    void Answer(RecID const* rows, std::size_t count, signed char* holds) override {
        cell_copies::StHeld held;
        mGather->rows = rows;
        mGather->count = count;
        std::uint64_t served = 0;
        try {
            Compute(count, holds, served);
        } catch (...) {
            // A value set whose subquery fails: these rows are the row
            // path's, which raises the error where a row reads it.
            std::fill(holds, holds + count, static_cast<signed char>(-1));
            served = 0;
        }
        for (std::uint64_t* c : mCounters) *c += served;
        mGather->rows = nullptr;
        mGather->count = 0;
    }

private:
    void Compute(std::size_t count, signed char* holds, std::uint64_t& served) {
        for (std::size_t first = 0; first < count; first += kN) {
            mRoot->Run(static_cast<RecID>(first + 1));
            std::size_t const n = std::min(kN, count - first);
            unsigned char const* left = mRoot->Left();
            unsigned char const* nulls = mRoot->Nulls();
            long long const* values = mRoot->Values<long long>();
            for (std::size_t i = 0; i < n; ++i) {
                signed char const h = left[i] ? -1 : static_cast<signed char>(!nulls[i] && values[i] != 0);
                holds[first + i] = h;
                served += h >= 0;
            }
        }
    }

    std::unique_ptr<JoinGather> mGather;  // the steps hold it by address
    std::unique_ptr<Step> mRoot;
    std::vector<std::uint64_t*> mCounters;
};

std::unique_ptr<JoinRowsRun> MakeJoinExpressionRun(I_ENode* condition, std::size_t width) {
    if (!condition || width == 0) return nullptr;
    auto gather = std::make_unique<JoinGather>();
    gather->width = width;
    Compiler compiler;
    compiler.gather = gather.get();
    std::unique_ptr<Step> root = compiler.Compile(condition, Kind::kInt);
    if (!root || root->get_Kind() != Kind::kInt) return nullptr;
    return std::make_unique<JoinExpressionRun>(std::move(gather), std::move(root), std::move(compiler.counters));
}

struct ValueRunHookInstaller {
    ValueRunHookInstaller() {
        pMakeValueRun = MakeExpressionRun;
        pMakeJoinRowsRun = MakeJoinExpressionRun;
    }
} const gValueRunHookInstaller;

}  // namespace

std::unique_ptr<ValueRun> MakeExpressionRun(I_ENode* tree, I_Value const* target) {
    if (!tree) return nullptr;
    Kind kind = Kind::kInt;
    if (target) {
        switch (target->get_Category()) {
            case vcIntegerType: kind = Kind::kInt; break;
            case vcRealType: kind = Kind::kReal; break;
            case vcStringType: kind = Kind::kText; break;
            default: return nullptr;
        }
    }
    Compiler compiler;
    std::unique_ptr<Step> root = compiler.Compile(tree, kind);
    // A lone field is the column runs' business.
    if (!root || dynamic_cast<ENode_Field*>(tree)) return nullptr;
    return std::make_unique<ExpressionRun>(std::move(root), std::move(compiler.counters));
}

}  // namespace orx
