#include "values/value_array.h"

#include <algorithm>
#include <cstring>

#include "zshared/values/convert_value.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/value_factory.h"

namespace orx {

namespace {

constexpr std::uint64_t kMaxImageBytes = 16u << 20;

}  // namespace

std::uint32_t ArrayItemWidth(std::uint32_t type) {
    switch (type) {
        case kTypeBoolean:
        case kTypeByte: return 1;
        case kTypeShort:
        case kTypeUShort: return 2;
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeFloat:
        case kTypeDate:
        case kTypeTime: return 4;
        case kTypeLLong:
        case kTypeULLong:
        case kTypeDouble:
        case kTypeDouble2:
        case kTypeDateTime:
        case kTypeMoney: return 8;
        default: return 0;
    }
}

bool IsSupportedArrayItemType(std::uint32_t type) { return ArrayItemWidth(type) != 0; }

bool IsSupportedArrayCount(std::uint32_t type, long long count) {
    std::uint64_t width = std::max<std::uint32_t>(ArrayItemWidth(type), 1);
    return count >= 1 && std::uint64_t(count) * width <= kMaxImageBytes;
}

bool IsSameArrayBinaryRepresentationFor(std::uint32_t a, std::uint32_t b) {
    if (a == b) return true;
    auto group = [](std::uint32_t t) {
        switch (t) {
            case kTypeByte: return 1;
            case kTypeShort: case kTypeUShort: return 2;
            case kTypeMedium: case kTypeUMedium: case kTypeLong: case kTypeULong: return 3;
            case kTypeLLong: case kTypeULLong: return 4;
            case kTypeDouble: case kTypeDouble2: return 5;
            default: return 0;
        }
    };
    // Integers of one width differ only in how their bits read; the two
    // double codes are one type.
    return group(a) != 0 && group(a) == group(b);
}

// ---- construction ---------------------------------------------------------------------

Value_Array::Value_Array(std::uint32_t itemType, std::uint32_t count, bool nullable)
    : mItemType(itemType), mCount(count), mNullable(nullable), mIsNull(nullable),
      mBytes(std::size_t(ArrayItemWidth(itemType)) * count, 0) {}

Value_Array::Value_Array(Value_Array const& other)
    : Value_WithoutNumbers(), I_ValueArray(), I_ValueBinary(), I_Serializable(), mItemType(other.mItemType), mCount(other.mCount),
      mNullable(other.mNullable), mIsNull(other.mIsNull), mBytes(other.mBytes) {}

void* Value_Array::QueryInterface(unsigned int iid) const {
    static InterfaceEntry const table[] = {{IID_I_Value, InterfaceOffset<Value_Array, I_Value>()},
                                           {IID_I_ValueArray, InterfaceOffset<Value_Array, I_ValueArray>()},
                                           {IID_I_ValueBinary, InterfaceOffset<Value_Array, I_ValueBinary>()},
                                           {IID_I_Serializable, InterfaceOffset<Value_Array, I_Serializable>()},
                                           {0, 0}};
    return InterfaceTableQueryInterface(this, table, iid);
}

smart_ptr<I_Value> Value_Array::Clone(bool inCopyData) const {
    Value_Array* copy = inCopyData ? new Value_Array(*this) : new Value_Array(mItemType, mCount, mNullable);
    smart_ptr<I_Value> result(copy);
    copy->put_IsRemote(mIsRemote);
    return result;
}

std::uint32_t Value_Array::get_Type() const { return kTypeArray; }

String Value_Array::get_TypeString(char const* inLocale) const { return TypeCode2String(kTypeArray, inLocale); }

void Value_Array::put_IsNull(bool inIsNull) {
    mIsNull = inIsNull && mNullable;
    if (inIsNull) std::fill(mBytes.begin(), mBytes.end(), 0);
}

// ---- shape and items ----------------------------------------------------------------------

void Value_Array::put_DimSize(std::uint32_t count) {
    if (count == mCount) return;
    mBytes.resize(std::size_t(Width()) * count, 0);
    mCount = count;
}

void Value_Array::put_ItemsType(std::uint32_t type) {
    if (type == mItemType) return;
    if (!IsSupportedArrayItemType(type)) {
        mItemType = type;
        mBytes.assign(0, 0);
        return;
    }
    // Each item is converted into the new type.
    std::vector<smart_ptr<I_Value>> items;
    if (!get_IsNull())
        for (std::uint32_t i = 1; i <= mCount; ++i) items.push_back(Item(i));
    mItemType = type;
    mBytes.assign(std::size_t(Width()) * mCount, 0);
    for (std::uint32_t i = 1; i <= items.size(); ++i)
        if (items[i - 1]) put_ItemValue(i, *items[i - 1]);
}

smart_ptr<I_Value> Value_Array::Item(std::uint32_t i) const {
    std::uint32_t w = Width();
    if (i == 0 || i > mCount || w == 0) return nullptr;
    smart_ptr<I_Value> v = internal::CreateValue(mItemType, 0);
    if (!v) return nullptr;
    v->FromBinaryRepresentation(mBytes.data() + std::size_t(i - 1) * w);
    return v;
}

smart_ptr<I_Value> Value_Array::get_ItemValue(std::uint32_t i) const { return Item(i); }

void Value_Array::put_ItemValue(std::uint32_t i, I_Value const& value) {
    std::uint32_t w = Width();
    if (i == 0 || i > mCount || w == 0) return;
    smart_ptr<I_Value> v = internal::CreateValue(mItemType, 0);
    if (!v) return;
    if (!value.get_IsNull()) ConvertValue(value, *v);
    if (v->get_BinaryRepresentationByteLength() != w) return;
    v->ToBinaryRepresentation(mBytes.data() + std::size_t(i - 1) * w);
    mIsNull = false;
}

// ---- the image ------------------------------------------------------------------------------

std::uint32_t Value_Array::get_Data(std::uint8_t* outBuffer, std::uint32_t inSize) const {
    if (!outBuffer) return 0;
    std::uint32_t n = std::min(inSize, get_ByteLength());
    if (n) std::memcpy(outBuffer, mBytes.data(), n);
    return n;
}

void Value_Array::put_Data(std::uint8_t const* inData, std::uint32_t inSize) {
    if (!inData || inSize == 0 || inSize != get_Allocated()) {
        put_IsNull(true);
        return;
    }
    std::memcpy(mBytes.data(), inData, inSize);
    mIsNull = false;
}

void Value_Array::FromBinaryRepresentation(char const* inBuffer) {
    if (!inBuffer) return;
    std::memcpy(mBytes.data(), inBuffer, mBytes.size());
    mIsNull = false;
}

void Value_Array::ToBinaryRepresentation(char* outBuffer) const {
    if (outBuffer) std::memcpy(outBuffer, mBytes.data(), mBytes.size());
}

// ---- copying and comparing --------------------------------------------------------------------

void Value_Array::Assign(I_Value const& inSource) {
    if (&inSource == this) return;
    if (inSource.get_IsNull()) {
        put_IsNull(true);
        return;
    }
    auto* other = static_cast<I_ValueArray*>(inSource.QueryInterface(IID_I_ValueArray));
    if (!other) {
        put_String(inSource.get_String());
        return;
    }
    if (other->get_ItemsType() == mItemType && other->get_DimSize() == mCount) {
        std::memcpy(mBytes.data(), inSource.begin(), mBytes.size());
        mIsNull = false;
        return;
    }
    std::fill(mBytes.begin(), mBytes.end(), 0);
    std::uint32_t n = std::min(mCount, other->get_DimSize());
    for (std::uint32_t i = 1; i <= n; ++i)
        if (smart_ptr<I_Value> item = other->get_ItemValue(i)) put_ItemValue(i, *item);
    mIsNull = false;
}

int Value_Array::Compare(I_Value const& inOther, COMPARE_TYPE) const {
    bool otherNull = inOther.get_IsNull();
    if (get_IsNull()) return otherNull ? 0 : -1;
    if (otherNull) return 1;
    auto* other = static_cast<I_ValueArray*>(inOther.QueryInterface(IID_I_ValueArray));
    if (!other) return 1;
    std::uint32_t n = std::min(mCount, other->get_DimSize());
    for (std::uint32_t i = 1; i <= n; ++i) {
        smart_ptr<I_Value> a = Item(i), b = other->get_ItemValue(i);
        if (!a || !b) break;
        if (int c = a->Compare(*b)) return c;
    }
    if (mCount == other->get_DimSize()) return 0;
    return mCount < other->get_DimSize() ? -1 : 1;
}

// ---- text --------------------------------------------------------------------------------------

String Value_Array::get_String(int inMaxChars) const {
    if (get_IsNull() || inMaxChars == 0) return String();
    String s("{");
    for (std::uint32_t i = 1; i <= mCount; ++i) {
        if (i > 1) s << ",";
        if (smart_ptr<I_Value> item = Item(i)) s << item->get_String();
    }
    s << "}";
    if (inMaxChars > 0 && s.length() > inMaxChars) s.truncate(inMaxChars);
    return s;
}

char* Value_Array::get_String(char* outBuffer, int inMaxChars) const {
    if (!outBuffer) return nullptr;
    std::string text = get_String(inMaxChars).toUtf8();
    std::memcpy(outBuffer, text.c_str(), text.size() + 1);
    return outBuffer + text.size();
}

char16_t* Value_Array::get_String(char16_t* outBuffer, int inMaxChars) const {
    if (!outBuffer) return nullptr;
    String text = get_String(inMaxChars);
    std::copy(text.c_str(), text.c_str() + text.length(), outBuffer);
    outBuffer[text.length()] = 0;
    return outBuffer + text.length();
}

void Value_Array::put_String(String const& inText) {
    std::u16string text(inText.c_str(), static_cast<std::size_t>(inText.length()));
    auto trim = [](std::u16string s) {
        while (!s.empty() && s.front() == u' ') s.erase(s.begin());
        while (!s.empty() && s.back() == u' ') s.pop_back();
        return s;
    };
    text = trim(text);
    if (!text.empty() && text.front() == u'{') {
        if (text.back() != u'}') return;
        text = text.substr(1, text.size() - 2);
    }
    std::vector<char> before = mBytes;
    bool wasNull = mIsNull;
    std::fill(mBytes.begin(), mBytes.end(), 0);
    std::uint32_t i = 0;
    std::size_t at = 0;
    while (at <= text.size() && !trim(text).empty()) {
        std::size_t comma = text.find(u',', at);
        std::u16string item = trim(text.substr(at, comma == std::u16string::npos ? std::u16string::npos : comma - at));
        if (++i > mCount) break;
        smart_ptr<I_Value> v = internal::CreateValue(mItemType, 0);
        if (!v) break;
        v->put_String(String(item.data(), static_cast<int>(item.size())));
        put_ItemValue(i, *v);
        if (comma == std::u16string::npos) break;
        at = comma + 1;
    }
    if (i == 0 && !trim(text).empty()) {
        mBytes = before;
        mIsNull = wasNull;
        return;
    }
    mIsNull = false;
}

void Value_Array::put_String(char16_t const* inBegin, char16_t const* inEnd) {
    if (!inBegin) return;
    char16_t const* stop = inBegin;
    while ((inEnd == nullptr || stop < inEnd) && *stop != 0) ++stop;
    put_String(String(inBegin, static_cast<int>(stop - inBegin)));
}

void Value_Array::put_String(char const* inBegin, char const* inEnd) {
    if (!inBegin) return;
    char const* stop = inBegin;
    while ((inEnd == nullptr || stop < inEnd) && *stop != 0) ++stop;
    put_String(String::fromUtf8(std::string(inBegin, stop)));
}

// ---- streams ------------------------------------------------------------------------------------

void Value_Array::To(smart_ptr<I_OStream> inStream, bool) const {
    if (!inStream) return;
    inStream->put(mItemType);
    inStream->put(mCount);
    inStream->put(get_IsNull());
    inStream->put(reinterpret_cast<std::uint8_t const*>(mBytes.data()), get_ByteLength());
}

void Value_Array::From(smart_ptr<I_IStream> inStream, bool) {
    if (!inStream) return;
    std::uint32_t type = 0, count = 0;
    bool isNull = true;
    inStream->get(type);
    inStream->get(count);
    inStream->get(isNull);
    // A stream that claims an array no field can hold changes nothing.
    if (!IsSupportedArrayItemType(type) || std::uint64_t(count) * ArrayItemWidth(type) > kMaxImageBytes) return;
    mItemType = type;
    mCount = count;
    mBytes.assign(std::size_t(Width()) * count, 0);
    if (isNull) {
        put_IsNull(true);
        return;
    }
    if (inStream->get(reinterpret_cast<std::uint8_t*>(mBytes.data()), static_cast<std::uint32_t>(mBytes.size())) !=
        mBytes.size()) {
        put_IsNull(true);
        return;
    }
    mIsNull = false;
}

}  // namespace orx
