// A trigger for tests that notes each time it fires in a shared log.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kernel/objects/i_trigger.h"
#include "zshared/strings/string.h"

namespace orx::test {

// Writes "<event><time><level><RecID>" into a shared log, e.g. "IBS0" for
// the statement trigger before an insert, "DAR3" for the row trigger after
// a deletion with RecID 3.
class RecordingTrigger : public I_Trigger {
    ORX_IMPLEMENT_REFCOUNT
public:
    RecordingTrigger(std::uint16_t event, ETriggerActionTime time, bool row, std::vector<std::string>& log)
        : mEvent(event), mTime(time), mRow(row), mLog(log) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    String get_Name() const override { return String(Tag().c_str()); }
    std::uint16_t get_TriggerEvents() const override { return mEvent; }
    ETriggerActionTime get_TriggerTime() const override { return mTime; }
    bool get_ForEachRow() const override { return mRow; }
    void put_CurrentSession_Enabled(bool) override {}
    void Prepare() override {}
    void Execute(RecID id) override {
        mLog.push_back(Tag() + std::to_string(id));
        if (action) action(id);
    }
    // Runs after each note (a test may throw from it).
    std::function<void(RecID)> action;

private:
    std::string Tag() const {
        char event = mEvent == kTriggerInsert ? 'I' : mEvent == kTriggerUpdate ? 'U' : 'D';
        return std::string{event, mTime == kTriggerBefore ? 'B' : 'A', mRow ? 'R' : 'S'};
    }
    std::uint16_t mEvent;
    ETriggerActionTime mTime;
    bool mRow;
    std::vector<std::string>& mLog;
};

}  // namespace orx::test
