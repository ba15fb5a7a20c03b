// EventRunner: the thread of an open SQL database that runs its events
// when they are due (sql/events/event_times.h). It starts when the
// database opens with events or an event is made, sleeps until the next
// due moment or a change of the events, and is stopped and joined when
// the database closes.
//
// A run takes the process's database serialisation like any caller, but
// only by trying, so a closing thread that holds it never waits for the
// runner. Each due event's action runs as a statement of the database;
// afterwards its last run is written, and an event due no more whose row
// asks not to be kept (ON COMPLETION NOT PRESERVE) is dropped. An action
// that fails is logged as a warning and counted; it ends nothing but
// itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "zshared/strings/string.h"

namespace orx::zsql {

class I_SqlDatabaseEx;
class SqlDatabase;

class EventRunner {
public:
    explicit EventRunner(SqlDatabase& db);
    ~EventRunner();
    EventRunner(EventRunner const&) = delete;
    EventRunner& operator=(EventRunner const&) = delete;

    // Starts the thread, or makes it look at the events again.
    void Wake();
    // Stops the thread and waits for it; on the runner's own thread (an
    // action that closes its database, or the database going with the
    // runner's own reference) it lets the thread go, which ends by itself
    // without touching the runner again.
    void Stop();

    // Actions run and actions that failed, since the database was made.
    std::uint32_t get_RunCount() const;
    std::uint32_t get_FailureCount() const;
    // Passes over the events (each look at what is due), since the
    // database was made.
    std::uint32_t get_PassCount() const;
    // Whether a thread runs for this runner now.
    bool get_IsRunning() const;
    // Runners that exist in the process.
    static std::uint32_t get_LiveCount();

private:
    void Loop(std::uint64_t generation);
    bool StoppedFor(std::uint64_t generation) const { return mStop || mGeneration != generation; }
    // Takes the serialisation by trying until it has it or is stopped.
    bool TakeSerial(std::uint64_t generation);
    // Under the serialisation: runs the due events; answers how many
    // milliseconds the thread may sleep (negative: until woken).
    long long RunDueEvents();
    // Runs one action; false when it failed (logged).
    bool RunAction(std::u16string const& name, std::u16string const& action);

    SqlDatabase& mDatabase;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::thread mThread;
    bool mStop = false;
    bool mWoken = false;
    // Each thread started runs for its generation; a thread let go on its
    // own thread finds the generation moved and ends.
    std::uint64_t mGeneration = 0;
    std::uint32_t mRuns = 0;
    std::uint32_t mFailures = 0;
    std::uint32_t mPasses = 0;
    // Events that ran but whose run could not be recorded, with the time
    // they ran: they are not taken for due again on that account. The
    // runner's thread alone reads and writes it.
    std::map<String, std::int64_t> mUnrecorded;
};

// The runner of the SQL database (nothing for another kind) looks again.
void WakeEventRunner(I_SqlDatabaseEx* db);

// Stops and joins every runner of the process: the kernel's shut-down does
// it first, while the databases and what their actions use still exist.
void StopEventRunners();

}  // namespace orx::zsql
