// One field's stored texts read a run of records at a time, each as a read
// of the record into a value gives it, from a copy of the run's cells or
// pages: for a walk over many records that would otherwise read them one by
// one (ReadStoredTexts, the field nodes of an evaluation over a table).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "fields/text/stored_text_scan.h"

namespace orx {

class StoredTextRun {
public:
    StoredTextRun(std::unique_ptr<StoredTexts> texts, std::size_t maxChars);

    // How many records a load takes at most.
    RecID get_RunRecords() const { return mTexts->get_RunRecords(); }
    // Copies the texts of first..last (of the members of `wanted` among
    // them, when given); what an earlier load gave is gone.
    void Load(RecID first, RecID last, BitSet const* wanted = nullptr);
    // A loaded record's text, cut at its first zero unit and at the value's
    // maximum length; NULLs are not told apart (their bits are elsewhere).
    // Valid until the next Load or Text. Records may be asked in any order,
    // ascending ones cost least.
    std::u16string_view Text(RecID id);

private:
    std::unique_ptr<StoredTexts> mTexts;
    std::size_t mMaxChars;
    StoredTexts::Cursor mCursor;
    RecID mAsked = 0;  // the record asked last: an earlier one restarts the cursor
};

}  // namespace orx
