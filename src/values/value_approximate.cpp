// Float and double values: comparisons, index forms, text and streams.
#include "values/value_approximate.h"
#include "values/value_money.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "zshared/values/convert_value.h"
#include "zshared/streams/i_packet.h"
#include "zshared/streams/i_stream.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/value_factory.h"

namespace orx {

std::uint16_t gFloatDefaultPrecision = 7;
std::uint16_t gFloatDefaultScale = 2;
std::uint16_t gDoubleDefaultPrecision = 15;
std::uint16_t gDoubleDefaultScale = 2;

namespace {

// The unsigned integer of the same width, for byte swaps of the raw bytes.
template <class T>
using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

template <class T>
T Load(void const* p, bool swap) {
    Bits<T> b;
    std::memcpy(&b, p, sizeof(T));
    if (swap) {
        if constexpr (sizeof(T) == 4)
            b = __builtin_bswap32(b);
        else
            b = __builtin_bswap64(b);
    }
    T v;
    std::memcpy(&v, &b, sizeof(T));
    return v;
}

template <class T>
void Store(T v, void* p, bool swap) {
    Bits<T> b;
    std::memcpy(&b, &v, sizeof(T));
    if (swap) {
        if constexpr (sizeof(T) == 4)
            b = __builtin_bswap32(b);
        else
            b = __builtin_bswap64(b);
    }
    std::memcpy(p, &b, sizeof(T));
}

// NaN sorts after every number and equals itself, so orders stay total.
template <class T>
int Compare3(T a, T b) {
    bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
    if (a == b) return 0;
    return a < b ? -1 : 1;
}

// Truncates toward zero into I, stopping at I's limits; NaN gives 0.
template <class I, class T>
I ToInteger(T v) {
    if (std::isnan(v)) return 0;
    long double d = std::trunc(static_cast<long double>(v));
    if (d <= static_cast<long double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (d >= static_cast<long double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(d);
}

template <class T>
std::string Format(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <class Ch>
std::string Narrow(Ch const* b, Ch const* e) {
    std::string s;
    if (!b) return s;
    for (Ch const* p = b; (e == nullptr || p < e) && *p != 0; ++p) {
        auto c = static_cast<std::uint32_t>(*p);
        s.push_back(c < 128 ? static_cast<char>(c) : '?');
    }
    return s;
}

template <class Ch>
Ch* WriteText(std::string const& text, Ch* out, int maxChars) {
    if (out == nullptr || maxChars < 1) return nullptr;
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(maxChars));
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<Ch>(text[i]);
    out[n] = 0;
    return out + n;
}

}  // namespace

template <class T, std::uint32_t C>
void* Value_Approximate<T, C>::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Self*>(this);
    switch (iid) {
        case IID_I_Value: return static_cast<I_Value*>(self);
        case IID_I_Serializable: return static_cast<I_Serializable*>(self);
        case IID_I_ValueApproximate: return static_cast<I_ValueApproximate*>(self);
        default: return nullptr;
    }
}

template <class T, std::uint32_t C>
smart_ptr<I_Value> Value_Approximate<T, C>::Clone(bool inCopyData) const {
    Self* copy = inCopyData ? MakeCopy_() : MakeEmpty_();
    smart_ptr<I_Value> result(static_cast<I_Value*>(copy));
    if (!inCopyData) copy->put_IsNull(true);
    copy->put_IsRemote(mIsRemote);
    return result;
}

template <class T, std::uint32_t C>
String Value_Approximate<T, C>::get_TypeString(char const* inLocale) const {
    return TypeCode2String(C, inLocale);
}

template <class T, std::uint32_t C>
void Value_Approximate<T, C>::Assign(I_Value const& inSource) {
    if (mColumn)
        AssignBoundValue(inSource, *this);
    else
        AssignValue(inSource, *this);
}

template <class T, std::uint32_t C>
std::uint32_t Value_Approximate<T, C>::CopyToIndex(void* outDest, bool inSwap) const {
    Store(mValue, outDest, inSwap);
    return kWidth;
}

template <class T, std::uint32_t C>
void Value_Approximate<T, C>::CopyFromIndex(void const* inSource, bool inSwap) {
    mValue = Load<T>(inSource, inSwap);
}

template <class T, std::uint32_t C>
int Value_Approximate<T, C>::Compare(I_Value const& inOther, COMPARE_TYPE) const {
    if (inOther.get_IsNull()) return 1;
    if (inOther.get_Type() == C) return Compare3(mValue, Load<T>(inOther.begin(), false));
    return Compare3(static_cast<double>(mValue), inOther.get_Double());
}

template <class T, std::uint32_t C>
int Value_Approximate<T, C>::CompareToIndexValue(I_Value const& inTestValue, void const* inStored, std::uint32_t,
                                                 bool inSwap) const {
    return Compare3(Load<T>(inTestValue.begin(), false), Load<T>(inStored, inSwap));
}

template <class T, std::uint32_t C>
int Value_Approximate<T, C>::CompareIndexValues(void const* inLeft, void const* inRight, bool inSwap) const {
    return Compare3(Load<T>(inLeft, inSwap), Load<T>(inRight, inSwap));
}

template <class T, std::uint32_t C>
String Value_Approximate<T, C>::get_String(int inMaxChars) const {
    if (inMaxChars == 0) return String();
    std::string s = Format(mValue);
    if (inMaxChars > 0 && s.size() > static_cast<std::size_t>(inMaxChars)) s.resize(inMaxChars);
    return String::fromUtf8(s);
}

template <class T, std::uint32_t C>
char* Value_Approximate<T, C>::get_String(char* outBuffer, int inMaxChars) const {
    return WriteText(Format(mValue), outBuffer, inMaxChars < 0 ? static_cast<int>(get_MaxChars()) : inMaxChars);
}

template <class T, std::uint32_t C>
char16_t* Value_Approximate<T, C>::get_String(char16_t* outBuffer, int inMaxChars) const {
    return WriteText(Format(mValue), outBuffer, inMaxChars < 0 ? static_cast<int>(get_MaxChars()) : inMaxChars);
}

// Leading blanks are skipped; text that is not a number gives 0.
template <class T, std::uint32_t C>
void Value_Approximate<T, C>::ReadText_(std::string const& text) {
    char const* p = text.c_str();
    char* end = nullptr;
    double d = std::strtod(p, &end);
    if (end != p) CheckFits(d);
    mValue = end == p ? T(0) : static_cast<T>(d);
}

template <class T, std::uint32_t C>
void Value_Approximate<T, C>::put_String(String const& inText) {
    ReadText_(inText.toUtf8());
}

template <class T, std::uint32_t C>
void Value_Approximate<T, C>::put_String(char16_t const* inBegin, char16_t const* inEnd) {
    ReadText_(Narrow(inBegin, inEnd));
}

template <class T, std::uint32_t C>
void Value_Approximate<T, C>::put_String(char const* inBegin, char const* inEnd) {
    ReadText_(Narrow(inBegin, inEnd));
}

template <class T, std::uint32_t C>
long long Value_Approximate<T, C>::get_LLong() const {
    return ToInteger<long long>(mValue);
}

template <class T, std::uint32_t C>
unsigned long long Value_Approximate<T, C>::get_ULLong() const {
    return ToInteger<unsigned long long>(mValue);
}

template <class T, std::uint32_t C>
void Value_Approximate<T, C>::SwapBytes(void const* inSource, void* outDest) const {
    Store(Load<T>(inSource, true), outDest, false);
}

template <class T, std::uint32_t C>
void Value_Approximate<T, C>::From(smart_ptr<I_IStream> inStream, bool) {
    if (inStream) inStream->get(mValue);
}

template <class T, std::uint32_t C>
void Value_Approximate<T, C>::From(I_PacketRcv* inPacket, bool) {
    if (!inPacket) return;
    double d = 0;
    inPacket->get(d);
    mValue = static_cast<T>(d);
}

template <class T, std::uint32_t C>
void Value_Approximate<T, C>::To(smart_ptr<I_OStream> inStream, bool) const {
    if (inStream) inStream->put(mValue);
}

template <class T, std::uint32_t C>
void Value_Approximate<T, C>::To(I_PacketSnd* inPacket, bool) const {
    if (inPacket) inPacket->put(static_cast<double>(mValue));
}

template class Value_Approximate<float, kTypeFloat>;
template class Value_Approximate<double, kTypeDouble>;
template class Value_Approximate_Null<float, kTypeFloat>;
template class Value_Approximate_Null<double, kTypeDouble>;

namespace internal {
namespace {

template <class Plain, class Nullable>
smart_ptr<I_Value> MakeApproximate(std::uint32_t, std::uint32_t flags, void* arg1, void* arg2, std::uint16_t p,
                                   std::uint16_t s) {
    if (arg1) p = *static_cast<std::uint16_t const*>(arg1);
    if (arg2) s = *static_cast<std::uint16_t const*>(arg2);
    if (flags & kValueNullable) return smart_ptr<I_Value>(static_cast<I_Value*>(new Nullable(p, s)));
    return smart_ptr<I_Value>(static_cast<I_Value*>(new Plain(p, s)));
}

smart_ptr<I_Value> MakeFloat(std::uint32_t t, std::uint32_t f, void* a1, void* a2) {
    return MakeApproximate<Value_float, Value_float_null>(t, f, a1, a2, gFloatDefaultPrecision, gFloatDefaultScale);
}

smart_ptr<I_Value> MakeDouble(std::uint32_t t, std::uint32_t f, void* a1, void* a2) {
    return MakeApproximate<Value_double, Value_double_null>(t, f, a1, a2, gDoubleDefaultPrecision,
                                                            gDoubleDefaultScale);
}

smart_ptr<I_Value> MakeMoney(std::uint32_t t, std::uint32_t f, void* a1, void* a2) {
    return MakeApproximate<Value_money, Value_money_null>(t, f, a1, a2, gDoubleDefaultPrecision, 2);
}

}  // namespace

void RegisterApproximateValues() {
    RegisterValueMaker(kTypeFloat, MakeFloat);
    RegisterValueMaker(kTypeDouble, MakeDouble);
    RegisterValueMaker(kTypeDouble2, MakeDouble);
    RegisterValueMaker(kTypeMoney, MakeMoney);
}

}  // namespace internal
}  // namespace orx

namespace orx {

template class Value_Approximate<double, kTypeMoney>;
template class Value_Approximate_Null<double, kTypeMoney>;

smart_ptr<I_Value> MakeMoneyValue(bool nullable) {
    if (nullable) {
        auto* value = new Value_money_null(gDoubleDefaultPrecision, gDoubleDefaultScale);
        value->put_IsNull(true);
        return smart_ptr<I_Value>(static_cast<I_Value*>(value));
    }
    return smart_ptr<I_Value>(static_cast<I_Value*>(new Value_money(gDoubleDefaultPrecision, gDoubleDefaultScale)));
}

}  // namespace orx
