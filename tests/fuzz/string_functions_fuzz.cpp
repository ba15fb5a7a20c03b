// The string functions and the arithmetic operators over arbitrary and
// extreme arguments: NULLs, the 32- and 64-bit ends, counts past the text
// bound, texts of any UTF-16 units (lone surrogates, combining marks,
// zeros). Every read keeps to the contract: a buffer answer inside the
// buffer at its terminating zero, a String no longer than its limit, a
// coded error for what cannot be made; never a crash, a hang or a
// sanitizer report.
//
// Input: byte 0 picks the function, byte 1 the argument count within its
// limits; then each argument is a kind byte and its data: 0 NULL, 1 an
// extreme integer (one byte indexing the table below), 2 an int32 (4
// bytes), 3 a text (a length byte, then that many UTF-16 units of 2 bytes
// each), 4 a double (8 bytes), 5 a text of ASCII letters (a length byte
// and that many bytes).
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "fuzz/support/fuzz_target.h"
#include "zshared/errors/exception.h"

namespace orx::fuzz {
namespace {

struct Function {
    char const* name;
    std::uint8_t least, most;
};

Function const kFunctions[] = {
    {"concat", 1, 4},   {"substr", 2, 3},       {"left", 2, 2},         {"right", 2, 2},      {"insert", 4, 4},
    {"head", 2, 2},     {"tail", 2, 2},         {"lpad", 3, 3},         {"rpad", 3, 3},       {"btrim", 1, 2},
    {"ltrim", 1, 2},    {"rtrim", 1, 2},        {"repeat", 2, 2},       {"replace", 3, 3},    {"reverse", 1, 1},
    {"space", 1, 1},    {"chr", 1, 1},          {"lower", 1, 1},        {"upper", 1, 1},      {"initcap", 1, 1},
    {"normalize", 1, 1}, {"regex_replace", 3, 3}, {"list_nthitem", 2, 3}, {"greatest", 1, 4},  {"rawtohex", 1, 1},
    {"hex", 1, 1},      {"frombin", 1, 1},      {"tobin", 1, 1},        {"binary_left", 2, 2}, {"mod", 2, 2},
    {"value_type_str", 1, 1}, {"format", 1, 4},
};

long long const kExtremes[] = {0,
                               1,
                               -1,
                               2,
                               std::numeric_limits<int>::max(),
                               std::numeric_limits<int>::min(),
                               std::numeric_limits<int>::max() - 1LL,
                               std::numeric_limits<int>::min() + 1LL,
                               std::numeric_limits<long long>::max(),
                               std::numeric_limits<long long>::min(),
                               1LL << 29,
                               (1LL << 29) + 1,
                               1LL << 31,
                               1LL << 32,
                               (1LL << 32) + 3,
                               255,
                               256,
                               -255,
                               1000000};

class Reader {
public:
    Reader(std::uint8_t const* data, std::size_t size) : mData(data), mSize(size) {}
    bool Has(std::size_t n) const { return mAt + n <= mSize; }
    std::uint8_t Byte() { return Has(1) ? mData[mAt++] : 0; }
    void Bytes(void* out, std::size_t n) {
        std::memset(out, 0, n);
        std::size_t k = Has(n) ? n : mSize - mAt;
        std::memcpy(out, mData + mAt, k);
        mAt += k;
    }

private:
    std::uint8_t const* mData;
    std::size_t mSize;
    std::size_t mAt = 0;
};

smart_ptr<I_ENode> Argument(Reader& in) {
    switch (in.Byte() % 6) {
        case 0: return smart_ptr<I_ENode>(new ENode_Null);
        case 1: return smart_ptr<I_ENode>(new ENode_Int(kExtremes[in.Byte() % std::size(kExtremes)]));
        case 2: {
            std::int32_t v;
            in.Bytes(&v, sizeof v);
            return smart_ptr<I_ENode>(new ENode_Int(v));
        }
        case 3: {
            std::u16string text(in.Byte(), u'\0');
            for (char16_t& c : text) in.Bytes(&c, 2);
            return smart_ptr<I_ENode>(new ENode_Str(text.c_str(), static_cast<int>(text.size())));
        }
        case 4: {
            double v;
            in.Bytes(&v, sizeof v);
            return smart_ptr<I_ENode>(new ENode_Double(v));
        }
        default: {
            std::string text(in.Byte(), 'a');
            for (char& c : text) c = static_cast<char>("ab,;()[]$1+*?.^ \\x"[in.Byte() % 19]);
            return smart_ptr<I_ENode>(new ENode_Str(text.c_str()));
        }
    }
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void Read(I_ENode& node) {
    std::uint32_t announced = node.max_length(0);
    for (int capacity : {0, 1, 2, 7, 64, 1000}) {
        std::unique_ptr<char16_t[]> buffer(new char16_t[capacity > 0 ? capacity : 1]);
        char16_t* end = node.str_val(0, buffer.get(), capacity);
        if (capacity < 1) {
            Check(end == buffer.get());
            continue;
        }
        Check(end >= buffer.get() && end <= buffer.get() + capacity - 1 && *end == 0);
    }
    for (int limit : {0, 3, 100}) {
        std::unique_ptr<String> text = node.str_val(0, limit);
        if (text && !node.is_null()) Check(text->length() <= limit);
    }
    // The whole value only where it is not huge by announcement.
    if (announced <= (1u << 20)) node.str_val(0, -1);
    node.llong_val(0);
    node.double_val(0);
}

}  // namespace

ZK_FUZZ_TARGET(string_functions_fuzz) {
    StartKernel();
    register_standart_funcs();
    Reader in(data, size);
    Function const& f = kFunctions[in.Byte() % std::size(kFunctions)];
    int count = f.least + in.Byte() % (f.most - f.least + 1);
    try {
        smart_ptr<ArgumentList> list(new ArgumentList(4, kOwnItems));
        for (int i = 0; i < count; ++i) list->AddItem(Argument(in));
        smart_ptr<I_ENode> node(make_func(f.name, list, nullptr).get());
        Environment env;
        if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
        Read(*node);
    } catch (xException const&) {
    }
    return 0;
}

}  // namespace orx::fuzz
