// FORMAT(value [, pattern] [, format_type] [, locale]): the value as text
// through the value formatter: numbers by a number kind (decimal, currency,
// percent, scientific, spelled out, ordinal, duration, a numbering
// pattern), dates, times and date-times by a date kind or pattern. Texts
// pass unformatted; NULL and the types no formatter takes give NULL.
//
// The formatter is made once: when the node is prepared if pattern, kind
// and locale are constant, else at the first evaluation, whose arguments
// then decide for every later record. Without a locale argument the
// database's locale is used, else the system's.
#pragma once

#include "expressions/cloneable.h"
#include "functions/strings/enode_func_string.h"
#include "zshared/values/i_value_formater.h"

namespace orx {

class I_Localizable;

class ENode_Func_Format : public Cloneable<ENode_Func_Format, ENode_Func_StringBuilt> {
public:
    ENode_Func_Format();
    // A copy makes its own formatter.
    ENode_Func_Format(ENode_Func_Format const& other);

    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    std::uint32_t define_length(RecID) override { return 2044; }
    std::uint32_t setup_length_type() override { return mLengthType = 2; }

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;

private:
    void InitFormater(RecID id);

    smart_ptr<I_Localizable> mDatabaseLocalizable;
    smart_ptr<I_ValueFormater> mFormater;
};

// The kind of a format-type name (case-insensitive); 0 when unknown.
int FormatKindOf(String const& name);

}  // namespace orx
