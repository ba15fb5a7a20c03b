// ValueFormater: the kernel's I_ValueFormater on ICU number and date
// formatting. A formatter opened for a number kind has no date objects and
// the reverse. One thread at a time uses a formatter (the calendar is
// changed by every date formatting); only the reference count is atomic.
#pragma once

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/unum.h>

#include "zshared/values/i_value_formater.h"

namespace orx {

class ValueFormater : public I_ValueFormater {
    ORX_IMPLEMENT_REFCOUNT

public:
    ValueFormater() = default;
    ~ValueFormater() override;
    ValueFormater(ValueFormater const&) = delete;
    ValueFormater& operator=(ValueFormater const&) = delete;

    void* QueryInterface(unsigned int iid) const override;

    void Init(String const* pattern, EFormat kind, String const* locale) override;
    String* Format_Int(std::int64_t const& v) override;
    String* Format_Double(double const& v) override;
    String* Format_Date(DateEncoded const& v) override;
    String* Format_Time(TimeEncoded const& v) override;
    String* Format_DateTime(DateTimeEncoded const& v) override;

private:
    void Close();
    // Throws when `status` is a failure; the message starts with the
    // context and " Error: " when a context is given.
    static void ErrorHandler(UErrorCode status, String const* context = nullptr);
    // Sets the calendar and answers its moment in milliseconds.
    UDate SetCalendar(std::int32_t year, unsigned month, unsigned day, unsigned hour,
                      unsigned minute, unsigned second);
    String* FormatMillis(UDateFormat* fmt, UDate millis);

    UNumberFormat* mNumberFormat = nullptr;
    UDateFormat* mDateFormat = nullptr;
    UDateFormat* mTimeFormat = nullptr;
    UDateFormat* mDateTimeFormat = nullptr;
    UCalendar* mCalendar = nullptr;
    // The day on which times are formatted.
    std::uint32_t mTimeYear = 1970;
    std::uint16_t mTimeMonth = 1;
    std::uint16_t mTimeDay = 1;
};

// A new formatter initialised for `kind`; throws what Init throws (the
// formatter is then gone).
smart_ptr<I_ValueFormater> CreateValueFormater(String const* pattern, EFormat kind,
                                               String const* locale);

}  // namespace orx
