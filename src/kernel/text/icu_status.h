// IcuStatus: lends an ICU UErrorCode for a caller's plain int error code and
// writes the result back when it goes out of scope. Avoids type-punning an
// int as ICU's enum; a null int pointer gets a local status.
#pragma once

#include <unicode/utypes.h>

namespace orx {

class IcuStatus {
public:
    explicit IcuStatus(int* err)
        : mErr(err), mStatus(err ? static_cast<UErrorCode>(*err) : U_ZERO_ERROR) {}
    explicit IcuStatus(int& err) : IcuStatus(&err) {}
    ~IcuStatus() {
        if (mErr) *mErr = static_cast<int>(mStatus);
    }
    IcuStatus(IcuStatus const&) = delete;
    IcuStatus& operator=(IcuStatus const&) = delete;

    operator UErrorCode*() { return &mStatus; }
    UErrorCode get() const { return mStatus; }

private:
    int* mErr;
    UErrorCode mStatus;
};

}  // namespace orx
