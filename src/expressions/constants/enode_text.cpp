// The text and byte constants.
#include "expressions/constants/enode_text.h"

#include <cstring>

#include "expressions/dump_helpers.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/hex_string.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

bool StartsWithTrue(String const& text) {
    static char16_t const kTrue[] = u"true";
    if (text.length() < 4) return false;
    for (int i = 0; i < 4; ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kTrue[i]) return false;
    }
    return true;
}

std::string Narrow(String const& text) { return text.toUtf8(); }

void DumpQuoted(I_OStream& stream, char const* name, std::string const& text) {
    std::string line = name;
    line += text;
    line += "' )";
    print(stream, String::fromUtf8(line));
}

}  // namespace

// ---- ENode_Str ------------------------------------------------------------------

ENode_Str::ENode_Str(char16_t const* text, int count) : ENode_Const(kNodeString), mText(text, count) {
    mResultType = kString;
    mResultValueType = kTypeString;
    mLengthType = 1;
    mMaxLength = static_cast<std::uint32_t>(mText.length());
}

ENode_Str::ENode_Str(String const& text) : ENode_Str(text.c_str(), text.length()) {}

ENode_Str::ENode_Str(char const* utf8) : ENode_Str(String::fromUtf8(utf8 ? utf8 : "")) {}

ENode_Str::ENode_Str(int capacity) : ENode_Str(String()) {
    mMaxLength = capacity > 0 ? static_cast<std::uint32_t>(capacity) : 0;
}

void ENode_Str::put_Text(String text) {
    mText = std::move(text);
    mMaxLength = static_cast<std::uint32_t>(mText.length());
}

int ENode_Str::long_val(RecID) { return StartsWithTrue(mText) ? 1 : static_cast<int>(mText.parseLLong()); }

long long ENode_Str::llong_val(RecID) { return StartsWithTrue(mText) ? 1 : mText.parseLLong(); }

double ENode_Str::double_val(RecID) { return StartsWithTrue(mText) ? 1.0 : mText.parseDouble(); }

char16_t* ENode_Str::str_val(RecID, char16_t* buffer, int length) {
    return CopyTextToBuffer(mText.c_str(), static_cast<std::uint32_t>(mText.length()), buffer, length);
}

std::unique_ptr<String> ENode_Str::str_val(RecID, int limit) {
    if (limit >= 0 && mText.length() > limit) return std::make_unique<String>(mText.c_str(), limit);
    return std::make_unique<String>(mText);
}

void ENode_Str::Assign(smart_ptr<I_ENode> other) {
    if (!other) return;
    std::unique_ptr<String> text = other->str_val(0, -1);
    mIsNull = other->is_null();
    if (mIsNull) return;
    put_Text(text ? std::move(*text) : String());
}

smart_ptr<I_Value> ENode_Str::toValue() {
    std::uint32_t length = static_cast<std::uint32_t>(mText.length());
    smart_ptr<I_Value> value =
        internal::CreateValue_String(internal::kValueNullable, length > 0 ? length : 1, nullptr, false);
    if (!value) return nullptr;
    if (mIsNull) {
        value->put_IsNull(true);
    } else {
        value->put_String(mText);
    }
    return value;
}

void ENode_Str::DumpSelf(I_OStream& stream) { DumpQuoted(stream, DumpName(), Narrow(mText)); }

ENode_BlobText::ENode_BlobText(char const* utf8) : ENode_Str(utf8) { mResultValueType = kTypeText; }

// ---- ENode_Str_UTF8 -------------------------------------------------------------

ENode_Str_UTF8::ENode_Str_UTF8(char const* utf8) : ENode_Str_UTF8(std::string(utf8 ? utf8 : "")) {}

ENode_Str_UTF8::ENode_Str_UTF8(std::string bytes) : ENode_Const(kNodeString), mBytes(std::move(bytes)) {
    mResultType = kString;
    mResultValueType = kTypeFixedBinary;
    mLengthType = 1;
    mMaxLength = static_cast<std::uint32_t>(mBytes.size());
}

int ENode_Str_UTF8::long_val(RecID) { return static_cast<int>(ParseHexNumber(mBytes)); }
long long ENode_Str_UTF8::llong_val(RecID) { return static_cast<long long>(ParseHexNumber(mBytes)); }
double ENode_Str_UTF8::double_val(RecID) { return static_cast<double>(ParseHexNumber(mBytes)); }

char16_t* ENode_Str_UTF8::str_val(RecID, char16_t* buffer, int length) {
    String text = String::fromUtf8(mBytes);
    return CopyTextToBuffer(text.c_str(), static_cast<std::uint32_t>(text.length()), buffer, length);
}

std::unique_ptr<String> ENode_Str_UTF8::str_val(RecID, int limit) {
    std::string_view bytes = mBytes;
    if (limit >= 0 && bytes.size() > static_cast<std::size_t>(limit)) bytes = bytes.substr(0, static_cast<std::size_t>(limit));
    return std::make_unique<String>(String::fromUtf8(bytes));
}

smart_ptr<I_Value> ENode_Str_UTF8::toValue() {
    std::uint32_t length = static_cast<std::uint32_t>(mBytes.size());
    smart_ptr<I_Value> value =
        internal::CreateValue_String(internal::kValueNullable, length > 0 ? length : 1, nullptr, false);
    if (!value) return nullptr;
    value->put_CompareType(kCompareOwn);
    value->put_Allocated(2 * length + 2);
    if (mIsNull) {
        value->put_IsNull(true);
    } else {
        value->put_String(mBytes.data(), mBytes.data() + mBytes.size());
    }
    return value;
}

void ENode_Str_UTF8::DumpSelf(I_OStream& stream) { DumpQuoted(stream, "ENode_Str_UTF8( '", mBytes); }

// ---- ENode_HexStr ---------------------------------------------------------------

ENode_HexStr::ENode_HexStr(char const* hexText) : ENode_HexStr(hexText, kTypeFixedBinary) {}

ENode_HexStr::ENode_HexStr(char const* hexText, std::uint32_t valueType)
    : ENode_Const(kNodeString), mLiteral(hexText ? hexText : ""), mBytes(DataFromHexString(mLiteral)) {
    mResultType = kString;
    mResultValueType = valueType;
    mLengthType = 1;
    mMaxLength = static_cast<std::uint32_t>(mBytes.size());
}

int ENode_HexStr::long_val(RecID) { return static_cast<int>(ParseHexNumber(mLiteral)); }
long long ENode_HexStr::llong_val(RecID) { return static_cast<long long>(ParseHexNumber(mLiteral)); }
double ENode_HexStr::double_val(RecID) { return static_cast<double>(ParseHexNumber(mLiteral)); }

char16_t* ENode_HexStr::str_val(RecID, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 1) return buffer;
    std::size_t room = 2 * static_cast<std::size_t>(length);
    std::size_t bytes = mBytes.size() <= room ? mBytes.size() : room - 2;
    // An odd last byte stands in a unit of its own.
    std::size_t units = (bytes + 1) / 2;
    if (units > 0) {
        buffer[units - 1] = 0;
        std::memcpy(buffer, mBytes.data(), bytes);
    }
    if (units < static_cast<std::size_t>(length)) buffer[units] = 0;
    return buffer + units;
}

std::unique_ptr<String> ENode_HexStr::str_val(RecID, int limit) {
    std::size_t bytes = mBytes.size();
    if (limit >= 0 && bytes > 2 * static_cast<std::size_t>(limit)) bytes = 2 * static_cast<std::size_t>(limit);
    std::size_t units = bytes / 2;
    auto text = std::make_unique<String>();
    if (units == 0) return text;
    char16_t* out = text->getBuffer(static_cast<int>(units));
    std::memcpy(out, mBytes.data(), units * 2);
    text->releaseBuffer(static_cast<int>(units));
    return text;
}

smart_ptr<I_Value> ENode_HexStr::toValue() {
    std::uint32_t count = static_cast<std::uint32_t>(mBytes.size());
    smart_ptr<I_Value> value = internal::CreateValue_Raw(ValueCode(), internal::kValueNullable, count);
    if (!value) return nullptr;
    if (mIsNull) {
        value->put_IsNull(true);
        return value;
    }
    if (auto* binary = static_cast<I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary))) {
        binary->put_Data(mBytes.data(), count);
    } else {
        value->put_String(reinterpret_cast<char const*>(mBytes.data()),
                          reinterpret_cast<char const*>(mBytes.data()) + count);
    }
    return value;
}

void ENode_HexStr::DumpSelf(I_OStream& stream) { DumpQuoted(stream, DumpName(), mLiteral); }

}  // namespace orx
