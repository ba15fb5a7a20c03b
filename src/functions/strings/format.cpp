// FORMAT.
#include "functions/strings/format.h"

#include <algorithm>
#include <memory>

#include "database/i_database_ex.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "kernel/errors/exceptions.h"
#include "zshared/strings/i_localizable.h"

namespace orx {

// Turns a value into text through one cached value formatter, picked by format kind, pattern and
// locale. Preprocess finds the database's locale source and, when the arguments after the value
// are constant, calls InitFormater at once; otherwise Build calls it on the first value that needs
// a formatter. Build then dispatches on the argument's result type and cuts the finished text to
// the room. FormatKindOf ties kind names to EFormat numbers by position, so the order of its table
// must follow that enumeration: 'kdateformatlong' matches index 10 and gives 11.
int FormatKindOf(String const& name) {
    static char const* const kNames[] = {
        "kNumberFormat",           "kCurrencyFormat",          "kPercentageFormat",        "kScientificFormat",
        "kDateFormat",             "kRuleBasedFormat_SpellOut", "kRuleBasedFormat_Ordinal", "kRuleBasedFormat_Duration",
        "kRuleBasedFormat_Pattern", "kDateFormatFull",          "kDateFormatLong",          "kDateFormatMedium",
        "kDateFormatShort",        "kDateFormat_Pattern",
    };
    for (int i = 0; i < 14; ++i)
        if (name.caseCompare(String(kNames[i])) == 0) return i + 1;
    return 0;
}

ENode_Func_Format::ENode_Func_Format() {
    put_Name("FORMAT");
    put_ArgLimits(1, 4);
    put_Descriptions("value [,pattern] [,format_type] [,locale]", "Returns formatted string for any value.");
}

// Neither the formatter nor the locale source is taken over, so a copy has no database locale
// until Preprocess has run on it.
ENode_Func_Format::ENode_Func_Format(ENode_Func_Format const& other) : Cloneable(other) {}

smart_ptr<I_ENode> ENode_Func_Format::Preprocess(Environment* env) {
    mDatabaseLocalizable = nullptr;
    if (env && env->get_Database())
        mDatabaseLocalizable = static_cast<I_Localizable*>(env->get_Database()->QueryInterface(IID_I_Localizable));
    ENode_Func_StringBuilt::Preprocess(env);
    // Dropping the formatter here keeps a node that is prepared again from using one made for
    // earlier arguments or another locale.
    mFormater = nullptr;
    // With the value alone this stays false, and the formatter waits for the first evaluation that
    // needs it.
    bool constant = get_ChildCount() >= 2;
    for (std::uint32_t i = 2; i <= get_ChildCount(); ++i) constant = constant && Arg(i)->is_const();
    if (constant) InitFormater(0);
    return nullptr;
}

void ENode_Func_Format::InitFormater(RecID id) {
    int kind = kNumberFormat;
    std::unique_ptr<String> pattern, locale;
    if (get_ChildCount() >= 2) {
        pattern = Arg(2)->str_val(id, -1);
        // An empty pattern counts as none.
        if (Arg(2)->is_null() || (pattern && pattern->length() == 0)) pattern.reset();
    }
    if (get_ChildCount() >= 3) {
        std::unique_ptr<String> name = Arg(3)->str_val(id, -1);
        // A NULL kind keeps the number format, while an empty name is looked up like any other,
        // matches nothing and raises the error.
        if (!Arg(3)->is_null()) {
            kind = FormatKindOf(name ? *name : String());
            if (kind == 0) throw xFeatureError(0xA000, "Unknown format type");
        }
    }
    if (get_ChildCount() >= 4) {
        locale = Arg(4)->str_val(id, -1);
        // A NULL locale argument does not fall back to the database's locale, because that branch
        // is taken only when the argument is absent.
        if (Arg(4)->is_null()) locale.reset();
    } else if (mDatabaseLocalizable) {
        locale = std::make_unique<String>(mDatabaseLocalizable->get_LocaleName());
        if (locale->length() == 0) locale.reset();
    }
    CreateValueFormaterFn create = GetCreateValueFormaterFunction();
    if (!create) throw xFeatureError(0xA000, "FORMAT");
    mFormater = create(pattern.get(), static_cast<EFormat>(kind), locale.get());
}

bool ENode_Func_Format::Build(RecID id, std::int64_t room, String& out) {
    I_ENode& value = *Arg(1);
    std::uint32_t type = value.get_ResultType();
    std::unique_ptr<String> text;
    auto formatter = [&]() -> I_ValueFormater& {
        // Made on demand, so text values and NULLs never cause a formatter to be created or a bad
        // kind to be reported from here.
        if (!mFormater) InitFormater(id);
        return *mFormater;
    };
    switch (type) {
        case I_ENode::kInt:
        case I_ENode::kPointer: {
            std::int64_t v = value.llong_val(id);
            // The null state belongs to the evaluation just made, so it is asked for after the
            // value is read, here and in the other cases.
            if (value.is_null()) return false;
            text.reset(formatter().Format_Int(v));
            break;
        }
        case I_ENode::kDouble:
        case I_ENode::kMoney: {
            double v = value.double_val(id);
            if (value.is_null()) return false;
            text.reset(formatter().Format_Double(v));
            break;
        }
        case I_ENode::kString: {
            text = value.str_val(id, room >= kUnbounded ? -1 : static_cast<int>(room));
            if (value.is_null()) return false;
            break;
        }
        case I_ENode::kDateTime: {
            std::int64_t v = value.llong_val(id);
            if (value.is_null()) return false;
            text.reset(formatter().Format_DateTime(DateTimeEncoded::FromValue(v)));
            break;
        }
        case I_ENode::kDate: {
            std::int64_t v = value.llong_val(id);
            if (value.is_null()) return false;
            text.reset(formatter().Format_Date(DateEncoded{static_cast<std::uint32_t>(v)}));
            break;
        }
        case I_ENode::kTime: {
            std::int64_t v = value.llong_val(id);
            if (value.is_null()) return false;
            text.reset(formatter().Format_Time(TimeEncoded{static_cast<std::uint32_t>(v)}));
            break;
        }
        default:
            return false;
    }
    // Without a text from the formatter, out stays as it was and the result still counts as not
    // NULL.
    if (text) {
        out = *text;
        if (out.length() > room) out.truncate(static_cast<int>(room));
    }
    return true;
}

namespace {
ENode_Func* make_format() { return new ENode_Func_Format; }
}  // namespace

ORX_REGISTER_FUNC("format", make_format);

}  // namespace orx
