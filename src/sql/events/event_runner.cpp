#include "sql/events/event_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "kernel/logs/logs.h"
#include "kernel/objects/database_serial.h"
#include "sql/events/event_table.h"
#include "sql/query_result.h"
#include "sql/sql_database.h"
#include "zshared/errors/exception.h"
#include "zshared/values/date_time_encoded.h"

namespace orx::zsql {

namespace {

// Seconds since the epoch of an encoded local date-time (the C library's
// zone; only the runner's sleep is measured with it, never a due moment).
double EpochSeconds(std::int64_t dateTime) {
    DateTimeEncoded const dt = DateTimeEncoded::FromValue(dateTime);
    std::tm tm{};
    tm.tm_year = dt.date.get_Year() - 1900;
    tm.tm_mon = static_cast<int>(dt.date.get_Month()) - 1;
    tm.tm_mday = static_cast<int>(dt.date.get_Day());
    tm.tm_hour = static_cast<int>(dt.time.get_Hour());
    tm.tm_min = static_cast<int>(dt.time.get_Minute());
    tm.tm_sec = static_cast<int>(dt.time.get_Second());
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm)) + dt.time.get_Milliseconds() / 1000.0;
}

// The longest sleep: a clock set forward is noticed within it.
constexpr long long kLongestSleep = 60000;

struct DueEvent {
    RecID record;
    String name;
    String action;
};

}  // namespace

namespace {

// The runners whose thread was started, for the shut-down.
std::mutex& RunnersMutex() {
    static std::mutex mutex;
    return mutex;
}
std::set<EventRunner*>& Runners() {
    static std::set<EventRunner*> runners;
    return runners;
}

}  // namespace

namespace {

std::atomic<std::uint32_t> gLiveRunners{0};

// The runner whose thread is letting go of its database's reference, and
// whether that runner went meanwhile (the database went with the reference).
thread_local EventRunner const* tlsReleasing = nullptr;
thread_local bool tlsReleasingGone = false;

}  // namespace

EventRunner::EventRunner(SqlDatabase& db) : mDatabase(db) { ++gLiveRunners; }

EventRunner::~EventRunner() {
    Stop();
    if (tlsReleasing == this) tlsReleasingGone = true;
    --gLiveRunners;
}

std::uint32_t EventRunner::get_LiveCount() { return gLiveRunners.load(); }

void EventRunner::Wake() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mThread.joinable()) {
        mWoken = true;
        mChanged.notify_all();
        return;
    }
    mStop = false;
    mWoken = true;
    {
        std::lock_guard<std::mutex> runners(RunnersMutex());
        Runners().insert(this);
    }
    std::uint64_t const generation = ++mGeneration;
    mThread = std::thread([this, generation] { Loop(generation); });
}

void EventRunner::Stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
        ++mGeneration;
        mChanged.notify_all();
        if (mThread.joinable()) {
            if (mThread.get_id() != std::this_thread::get_id())
                thread = std::move(mThread);
            else
                mThread.detach();
        }
    }
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> runners(RunnersMutex());
    Runners().erase(this);
}

void StopEventRunners() {
    while (true) {
        EventRunner* runner = nullptr;
        {
            std::lock_guard<std::mutex> lock(RunnersMutex());
            if (Runners().empty()) return;
            runner = *Runners().begin();
            Runners().erase(Runners().begin());
        }
        runner->Stop();
    }
}

std::uint32_t EventRunner::get_RunCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRuns;
}

std::uint32_t EventRunner::get_FailureCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFailures;
}

std::uint32_t EventRunner::get_PassCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPasses;
}

bool EventRunner::get_IsRunning() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mThread.joinable();
}

bool EventRunner::TakeSerial(std::uint64_t generation) {
    DatabaseSerial* serial = mDatabase.get_Mutex();
    std::unique_lock<std::mutex> lock(mMutex);
    while (!StoppedFor(generation)) {
        lock.unlock();
        if (serial->try_lock()) return true;
        lock.lock();
        mChanged.wait_for(lock, std::chrono::milliseconds(5));
    }
    return false;
}

void EventRunner::Loop(std::uint64_t generation) {
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (StoppedFor(generation)) return;
            mWoken = false;
        }
        if (!TakeSerial(generation)) return;
        // The pass holds the database itself, so that no reference an
        // action takes and drops is the database's last. The host's last
        // reference may have gone since the wait: the database is being
        // deleted on that thread, which waits for the serialisation and
        // then stops this runner; a reference taken now would delete it twice.
        if (!mDatabase.AddRefIfAlive()) {
            mDatabase.get_Mutex()->unlock();
            return;
        }
        long long sleep = -1;
        try {
            sleep = RunDueEvents();
        } catch (xException const& e) {
            LogWarning("Events", e.get_ErrorString());
            sleep = 1000;
        } catch (...) {
            LogWarning("Events", "the events could not be read");
            sleep = 1000;
        }
        bool stopped;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ++mPasses;
            // Stopped on this thread (an action closed the database), the
            // thread was let go: past the reference nothing may be touched.
            stopped = StoppedFor(generation);
        }
        mDatabase.get_Mutex()->unlock();
        // The pass's reference may be the last one now (the host let go
        // meanwhile): then the database goes here, on this thread, and with
        // it this runner, whose thread then ends touching nothing.
        tlsReleasing = this;
        tlsReleasingGone = false;
        mDatabase.Release();
        tlsReleasing = nullptr;
        if (tlsReleasingGone || stopped) return;
        std::unique_lock<std::mutex> lock(mMutex);
        if (StoppedFor(generation)) return;
        if (mWoken) continue;
        auto const woken = [this, generation] { return StoppedFor(generation) || mWoken; };
        if (sleep < 0)
            mChanged.wait(lock, woken);
        else
            mChanged.wait_for(lock, std::chrono::milliseconds(sleep), woken);
    }
}

long long EventRunner::RunDueEvents() {
    if (!mDatabase.get_IsOpen() || mDatabase.get_IsReadOnly()) return -1;
    smart_ptr<I_TableEx> table = EventTable::Find(mDatabase);
    if (!table) return -1;
    CalendarFacilities calendar;
    std::int64_t const now = WholeSeconds(GetCurrentDateTime().get_Value());
    std::vector<DueEvent> due;
    std::int64_t next = kFarFutureDateTime;
    {
        EventTable events(table);
        if (table->FirstRecord()) do {
                if (!events.get_Enabled()) continue;
                EventTimes times = events.get_Times();
                if (auto ran = mUnrecorded.find(events.get_Name()); ran != mUnrecorded.end())
                    times.lastExecuted = std::max(times.lastExecuted, ran->second);
                std::int64_t const at = NextDueTime(times, calendar);
                if (at <= now)
                    due.push_back({table->get_RecID(), events.get_Name(), events.get_Action()});
                else
                    next = std::min(next, at);
            } while (table->NextRecord());
    }
    for (DueEvent const& event : due) {
        bool const ok = RunAction(std::u16string(event.name.c_str()), std::u16string(event.action.c_str()));
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ++mRuns;
            if (!ok) ++mFailures;
        }
        // The action may have changed the events: they are found again. A
        // run that cannot be recorded is remembered here, so that it is not
        // run again at once, and the other due events still run.
        try {
            smart_ptr<I_TableEx> after = EventTable::Find(mDatabase);
            if (!after) break;
            EventTable events(after);
            RecID const record = events.FindByName(event.name);
            if (record) {
                after->put_RecID(record);
                EventTimes times = events.get_Times();
                times.lastExecuted = now;
                if (!events.get_PreserveOnCompletion() && NextDueTime(times, calendar) == kFarFutureDateTime) {
                    after->DeleteRecord(record);
                } else {
                    EventTable::PutDateTime(events.mLastExecuted, now, kValueAccessUpdate);
                    after->UpdateRecord(record);
                }
                mDatabase.Flush();
            }
            mUnrecorded.erase(event.name);
        } catch (xException const& e) {
            mUnrecorded[event.name] = now;
            LogWarning("Events", String(event.name) << ": " << e.get_ErrorString());
        }
    }
    if (!due.empty()) return 0;
    if (next == kFarFutureDateTime) return -1;
    double const wait = EpochSeconds(next) - EpochSeconds(GetCurrentDateTime().get_Value());
    // Wakes a little early and then in short naps, so a due moment is met
    // within a tenth of a second whatever the two clocks' zones.
    long long const ms = static_cast<long long>(wait * 1000) - 500;
    return std::clamp(ms, 100LL, kLongestSleep);
}

bool EventRunner::RunAction(std::u16string const& name, std::u16string const& action) {
    try {
        mDatabase.SqlQuery(String(action.c_str()), kServerSide, kNoLocks, kForwardOnly, nullptr);
        return true;
    } catch (xException const& e) {
        LogWarning("Event", String(name.c_str()) << ": " << e.get_ErrorString());
    } catch (std::exception const& e) {
        LogWarning("Event", String(name.c_str()) << ": " << e.what());
    } catch (...) {
        LogWarning("Event", String(name.c_str()) << ": the action failed");
    }
    return false;
}

void WakeEventRunner(I_SqlDatabaseEx* db) {
    if (auto* sql = dynamic_cast<SqlDatabase*>(db)) sql->get_EventRunner().Wake();
}

}  // namespace orx::zsql
