// DiagnoseReporter: the frame of one object's diagnose report. Header-only so
// that the storage files and fields below the database layer can report
// through it; it writes a heading by object level, lets its user write lines
// when the verbose level allows, and closes with the verdict.
#pragma once

#include "zshared/streams/i_stream.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

// How much a diagnose report writes: 0 nothing, higher levels more detail.
enum EVerboseLevel : int {
    kVerbose_None = 0,
    kVerbose_Low = 1,
    kVerbose_Normal = 2,
    kVerbose_High = 3,
    kVerbose_VeryHigh = 4,
};

// The level of the object in the report: 1 database, 2 table or link,
// 3 field or index, 4 a file or page of a field.
enum EObjectLevel : int {
    kObject_Database = 1,
    kObject_Table = 2,
    kObject_Field = 3,
    kObject_File = 4,
};

class DiagnoseReporter {
public:
    DiagnoseReporter(smart_ptr<I_OStream> stream, EVerboseLevel level, EObjectLevel objectLevel,
                     String name)
        : mStream(stream), mLevel(level), mObjectLevel(objectLevel), mName(static_cast<String&&>(name)) {
        mWriteAllowed = Allowed();
        if (mWriteAllowed) WriteHeading();
    }

    DiagnoseReporter(DiagnoseReporter const&) = delete;
    DiagnoseReporter& operator=(DiagnoseReporter const&) = delete;

    ~DiagnoseReporter() {
        if (!mStream || !mHasResult) return;
        try {
            if (mWriteAllowed) {
                WriteClosing(mResult);
            } else if (!mResult) {
                mLevel = static_cast<EVerboseLevel>(mLevel + 1);
                if (Allowed()) WriteHeading();
                WriteClosing(false);
            }
        } catch (...) {
            // A report that cannot be written must not end the diagnosis.
        }
    }

    bool IsWriteAllowed() const noexcept { return mWriteAllowed && mStream; }
    void put_Result(bool ok) noexcept {
        mResult = ok;
        mHasResult = true;
    }
    EVerboseLevel get_VerboseLevel() const noexcept { return mLevel; }

private:
    bool Allowed() const noexcept {
        switch (mObjectLevel) {
            case kObject_Database: return true;
            case kObject_Table: return mLevel >= 1;
            case kObject_Field: return mLevel >= 2;
            default: return mLevel >= 3;
        }
    }

    void Put(char const* text) { mStream->put(text, -1); }
    void Put(String const& text) {
        if (!text.isEmpty()) mStream->put(text.c_str(), static_cast<int>(text.length()));
    }

    void WriteHeading() {
        if (!mStream || mName.isEmpty()) return;
        switch (mObjectLevel) {
            case kObject_Database:
            case kObject_Table: {
                static char const kBanner[] =
                    "***************************************************************************\n";
                Put(kBanner);
                Put(mName);
                Put("\n");
                Put(kBanner);
                break;
            }
            case kObject_Field:
                Put("==========> ");
                Put(mName);
                Put("\n");
                break;
            default:
                Put(".....> ");
                Put(mName);
                Put("\n");
                break;
        }
    }

    void WriteClosing(bool ok) {
        Put("\n");
        Put(ok ? "All right! " : "Problems found! ");
        Put(" ( ");
        Put(mName);
        Put(" )\n\n");
    }

    smart_ptr<I_OStream> mStream;
    EVerboseLevel mLevel;
    EObjectLevel mObjectLevel;
    String mName;
    bool mWriteAllowed = false;
    bool mHasResult = false;
    bool mResult = false;
};

}  // namespace orx
