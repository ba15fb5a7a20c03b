// When an event is due next, from the times its row keeps: AT and EVERY
// schedules across month ends, leap days, year ends and daylight-saving
// changes, each zone pinned for its cases. Each case is asked twice: of
// the times as the engine reads them, and of a row of "sysevent" through
// the exported column form, with the moment of asking in place of the
// moments the event was made and altered.
#include "sql/events/event_times.h"

#include <gtest/gtest.h>
#include <unicode/ucal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "database/create_database.h"
#include "database/i_database.h"
#include "kernel/process/startup.h"
#include "sql/events/effective_start_time.h"
#include "sql/events/event_table.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/date_time_encoded.h"

namespace orx::zsql::test {
namespace {

// Asks NextDueTime and GetEffectiveStartTime for the same answers over tables of cases. A case is
// built from the inside out: At() or Every() gives the schedule, Made() adds the moments of
// making, last run and change, and ExpectCases() pins the zone, asks both ways and compares texts.
// Moments travel as 64-bit encoded values, made by DT() and written out by Text(); a last run or
// change of 0 means there was none. The zone has to be pinned before the calendar facilities are
// made, because ICU gives a calendar the default zone of the moment it is opened.
std::int64_t DT(int y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0) {
    return DateTimeEncoded::Make(y, mo, d, h, mi, s).get_Value();
}

std::string Text(std::int64_t v) {
    // The far-future value is the engine's answer for "not due again", and the cases write it as
    // "none".
    if (v == kFarFutureDateTime) return "none";
    DateTimeEncoded const dt = DateTimeEncoded::FromValue(v);
    char buffer[40];
    // Milliseconds are left out, so the cases compare to the second.
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02u:%02u:%02u", dt.date.get_Year(), dt.date.get_Month(),
                  dt.date.get_Day(), dt.time.get_Hour(), dt.time.get_Minute(), dt.time.get_Second());
    return buffer;
}

// The default zone of the calendars made in its scope.
class ZoneScope {
public:
    // ICU's default zone belongs to the whole process. The old one is saved before the change and
    // the destructor puts it back, so scopes that overlap must end in the reverse order of their
    // making.
    explicit ZoneScope(char16_t const* zone) {
        UErrorCode status = U_ZERO_ERROR;
        mLength = ucal_getDefaultTimeZone(mSaved, 64, &status);
        // ICU calls do nothing when handed a failed status, so trouble in reading the old zone
        // must not carry over into setting the new one.
        status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(zone, &status);
    }
    ~ZoneScope() {
        UErrorCode status = U_ZERO_ERROR;
        mSaved[mLength] = 0;
        ucal_setDefaultTimeZone(mSaved, &status);
    }

private:
    // One unit longer than the 64 offered to ICU, which leaves off the terminator when an ID fills
    // the buffer exactly. The destructor writes it at mLength, in that case index 64, the last one
    // here.
    UChar mSaved[65] = {};
    int32_t mLength = 0;
};

// A one-time schedule, due at t plus count units. The default count of 0 adds nothing, and unit 0
// is the one named "Unknown".
EventTimes At(std::int64_t t, std::uint16_t count = 0, ETimeIntervalType unit = static_cast<ETimeIntervalType>(0)) {
    EventTimes e;
    e.executeAt = t;
    e.count = count;
    e.unit = static_cast<std::uint16_t>(unit);
    return e;
}

// A repeating schedule. Without `ends` the window runs to kEndOfTime, so only the cases that pass
// one can end in "none" because of it.
EventTimes Every(std::uint16_t count, ETimeIntervalType unit, std::int64_t starts, std::int64_t ends = kEndOfTime) {
    EventTimes e;
    e.count = count;
    e.unit = static_cast<std::uint16_t>(unit);
    e.starts = starts;
    e.ends = ends;
    return e;
}

// Takes and returns a copy, so it can wrap At() or Every() inside a case table. The last run comes
// before the change: an event altered but never run has to pass 0 in between.
EventTimes Made(EventTimes e, std::int64_t created, std::int64_t lastExecuted = 0, std::int64_t modified = 0) {
    e.created = created;
    e.lastExecuted = lastExecuted;
    e.modified = modified;
    return e;
}

struct Case {
    char const* what;
    EventTimes times;
    char const* due;
};

// The table of events of a database in memory: each case becomes a row
// of it, read through GetEffectiveStartTime.
class EventRows {
public:
    // The kernel is started before the database is made, and the database is created before its
    // events table is looked up. In the new, empty database FindOrMake has to make that table.
    EventRows() {
        ZephrineInit(32u << 20);
        mDb = CreateDatabase(kStorage_RAM, false);
        mDb->put_Location(CreateDiskLocation(String::fromUtf8(mFolder.str() + "/events")));
        mDb->Create();
        mEvents = std::make_unique<EventTable>(EventTable::FindOrMake(*mDb));
    }
    ~EventRows() {
        // Taken down in reverse. The events table goes before the database it came from is closed,
        // and mDb is cleared by hand because members are destroyed only after this body, when the
        // kernel would already be shut down.
        mEvents.reset();
        mDb->Close();
        mDb = nullptr;
        ZephrineShutDown();
    }
    EventRows(EventRows const&) = delete;
    EventRows& operator=(EventRows const&) = delete;

    // Writes the times as a new row and asks for its next start, now
    // being the later of the moments it was made and altered; the outs
    // are checked against the row.
    std::int64_t Due(EventTimes const& t, CalendarFacilities& calendar) {
        EventTable& e = *mEvents;
        I_TableEx& table = e.get_Table();
        // Starts from a blank new record, so a column not written below carries nothing over from
        // the case before.
        table.SetBlank(kValueAccessNew);
        // A running number as the name, so the rows of one table do not share a name.
        EventTable::PutText(e.mName, String() << static_cast<long long>(++mMade), false, kValueAccessNew);
        EventTable::PutDateTime(e.mExecuteAt, t.executeAt, kValueAccessNew);
        EventTable::PutDateTime(e.mStarts, t.starts, kValueAccessNew);
        EventTable::PutDateTime(e.mEnds, t.ends, kValueAccessNew);
        EventTable::PutDateTime(e.mLastExecuted, t.lastExecuted, kValueAccessNew);
        e.mIntervalValue->get_Value(kValueAccessNew)->put_UShort(t.count);
        e.mIntervalUnit->get_Value(kValueAccessNew)->put_UShort(t.unit);
        // Makes the row just added the current one: the columns handed over below are read from
        // it.
        table.put_RecID(table.AddRecord());
        auto column = [](I_FieldEx* f) { return smart_ptr<I_FieldEx>(f); };
        // The outs begin with values no case expects, the repeating flag as the opposite of the
        // right answer, so an out that is not written fails its check.
        std::uint16_t count = 0xFFFF;
        auto unit = static_cast<ETimeIntervalType>(-1);
        bool repeating = !t.get_IsRepeating();
        std::int64_t starts = -1, ends = -1;
        // This form takes a single moment of asking where EventTimes keeps two. For an event made
        // on 2025-01-01 and altered on 2026-04-01 at 07:00 that is the later one; an event never
        // altered has 0 there, and its making wins.
        std::int64_t const due = GetEffectiveStartTime(
            column(e.mIntervalValue), column(e.mIntervalUnit), column(e.mExecuteAt), column(e.mStarts),
            column(e.mEnds), column(e.mLastExecuted), std::max(t.created, t.modified), calendar, count, unit, repeating,
            starts, ends);
        EXPECT_EQ(count, t.count);
        EXPECT_EQ(unit, t.unit);
        EXPECT_EQ(repeating, t.get_IsRepeating());
        // A one-time event leaves the window's outs as they were.
        EXPECT_EQ(starts, t.get_IsRepeating() ? t.starts : -1);
        EXPECT_EQ(ends, t.get_IsRepeating() ? t.ends : -1);
        return due;
    }

private:
    orx::test::TempFolder mFolder;
    smart_ptr<I_Database> mDb;
    std::unique_ptr<EventTable> mEvents;
    int mMade = 0;
};

void ExpectCases(char16_t const* zone, std::initializer_list<Case> cases) {
    // Declared first, so the zone is pinned while the calendar and the rows are made and given
    // back only after both are gone.
    ZoneScope pinned(zone);
    CalendarFacilities calendar;
    EventRows rows;
    for (Case const& c : cases) {
        // Both ways must give the same text. When only the second check fails, the fault lies in
        // the row's columns or their reading, not in the arithmetic.
        EXPECT_EQ(Text(NextDueTime(c.times, calendar)), c.due) << c.what;
        EXPECT_EQ(Text(rows.Due(c.times, calendar)), c.due) << c.what << ", read from its row";
    }
}

TEST(EventTimes, OneTimeEvents) {
    // Without an interval the event is due at its moment unless it has run or was made later than
    // that. A moment equal to the making still counts, which is what makes AT CURRENT_TIMESTAMP
    // work. After a run, an ALTER to a later moment makes the event due again.
    std::int64_t const t = DT(2026, 6, 1, 12, 0, 0);
    // With an interval the answer is the sum, added once: asked at 12:30, between the moment 12:00
    // and the sum 13:00, the event is due at 13:00. Months and years are cut to the last day that
    // exists, so Jan 31 plus a month is Feb 29 in 2024 and Feb 28 in 2023. In the last case, OR
    // with 0x3E7 sets the milliseconds of a whole second to 999.
    ExpectCases(u"UTC", {
        {"AT a later moment", Made(At(t), DT(2026, 5, 1)), "2026-06-01 12:00:00"},
        {"AT the moment of making (AT CURRENT_TIMESTAMP)", Made(At(t), t), "2026-06-01 12:00:00"},
        {"AT a moment before the making", Made(At(t), DT(2026, 6, 2)), "none"},
        {"AT, run already", Made(At(t), DT(2026, 5, 1), t), "none"},
        {"AT, altered after its run to a later moment", Made(At(DT(2026, 7, 1)), DT(2026, 5, 1), t, DT(2026, 6, 5)),
         "2026-07-01 00:00:00"},
        {"AT + 1 HOUR", Made(At(t, 1, kHour), DT(2026, 5, 1)), "2026-06-01 13:00:00"},
        {"AT + 1 HOUR, passed while closed: due, not stepped on", Made(At(t, 1, kHour), DT(2026, 6, 1, 12, 30)),
         "2026-06-01 13:00:00"},
        {"AT + 30 MINUTE over midnight of a year end", Made(At(DT(2026, 12, 31, 23, 45), 30, kMinute), DT(2026, 1, 1)),
         "2027-01-01 00:15:00"},
        {"AT Jan 31 + 1 MONTH, leap year", Made(At(DT(2024, 1, 31), 1, kMonth), DT(2024, 1, 1)), "2024-02-29 00:00:00"},
        {"AT Jan 31 + 1 MONTH, common year", Made(At(DT(2023, 1, 31), 1, kMonth), DT(2023, 1, 1)), "2023-02-28 00:00:00"},
        {"AT Feb 29 + 1 YEAR", Made(At(DT(2024, 2, 29), 1, kYear), DT(2024, 1, 1)), "2025-02-28 00:00:00"},
        {"AT Dec 31 + 2 DAY", Made(At(DT(2025, 12, 31, 8), 2, kDay), DT(2025, 1, 1)), "2026-01-02 08:00:00"},
        {"milliseconds of the moment do not count", Made(At(t | 0x3E7), t), "2026-06-01 12:00:00"},
    });
}

// Each step starts from the result of the one before, not from STARTS, so a day once cut stays
// cut: Jan 31, 2020 goes to Feb 29 and then Mar 29. Feb 29 yearly falls to the 28th in 2021 and is
// still there in 2024, while a step of 4 years goes from leap day to leap day. Every 90 seconds
// from midnight gives 00:01:30 and 00:03:00, so asking at 00:02:00 finds the latter.
TEST(EventTimes, RepeatingEvents) {
    // Before a first run, a step that equals the moment of asking counts. After a run the answer
    // is the first step later than that run, even if it has long passed: a last run on Feb 1 gives
    // Feb 2. ENDS belongs to the window, so a step exactly on it is still due and the next one is
    // "none". A count of 0 also gives "none", since stepping by nothing would never get anywhere.
    ExpectCases(u"UTC", {
        {"STARTS later: STARTS itself", Made(Every(1, kDay, DT(2026, 5, 1, 10)), DT(2026, 4, 1)), "2026-05-01 10:00:00"},
        {"STARTS at the making", Made(Every(1, kDay, DT(2026, 5, 1, 10)), DT(2026, 5, 1, 10)), "2026-05-01 10:00:00"},
        {"made before today's run", Made(Every(1, kDay, DT(2026, 1, 1, 10)), DT(2026, 3, 5, 9)), "2026-03-05 10:00:00"},
        {"run today: tomorrow", Made(Every(1, kDay, DT(2026, 1, 1, 10)), DT(2026, 3, 5, 9), DT(2026, 3, 5, 10)),
         "2026-03-06 10:00:00"},
        {"run late today: still tomorrow", Made(Every(1, kDay, DT(2026, 1, 1, 10)), DT(2026, 1, 1), DT(2026, 3, 5, 11)),
         "2026-03-06 10:00:00"},
        {"missed while closed: the first after the last run, at once",
         Made(Every(1, kDay, DT(2026, 1, 1, 10)), DT(2026, 1, 1), DT(2026, 2, 1, 10)), "2026-02-02 10:00:00"},
        {"Jan 31 monthly, seen Mar 15: Feb 29 then Mar 29", Made(Every(1, kMonth, DT(2020, 1, 31)), DT(2020, 3, 15)),
         "2020-03-29 00:00:00"},
        {"Jan 31 monthly, common year: Feb 28", Made(Every(1, kMonth, DT(2021, 1, 31)), DT(2021, 2, 1)),
         "2021-02-28 00:00:00"},
        {"Jan 30 monthly in a leap year", Made(Every(1, kMonth, DT(2024, 1, 30)), DT(2024, 2, 15)), "2024-02-29 00:00:00"},
        {"Feb 29 yearly stays on the 28th", Made(Every(1, kYear, DT(2020, 2, 29, 6)), DT(2024, 1, 1)),
         "2024-02-28 06:00:00"},
        {"Feb 29 every 4 years: leap days only", Made(Every(4, kYear, DT(2020, 2, 29)), DT(2021, 1, 1)),
         "2024-02-29 00:00:00"},
        {"Dec 31 monthly over a year end", Made(Every(1, kMonth, DT(2026, 12, 31)), DT(2027, 1, 1)), "2027-01-31 00:00:00"},
        {"weekly over a year end", Made(Every(1, kWeek, DT(2026, 12, 28, 9)), DT(2026, 12, 29)), "2027-01-04 09:00:00"},
        {"hourly over a month end", Made(Every(1, kHour, DT(2026, 1, 31, 23)), DT(2026, 1, 31, 23, 30)),
         "2026-02-01 00:00:00"},
        {"each minute over a year end", Made(Every(1, kMinute, DT(2026, 12, 31, 23, 59)), DT(2026, 12, 31, 23, 59, 30)),
         "2027-01-01 00:00:00"},
        {"every 90 seconds", Made(Every(90, kSecond, DT(2026, 1, 1)), DT(2026, 1, 1, 0, 2)), "2026-01-01 00:03:00"},
        {"leap day every day", Made(Every(1, kDay, DT(2024, 2, 28, 12)), DT(2024, 2, 28, 13)), "2024-02-29 12:00:00"},
        {"ENDS passed", Made(Every(1, kDay, DT(2026, 1, 1), DT(2026, 1, 10)), DT(2026, 2, 1)), "none"},
        {"the last moment at ENDS", Made(Every(1, kDay, DT(2026, 1, 1), DT(2026, 1, 10)), DT(2026, 1, 9, 12)),
         "2026-01-10 00:00:00"},
        {"next step past ENDS", Made(Every(1, kDay, DT(2026, 1, 1), DT(2026, 1, 10, 23)), DT(2026, 1, 10, 1)), "none"},
        {"altered: nothing before the change", Made(Every(1, kDay, DT(2026, 1, 1, 6)), DT(2025, 1, 1), 0, DT(2026, 4, 1, 7)),
         "2026-04-02 06:00:00"},
        {"no interval", Made(Every(0, kDay, DT(2026, 1, 1)), DT(2025, 1, 1)), "none"},
    });
}

// Days and longer units move by the clock on the wall, hours by time elapsed. Daily at 09:00 stays
// at 09:00, while hourly from midnight on March 8 goes 00:00, 01:00, 03:00. A time that falls in
// the gap moves on by the missing hour, 02:30 to 03:30. In November, asking at 01:30 gives 02:00,
// as the second 01:00 does not read as later. The monthly case goes Aug 31, Sep 30, Oct 30 and so
// ends before the clocks change.
TEST(EventTimes, DaylightSavingChanges) {
    // 2026 in New York: 02:00 becomes 03:00 on March 8, 02:00 becomes
    // 01:00 on November 1.
    ExpectCases(u"America/New_York", {
        {"daily keeps its hour over the spring change", Made(Every(1, kDay, DT(2026, 3, 7, 9)), DT(2026, 3, 8, 8)),
         "2026-03-08 09:00:00"},
        {"daily keeps its hour over the autumn change", Made(Every(1, kDay, DT(2026, 10, 31, 9)), DT(2026, 11, 1, 8)),
         "2026-11-01 09:00:00"},
        {"hourly skips the missing hour", Made(Every(1, kHour, DT(2026, 3, 8, 0)), DT(2026, 3, 8, 1, 30)),
         "2026-03-08 03:00:00"},
        {"hourly over the repeated hour", Made(Every(1, kHour, DT(2026, 11, 1, 0)), DT(2026, 11, 1, 1, 30)),
         "2026-11-01 02:00:00"},
        {"a daily time in the gap moves to after it", Made(Every(1, kDay, DT(2026, 3, 7, 2, 30)), DT(2026, 3, 8)),
         "2026-03-08 03:30:00"},
        {"AT in the gap + 1 DAY", Made(At(DT(2026, 3, 7, 2, 30), 1, kDay), DT(2026, 3, 1)), "2026-03-08 03:30:00"},
        {"weekly over the spring change", Made(Every(1, kWeek, DT(2026, 3, 1, 2, 15)), DT(2026, 3, 2)),
         "2026-03-08 03:15:00"},
        {"monthly on the 31st over the autumn change", Made(Every(1, kMonth, DT(2026, 8, 31, 1, 30)), DT(2026, 10, 15)),
         "2026-10-30 01:30:00"},
    });
    // A second zone, with its spring change on another date: on March 29 Berlin goes from 01:00 to
    // 03:00, where New York would answer 02:00. On October 25 the time 02:30 comes twice; the text
    // is the same for both, so the case fixes the hour and not which of the two is meant.
    ExpectCases(u"Europe/Berlin", {
        {"Berlin: hourly over the spring change", Made(Every(1, kHour, DT(2026, 3, 29, 1)), DT(2026, 3, 29, 1, 1)),
         "2026-03-29 03:00:00"},
        {"Berlin: daily at 02:30 over the autumn change", Made(Every(1, kDay, DT(2026, 10, 24, 2, 30)), DT(2026, 10, 25)),
         "2026-10-25 02:30:00"},
    });
}

TEST(EventTimes, FarStartsAreReachedInBoundedWork) {
    ZoneScope pinned(u"UTC");
    CalendarFacilities calendar;
    auto const begin = std::chrono::steady_clock::now();
    // From 2016 to the moment of asking there are about 331 million steps of one second, too many
    // to walk singly within the limit below. The moment of asking falls exactly on a step, so a
    // jump that lands one step too far would show.
    EventTimes const e = Made(Every(1, kSecond, DT(2016, 1, 1)), DT(2026, 7, 4, 12, 0, 1));
    EXPECT_EQ(Text(NextDueTime(e, calendar)), "2026-07-04 12:00:01");
    // About 1,500 monthly steps. The 15th exists in each month, so no cut day can creep in and the
    // answer is the next 15th after July 4.
    EventTimes const m = Made(Every(1, kMonth, DT(1900, 1, 15)), DT(2026, 7, 4));
    EXPECT_EQ(Text(NextDueTime(m, calendar)), "2026-07-15 00:00:00");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
}

TEST(EventTimes, UnitNames) {
    // The index is the unit's number. Unit 0 is what a one-time event without an interval shows,
    // and 8, one past Second, must give an empty string: EXPECT_STREQ would not accept a null
    // pointer in its place.
    char const* const names[] = {"Unknown", "Year", "Month", "Week", "Day", "Hour", "Minute", "Second", ""};
    for (std::uint32_t unit = 0; unit <= 8; ++unit) EXPECT_STREQ(IntervalUnitName(unit), names[unit]) << unit;
}

}  // namespace
}  // namespace orx::zsql::test
