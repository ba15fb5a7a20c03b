// Literals of SQL text as the expression engine reads them: typed numbers,
// money, UTF-16 and UTF-8 texts, hexadecimal and binary literals, dates,
// times and date-times in every part order, and the casts of a text to
// each type. Every accessor, the text forms into buffers of every small
// size, the value, the dump and a copy of each node are asked for. Bad text
// must give a value or a coded error, never a crash or a sanitizer report.
//
// Input: byte 0 picks the reading (modulo their count) and byte 1 the date
// format (part order, separator); the rest is the literal's text.
#include <string>

#include "expressions/constants/enode_date_time.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func_cast.h"
#include "expressions/environment.h"
#include "fuzz/support/fuzz_target.h"
#include "kernel/locale/date_time_convert.h"
#include "zshared/errors/exception.h"
#include "zshared/values/i_value.h"
#include "zshared/streams/string_stream.h"

namespace orx::fuzz {
namespace {

smart_ptr<I_ENode> Cast(char const* text, std::uint32_t dataType) {
    smart_ptr<ENode_TypeDef> to(new ENode_TypeDef);
    to->mDataType = dataType;
    return smart_ptr<I_ENode>(new ENode_Func_Cast(smart_ptr<I_ENode>(new ENode_Str(text)), to));
}

smart_ptr<I_ENode> Make(int kind, char const* text) {
    switch (kind) {
        case 0: return smart_ptr<I_ENode>(new ENode_Bool(text));
        case 1: return smart_ptr<I_ENode>(new ENode_Byte(text));
        case 2: return smart_ptr<I_ENode>(new ENode_Short(text));
        case 3: return smart_ptr<I_ENode>(new ENode_LLong(text));
        case 4: return smart_ptr<I_ENode>(new ENode_ULLong(text));
        case 5: return smart_ptr<I_ENode>(new ENode_Money(text));
        case 6: return smart_ptr<I_ENode>(new ENode_Str(text));
        case 7: return smart_ptr<I_ENode>(new ENode_Str_UTF8(text));
        case 8: return smart_ptr<I_ENode>(new ENode_HexStr(text));
        case 9: return smart_ptr<I_ENode>(new ENode_VarBinary(text));
        case 10: return smart_ptr<I_ENode>(new ENode_Date(text, nullptr));
        case 11: return smart_ptr<I_ENode>(new ENode_Time(text, nullptr));
        case 12: return smart_ptr<I_ENode>(new ENode_DateTime(text, nullptr));
        case 13: return Cast(text, 10);
        case 14: return Cast(text, 13);
        case 15: return Cast(text, 16);
        case 16: return Cast(text, 17);
        default: return Cast(text, 18);
    }
}

void Exercise(I_ENode& node) {
    (void)node.long_val(0);
    (void)node.llong_val(0);
    (void)node.double_val(0);
    (void)node.str_val(0, -1);
    (void)node.str_val(0, 3);
    std::uint32_t length = node.max_length(0);
    // Room for the text and its zero, then smaller buffers: nothing is
    // written past any of them (the sanitizer sees the heap buffer's end).
    for (int room : {static_cast<int>(length) + 1, 4, 2, 1}) {
        if (room < 1 || room > 1 << 20) continue;
        std::u16string buffer(static_cast<std::size_t>(room), u'#');
        (void)node.str_val(0, buffer.data(), room);
    }
    (void)node.toValue();
    smart_ptr<String_Stream> dump(new String_Stream);
    if (auto* n = static_cast<I_Node*>(node.QueryInterface(IID_I_Node))) n->Dump(*dump);
    smart_ptr<I_ENode> copy = node.CloneORX();
    if (copy) (void)copy->str_val(0, -1);
}

}  // namespace

ZK_FUZZ_TARGET(expression_literals_fuzz) {
    StartKernel();
    if (size < 2) return 0;
    int kind = data[0] % 18;
    DTFormat format;
    format.mDateFormat = static_cast<EDateFormat>(data[1] % 3);
    static char16_t const kSeparators[] = {u'-', u'/', u'.', u' '};
    format.mDateSep = kSeparators[(data[1] >> 2) % 4];
    std::string text(reinterpret_cast<char const*>(data + 2), size - 2);
    std::u16string wide(text.begin(), text.end());
    std::uint32_t d = 0, t = 0;
    std::int64_t dt = 0;
    (void)ConvertTextToDate(wide, format, d);
    (void)ConvertTextToTime(wide, format, t);
    (void)ConvertTextToDateTime(wide, format, dt);
    (void)FormatEncodedDateTime(dt, format);
    try {
        smart_ptr<I_ENode> node = Make(kind, text.c_str());
        Environment env;
        if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
        Exercise(*node);
    } catch (xException const&) {
    }
    return 0;
}

}  // namespace orx::fuzz
