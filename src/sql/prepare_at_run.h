// PrepareAtRun: a statement prepared with others before any of them runs
// (a statement of a block, of a kept text) would run a procedure called in
// its FROM at that preparation, for the derived table's columns: before the
// statements ahead of it ran, and again at its own run. Where the holder
// can prepare the statement when the run reaches it, it says so for the
// preparation (StPrepareAtRun); a derived table over a call then stops the
// preparation (Postponed) instead of calling, and the holder prepares the
// statement again just before it runs, once.
#pragma once

namespace orx::zsql {

class PrepareAtRun {
public:
    // Thrown through the statement's preparation to its holder; no error.
    struct Postponed {};

    // Whether the preparation under way may stop at a call it would run.
    static bool Allowed() noexcept { return tAllowed; }

private:
    friend class StPrepareAtRun;
    inline static thread_local bool tAllowed = false;
};

// Allows (or forbids) postponing for its lifetime; the earlier state after.
class StPrepareAtRun {
public:
    explicit StPrepareAtRun(bool allowed) noexcept : mEarlier(PrepareAtRun::tAllowed) {
        PrepareAtRun::tAllowed = allowed;
    }
    ~StPrepareAtRun() { PrepareAtRun::tAllowed = mEarlier; }
    StPrepareAtRun(StPrepareAtRun const&) = delete;
    StPrepareAtRun& operator=(StPrepareAtRun const&) = delete;

private:
    bool mEarlier;
};

}  // namespace orx::zsql
