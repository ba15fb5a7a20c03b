// Helpers of the function tests: constants and a column leaf to build
// arguments from, a call through the registry (prepared), and the two text
// getters read with every check the contract asks: the buffer form never
// writes past its capacity (an exact-size heap buffer, so AddressSanitizer
// sees an overrun, and a guard unit beside it for the plain build), its
// answer points at the terminating zero, and NULL is an empty text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func.h"
#include "expressions/environment.h"
#include "expressions/expression_fixture.h"
#include "expressions/functions/func_factory.h"

namespace orx::test {

inline smart_ptr<I_ENode> Str(char const* utf8) { return smart_ptr<I_ENode>(new ENode_Str(utf8)); }
inline smart_ptr<I_ENode> Str16(std::u16string const& text) {
    return smart_ptr<I_ENode>(new ENode_Str(text.c_str(), static_cast<int>(text.size())));
}
inline smart_ptr<I_ENode> Int(long long v) { return smart_ptr<I_ENode>(new ENode_Int(v)); }
inline smart_ptr<I_ENode> Dbl(double v) { return smart_ptr<I_ENode>(new ENode_Double(v)); }
inline smart_ptr<I_ENode> Null() { return smart_ptr<I_ENode>(new ENode_Null); }

// A text column: the value of record id is texts[id] (NULL where absent),
// its maximum length the declared one, per record or fixed.
class TextColumn : public ENode {
public:
    TextColumn(std::vector<std::optional<std::u16string>> values, std::uint32_t declared, bool perRecord = false)
        : ENode(kNodeField), mValues(std::move(values)), mDeclared(declared), mPerRecord(perRecord) {
        mResultType = kString;
    }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new TextColumn(*this)); }
    bool is_fieldDependent() const override { return true; }
    std::optional<std::u16string> const& At(RecID id) const {
        static std::optional<std::u16string> const kNone;
        return id < mValues.size() ? mValues[id] : kNone;
    }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override {
        auto const& v = At(id);
        mIsNull = !v;
        return CopyTextToBuffer(v ? v->c_str() : nullptr, v ? static_cast<std::uint32_t>(v->size()) : 0, buffer,
                                length);
    }
    std::unique_ptr<String> str_val(RecID id, int limit) override {
        auto const& v = At(id);
        mIsNull = !v;
        if (!v) return nullptr;
        int n = static_cast<int>(v->size());
        if (limit >= 0 && n > limit) n = limit;
        return std::make_unique<String>(v->c_str(), n);
    }
    long long llong_val(RecID id) override {
        std::unique_ptr<String> t = str_val(id, -1);
        return t ? t->parseLLong() : 0;
    }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    double double_val(RecID id) override {
        std::unique_ptr<String> t = str_val(id, -1);
        return t ? t->parseDouble() : 0.0;
    }
    std::uint32_t setup_length_type() override { return mLengthType = mPerRecord ? 2 : 1; }
    std::uint32_t define_length(RecID id) override {
        if (!mPerRecord) return mDeclared;
        auto const& v = At(id);
        return v ? static_cast<std::uint32_t>(v->size()) : 0;
    }

private:
    std::vector<std::optional<std::u16string>> mValues;
    std::uint32_t mDeclared;
    bool mPerRecord;
};

// An integer column: the value of record id is values[id] (NULL where absent).
class IntColumn : public ENode {
public:
    explicit IntColumn(std::vector<std::optional<long long>> values) : ENode(kNodeField), mValues(std::move(values)) {
        mResultType = kInt;
    }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new IntColumn(*this)); }
    bool is_fieldDependent() const override { return true; }
    long long llong_val(RecID id) override {
        bool has = id < mValues.size() && mValues[id];
        mIsNull = !has;
        return has ? *mValues[id] : 0;
    }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    double double_val(RecID id) override { return static_cast<double>(llong_val(id)); }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override {
        std::string t = std::to_string(llong_val(id));
        String s(t.c_str());
        return CopyTextToBuffer(mIsNull ? nullptr : s.c_str(), mIsNull ? 0 : s.length(), buffer, length);
    }
    std::unique_ptr<String> str_val(RecID id, int limit) override {
        long long v = llong_val(id);
        if (mIsNull) return nullptr;
        String s(std::to_string(v).c_str());
        if (limit >= 0 && s.length() > limit) s.truncate(limit);
        return std::make_unique<String>(s);
    }
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    std::uint32_t define_length(RecID) override { return 20; }

private:
    std::vector<std::optional<long long>> mValues;
};

// A function node made by its SQL name over the arguments and prepared.
template <class... A>
smart_ptr<I_ENode> Call(char const* name, A... args) {
    register_standart_funcs();
    smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
    (list->AddItem(smart_ptr<I_ENode>(args)), ...);
    smart_ptr<I_ENode> node(make_func(name, list, nullptr).get());
    Environment env;
    if (smart_ptr<I_ENode> replaced = node->Preprocess(&env)) node = replaced;
    return node;
}

// What a getter answered: NULL, or the text in UTF-8.
struct Answer {
    bool null = false;
    std::string text;
    bool operator==(Answer const& o) const { return null == o.null && (null || text == o.text); }
};

inline std::ostream& operator<<(std::ostream& os, Answer const& a) {
    return a.null ? os << "<null>" : os << "'" << a.text << "'";
}

inline Answer Text(std::string t) { return Answer{false, std::move(t)}; }
inline Answer const kNull{true, ""};

// The String form with the limit.
inline Answer StringForm(I_ENode& node, RecID id = 0, int limit = -1) {
    std::unique_ptr<String> text = node.str_val(id, limit);
    if (node.is_null()) return kNull;
    EXPECT_TRUE(text) << "a value that is not NULL answered no String";
    std::string utf8 = text ? text->toUtf8() : std::string();
    if (limit >= 0 && text) {
        EXPECT_LE(text->length(), limit) << "longer than the limit: " << utf8;
    }
    return Text(utf8);
}

// The String form as UTF-16 units (for texts that UTF-8 cannot show apart).
inline std::u16string Units(I_ENode& node, RecID id = 0, int limit = -1) {
    std::unique_ptr<String> text = node.str_val(id, limit);
    if (!text || node.is_null()) return u"<null>";
    return std::u16string(text->c_str(), static_cast<std::size_t>(text->length()));
}

// The buffer form into a heap buffer of exactly `capacity` units.
inline Answer BufferForm(I_ENode& node, int capacity, RecID id = 0) {
    std::unique_ptr<char16_t[]> buffer(new char16_t[capacity > 0 ? capacity : 1]);
    for (int i = 0; i < capacity; ++i) buffer[i] = 0xBEEF;
    char16_t* end = node.str_val(id, buffer.get(), capacity);
    bool null = node.is_null();
    if (capacity < 1) {
        EXPECT_EQ(end, buffer.get());
        return null ? kNull : Text("");
    }
    EXPECT_GE(end, buffer.get());
    EXPECT_LE(end, buffer.get() + capacity - 1) << "the answer lies past the room";
    if (end < buffer.get() || end > buffer.get() + capacity - 1) return Text("<overrun>");
    EXPECT_EQ(*end, 0) << "no terminating zero at the answer";
    if (null) {
        EXPECT_EQ(end, buffer.get()) << "NULL writes an empty text";
        return kNull;
    }
    return Text(String(buffer.get(), static_cast<int>(end - buffer.get())).toUtf8());
}

}  // namespace orx::test

namespace orx::test {

// How a read with less room cuts a text: keeping its start, its end, or
// in no way the generic check knows.
enum class Cut { kPrefix, kSuffix, kOwn };

inline std::u16string U16(std::string const& utf8) {
    String s = String::fromUtf8(utf8);
    return std::u16string(s.c_str(), static_cast<std::size_t>(s.length()));
}

// The buffer form's units into an exact-size heap buffer; nullopt for NULL.
inline std::optional<std::u16string> BufferUnits(I_ENode& node, int capacity, RecID id = 0) {
    std::unique_ptr<char16_t[]> buffer(new char16_t[capacity > 0 ? capacity : 1]);
    char16_t* end = node.str_val(id, buffer.get(), capacity);
    if (capacity < 1) {
        EXPECT_EQ(end, buffer.get());
        return node.is_null() ? std::nullopt : std::optional<std::u16string>(u"");
    }
    EXPECT_GE(end, buffer.get());
    EXPECT_LE(end, buffer.get() + capacity - 1) << "the answer lies past the room";
    if (end < buffer.get() || end > buffer.get() + capacity - 1) return u"<overrun>";
    EXPECT_EQ(*end, 0) << "no terminating zero at the answer";
    if (node.is_null()) {
        EXPECT_EQ(end, buffer.get()) << "NULL writes an empty text";
        return std::nullopt;
    }
    return std::u16string(buffer.get(), end);
}

inline std::optional<std::u16string> StringUnits(I_ENode& node, int limit = -1, RecID id = 0) {
    std::unique_ptr<String> text = node.str_val(id, limit);
    if (node.is_null()) return std::nullopt;
    EXPECT_TRUE(text) << "a value that is not NULL answered no String";
    if (!text) return u"";
    return std::u16string(text->c_str(), static_cast<std::size_t>(text->length()));
}

// The node's text for the record is `expected` (nullopt: NULL) through both
// getters, and every shorter read (each capacity and each limit up to the
// text's length) gives the text cut as `cut` says.
inline void ExpectText(I_ENode& node, std::optional<std::u16string> const& expected, Cut cut = Cut::kPrefix,
                       RecID id = 0) {
    EXPECT_EQ(StringUnits(node, -1, id), expected) << "String form";
    std::size_t n = expected ? expected->size() : 0;
    EXPECT_EQ(BufferUnits(node, static_cast<int>(n) + 1, id), expected) << "buffer form";
    EXPECT_EQ(BufferUnits(node, static_cast<int>(n) + 40, id), expected) << "large buffer";
    if (cut == Cut::kOwn) return;
    for (std::size_t k = 0; k <= n; ++k) {
        std::optional<std::u16string> part;
        if (expected) part = cut == Cut::kPrefix ? expected->substr(0, k) : expected->substr(n - k);
        EXPECT_EQ(BufferUnits(node, static_cast<int>(k) + 1, id), part) << "capacity " << k + 1;
        EXPECT_EQ(StringUnits(node, static_cast<int>(k), id), part) << "limit " << k;
    }
    EXPECT_EQ(BufferUnits(node, 0, id), expected ? std::optional<std::u16string>(u"") : std::nullopt);
}

inline void ExpectText(I_ENode& node, char const* expectedUtf8, Cut cut = Cut::kPrefix, RecID id = 0) {
    ExpectText(node, expectedUtf8 ? std::optional<std::u16string>(U16(expectedUtf8)) : std::nullopt, cut, id);
}

// One row of a table of cases: a prepared node and its expected text (null:
// NULL), checked by ExpectText with the cut named.
struct TextCase {
    char const* name;
    smart_ptr<I_ENode> node;
    char const* expected;
    Cut cut = Cut::kPrefix;
};

inline void RunTextCases(std::initializer_list<TextCase> cases) {
    for (TextCase const& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectText(*c.node, c.expected, c.cut);
    }
}

}  // namespace orx::test
