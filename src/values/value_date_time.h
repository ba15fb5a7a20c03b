// The date (type code 16), time (17) and date-time (18) values. Each holds
// its encoded integer form (see zshared/values/date_time_encoded.h) in place and
// reads and writes text as "YYYY-MM-DD", "HH:MM:SS.mmm" and
// "YYYY-MM-DD HH:MM:SS.mmm"; any non-digit separates the parts on input.
#pragma once

#include <string>

#include "values/value_numeric.h"
#include "values/value_numeric_nullable.h"

namespace orx {

namespace date_time_text {
std::string FormatDate(std::int32_t encoded);
std::string FormatTime(std::uint32_t encoded);
std::string FormatDateTime(std::int64_t encoded);
// Text to the encoded form; missing parts are 0.
std::int32_t ParseDate(std::string const& text);
std::uint32_t ParseTime(std::string const& text);
std::int64_t ParseDateTime(std::string const& text);
}  // namespace date_time_text

// Adds the calendar text forms to a numeric value class of the right width.
template <class Base, int kKind>
class Value_DateTime_T : public Base {
    using Self = Value_DateTime_T;

public:
    using T = typename Base::T;

    Value_DateTime_T() = default;
    Value_DateTime_T(Value_DateTime_T const& other) : Base(other) {}

    // Without data the copy starts from a fresh object and is told to be NULL; the remote mark is
    // carried over in both cases.
    smart_ptr<I_Value> Clone(bool inCopyData = true) const override {
        Self* copy = inCopyData ? new Self(*this) : new Self();
        smart_ptr<I_Value> result(static_cast<I_Value*>(copy));
        if (!inCopyData) copy->put_IsNull(true);
        copy->put_IsRemote(this->get_IsRemote());
        return result;
    }

    // Longest text, without the ending zero: 11 is a date with a signed four-digit year such as
    // -0005-01-02, 12 is HH:MM:SS.mmm, and 24 is both with a space between. Write_ falls back on
    // it when given a negative limit.
    std::uint32_t get_MaxChars() const override { return kKind == 0 ? 11 : kKind == 1 ? 12 : 24; }

    void Assign(I_Value const& inSource) override {
        // Between values of one type the encoded integer is taken over as it is; a NULL source or
        // one of another type is left to the numeric base.
        if (inSource.get_Type() == this->get_Type() && !inSource.get_IsNull()) {
            this->put_LLong(inSource.get_LLong());
            return;
        }
        Base::Assign(inSource);
    }

    using Base::get_String;
    using Base::put_String;

    String get_String(int inMaxChars = -1) const override {
        if (inMaxChars == 0 || this->get_IsNull()) return String();
        std::string s = Text_();
        // The text is plain ASCII, so cutting bytes cuts characters: a limit of 10 on 2024-01-05
        // 08:00:00.000 leaves the date. A negative limit cuts nothing.
        if (inMaxChars > 0 && s.size() > static_cast<std::size_t>(inMaxChars)) s.resize(inMaxChars);
        return String::fromUtf8(s);
    }
    char* get_String(char* outBuffer, int inMaxChars = -1) const override { return Write_(outBuffer, inMaxChars); }
    char16_t* get_String(char16_t* outBuffer, int inMaxChars = -1) const override {
        return Write_(outBuffer, inMaxChars);
    }
    void put_String(String const& inText) override { Read_(inText.toUtf8()); }
    void put_String(char16_t const* inBegin, char16_t const* inEnd = nullptr) override { Read_(Narrow_(inBegin, inEnd)); }
    void put_String(char const* inBegin, char const* inEnd = nullptr) override { Read_(Narrow_(inBegin, inEnd)); }

private:
    std::string Text_() const {
        // Each kind reads through the getter that fits its stored integer: signed 32 bits for a
        // date, unsigned 32 for a time, 64 for a date-time. Read_ has to use the matching setters.
        if constexpr (kKind == 0) return date_time_text::FormatDate(this->get_Long());
        else if constexpr (kKind == 1) return date_time_text::FormatTime(this->get_ULong());
        else return date_time_text::FormatDateTime(this->get_LLong());
    }
    // Text without digits is not refused; the parser then passes zeros to the encoder.
    void Read_(std::string const& text) {
        if constexpr (kKind == 0) this->put_Long(date_time_text::ParseDate(text));
        else if constexpr (kKind == 1) this->put_ULong(date_time_text::ParseTime(text));
        else this->put_LLong(date_time_text::ParseDateTime(text));
    }
    template <class Ch>
    static std::string Narrow_(Ch const* b, Ch const* e) {
        std::string s;
        if (!b) return s;
        // Stops at a zero unit or at the end pointer, whichever comes first; without an end
        // pointer the text must be zero-terminated.
        for (Ch const* p = b; (e == nullptr || p < e) && *p != 0; ++p) {
            auto c = static_cast<std::uint32_t>(*p);
            // Anything outside ASCII becomes a space and so a separator. Plain narrowing could
            // invent digits: U+0131 would lose its high byte and read as '1'.
            s.push_back(c < 128 ? static_cast<char>(c) : ' ');
        }
        return s;
    }
    // The buffer needs room for the limit plus one, as the ending zero comes on top; with a
    // negative limit that is 12, 13 or 25 units by kind. The answer is the address of that zero,
    // or null with nothing written for a null buffer or a limit of 0.
    template <class Ch>
    Ch* Write_(Ch* out, int maxChars) const {
        if (out == nullptr) return nullptr;
        if (maxChars < 0) maxChars = static_cast<int>(get_MaxChars());
        if (maxChars < 1) return nullptr;
        std::string s = this->get_IsNull() ? std::string() : Text_();
        std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(maxChars));
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<Ch>(s[i]);
        out[n] = 0;
        return out + n;
    }
};

using Value_date = Value_DateTime_T<Value_Numeric<kTypeDate, vcDateType, policy_of<int>>, 0>;
using Value_date_null = Value_DateTime_T<Value_Numeric_Nullable<kTypeDate, vcDateType, policy_of<int>>, 0>;
using Value_time = Value_DateTime_T<Value_Numeric<kTypeTime, vcTimeType, policy_of<unsigned int>>, 1>;
using Value_time_null = Value_DateTime_T<Value_Numeric_Nullable<kTypeTime, vcTimeType, policy_of<unsigned int>>, 1>;
using Value_datetime = Value_DateTime_T<Value_Numeric<kTypeDateTime, vcDateTimeType, policy_of<long long>>, 2>;
using Value_datetime_null =
    Value_DateTime_T<Value_Numeric_Nullable<kTypeDateTime, vcDateTimeType, policy_of<long long>>, 2>;

namespace internal {
// Registers the makers of codes 16, 17 and 18 (the argument, a database, is
// passed through for its date settings).
void RegisterDateTimeValues();
}  // namespace internal

}  // namespace orx
