/*
 * Serves single texts out of a loaded run, going back to the run's start when an earlier record is
 * asked for.
 */
#include "fields/text/stored_text_run.h"

#include <algorithm>

namespace orx {

StoredTextRun::StoredTextRun(std::unique_ptr<StoredTexts> texts, std::size_t maxChars)
    : mTexts(std::move(texts)), mMaxChars(maxChars) {}

void StoredTextRun::Load(RecID first, RecID last, BitSet const* wanted) {
    mTexts->Load(first, last, wanted);
    mCursor.at = 0;
    // Zero lies below every record id, so the first Text after a load never restarts.
    mAsked = 0;
}

std::u16string_view StoredTextRun::Text(RecID id) {
    // The cursor only walks forward through the copy.
    if (id < mAsked) mCursor.at = 0;
    mAsked = id;
    std::u16string_view units = mTexts->Units(id, mCursor);
    return units.substr(0, UnitsBeforeZero(units.data(), std::min(units.size(), mMaxChars)));
}

}  // namespace orx
