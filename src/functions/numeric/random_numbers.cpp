// Random numbers.
#include "functions/numeric/random_numbers.h"

#include <string>

#include "expressions/functions/func_factory.h"
#include "kernel/errors/exceptions.h"
#include "zshared/codecs/random.h"

namespace orx {
namespace {

// Evaluates three kinds of random-number node, building a new generator for each value so that no
// generator state passes from one record to the next. The two ranged nodes work alike: Preprocess
// reads constant bounds once and stores them with a null flag, and the value getter then fetches
// the remaining bounds per record, minimum first, before it scales the draw. The bound helpers
// report a null through mIsNull, which the getter tests after each call. Registration at the end
// ties the SQL names to the node makers.
char const kRangeHelp[] = "Returns the random value in [minValue, maxValue] range.";

}  // namespace

ENode_Func_Rand::ENode_Func_Rand() {
    put_Name("Rand");
    put_ArgLimits(0, 1);
    put_Descriptions("[N]", "Returns the random value in 0-1 range. If a constant integer argument N is specified, it "
                            "is used as the seed value, which produces a repeatable sequence of column values.");
    put_Volatility(kVolatile);
}

// The argument's value is read before its null flag, since the flag describes the latest read.
// Without an argument the generator keeps its default construction.
double ENode_Func_Rand::double_val(RecID id) {
    Random random;
    if (get_ChildCount() >= 1) {
        auto n = static_cast<std::uint32_t>(Arg(1)->long_val(id));
        mIsNull = Arg(1)->is_null();
        if (mIsNull) return 0.0;
        // Both seed words depend on N alone, in unsigned arithmetic that wraps modulo 2^32, so a
        // negative N is valid: N = 0 gives 55555555 and 0, N = 1 gives 55621092 and 268435457.
        random.Init(n * 65537u + 55555555u, n * 268435457u);
    }
    mIsNull = false;
    return random.Value();
}

// ---- RAND_INT -----------------------------------------------------------------------

ENode_Func_Rand_Int::ENode_Func_Rand_Int() {
    put_Name("Rand_Int");
    put_ArgLimits(2, 2);
    put_Descriptions("minValue, maxValue", kRangeHelp);
    put_Volatility(kVolatile);
}

// The flags are cleared first, so preparing a node again drops bounds kept from an earlier pass.
// Constants are read with record 0.
smart_ptr<I_ENode> ENode_Func_Rand_Int::Preprocess(Environment* env) {
    ENode_Func_Int::Preprocess(env);
    mMinConst = mMaxConst = mConstNull = false;
    if (Arg(1)->is_const()) {
        mMin = Arg(1)->long_val(0);
        mConstNull = Arg(1)->is_null();
        mMinConst = true;
    }
    // Once the minimum is a constant NULL the result is settled, so the maximum is not read.
    if (!mConstNull && Arg(2)->is_const()) {
        mMax = Arg(2)->long_val(0);
        mConstNull = Arg(2)->is_null();
        mMaxConst = true;
    }
    return nullptr;
}

// For a constant bound mIsNull stays untouched, so the caller must set it beforehand.
void ENode_Func_Rand_Int::CalculateMinValue(RecID id) {
    if (mMinConst) return;
    mMin = Arg(1)->long_val(id);
    mIsNull = Arg(1)->is_null();
}

void ENode_Func_Rand_Int::CalculateMaxValue(RecID id) {
    if (mMaxConst) return;
    mMax = Arg(2)->long_val(id);
    mIsNull = Arg(2)->is_null();
}

int ENode_Func_Rand_Int::long_val(RecID id) {
    mIsNull = mConstNull;
    if (mIsNull) return 0;
    CalculateMinValue(id);
    if (mIsNull) return 0;
    CalculateMaxValue(id);
    if (mIsNull) return 0;
    if (mMax < mMin) {
        std::string text = std::to_string(mMin) + ", " + std::to_string(mMax);
        throw xMethodError(0x9050B, get_NodeName(), text.c_str());
    }
    // The span in 64 bits: RAND_INT(INT_MIN, INT_MAX) has 2^32 values.
    long long span = static_cast<long long>(mMax) - mMin + 1;
    double v = Random().Value();
    // The draw is below 1, so the offset runs from 0 to span - 1: bounds 1 and 6 give span 6, and
    // a draw of 0.5 gives 1 + 3 = 4.
    return static_cast<int>(mMin + static_cast<long long>(static_cast<double>(span) * v));
}

// ---- RAND_DOUBLE --------------------------------------------------------------------

ENode_Func_Rand_Double::ENode_Func_Rand_Double() {
    put_Name("Rand_Double");
    put_ArgLimits(2, 2);
    put_Descriptions("minValue, maxValue", kRangeHelp);
    put_Volatility(kVolatile);
}

smart_ptr<I_ENode> ENode_Func_Rand_Double::Preprocess(Environment* env) {
    ENode_Func_Double::Preprocess(env);
    mMinConst = mMaxConst = mConstNull = false;
    if (Arg(1)->is_const()) {
        mMin = Arg(1)->double_val(0);
        mConstNull = Arg(1)->is_null();
        mMinConst = true;
    }
    if (!mConstNull && Arg(2)->is_const()) {
        mMax = Arg(2)->double_val(0);
        mConstNull = Arg(2)->is_null();
        mMaxConst = true;
    }
    return nullptr;
}

void ENode_Func_Rand_Double::CalculateMinValue(RecID id) {
    if (mMinConst) return;
    mMin = Arg(1)->double_val(id);
    mIsNull = Arg(1)->is_null();
}

void ENode_Func_Rand_Double::CalculateMaxValue(RecID id) {
    if (mMaxConst) return;
    mMax = Arg(2)->double_val(id);
    mIsNull = Arg(2)->is_null();
}

double ENode_Func_Rand_Double::double_val(RecID id) {
    mIsNull = mConstNull;
    if (mIsNull) return 0.0;
    CalculateMinValue(id);
    if (mIsNull) return 0.0;
    CalculateMaxValue(id);
    if (mIsNull) return 0.0;
    if (mMax < mMin) {
        String text;
        text << mMin << ", " << mMax;
        throw xMethodError(0x9050B, String(get_NodeName()), text);
    }
    // No 1 is added to the width here, unlike the integer form: bounds 2 and 6 with a draw of 0.25
    // give 3.
    return mMin + Random().Value() * (mMax - mMin);
}

// ---- registry -----------------------------------------------------------------------

namespace {

template <class T>
ENode_Func* Make() {
    return new T;
}

}  // namespace

ORX_REGISTER_FUNC("rand", Make<ENode_Func_Rand>);
ORX_REGISTER_FUNC("rand_int", Make<ENode_Func_Rand_Int>);
// An alias: its nodes still carry the name Rand_Int.
ORX_REGISTER_FUNC("next_int_rand", Make<ENode_Func_Rand_Int>);
ORX_REGISTER_FUNC("rand_double", Make<ENode_Func_Rand_Double>);
ORX_REGISTER_FUNC("next_double_rand", Make<ENode_Func_Rand_Double>);

}  // namespace orx
