// I_ValueFormater: turns numbers, dates, times and date-times into text by
// a format kind, an optional pattern and a locale. The kernel installs the
// factory (SetCreateValueFormaterFunction); callers ask through it.
#pragma once

#include <cstdint>

#include "zshared/values/date_time_encoded.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class String;

// The names are those by which the SQL function FORMAT accepts the kinds.
enum EFormat : int {
    kNumberFormat = 1,
    kCurrencyFormat = 2,
    kPercentageFormat = 3,
    kScientificFormat = 4,
    kDateFormat = 5,
    kRuleBasedFormat_SpellOut = 6,
    kRuleBasedFormat_Ordinal = 7,
    kRuleBasedFormat_Duration = 8,
    kRuleBasedFormat_Pattern = 9,
    kDateFormatFull = 10,
    kDateFormatLong = 11,
    kDateFormatMedium = 12,
    kDateFormatShort = 13,
    kDateFormat_Pattern = 14,
};

class I_ValueFormater : public I_Unknown {
public:
    // (Re)opens the formatter for `kind`; a null pattern or locale means
    // none (the system locale).
    virtual void Init(String const* pattern, EFormat kind, String const* locale) = 0;

    // Each answers a new string that the caller deletes, or null when the
    // text is empty. The wrong family (a number kind asked for a date, or
    // the reverse) throws.
    virtual String* Format_Int(std::int64_t const& v) = 0;
    virtual String* Format_Double(double const& v) = 0;
    virtual String* Format_Date(DateEncoded const& v) = 0;
    virtual String* Format_Time(TimeEncoded const& v) = 0;
    virtual String* Format_DateTime(DateTimeEncoded const& v) = 0;
};

using CreateValueFormaterFn = smart_ptr<I_ValueFormater> (*)(String const* pattern, EFormat kind,
                                                             String const* locale);

void SetCreateValueFormaterFunction(CreateValueFormaterFn fn);
// The installed factory, or null.
CreateValueFormaterFn GetCreateValueFormaterFunction();

}  // namespace orx
