// The tables of error codes: one for the kernel, one for the SQL layer.
//
// Each entry holds the message texts of its code by language id; the kernel
// fills them from the error resources at run time. An entry lists every
// code the system throws. Loading and freeing happen while no thread
// formats messages; reading from many threads at once is safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "zshared/containers/noncopyable.h"

namespace orx {

// Message texts of one code; position n (from 1) is language id n. A
// position may hold no text.
class ErrorTextList : noncopyable {
public:
    std::size_t get_Count() const { return mTexts.size(); }
    // The text at language id `id`, or null when there is none.
    char16_t const* get_Text(std::uint32_t id) const;
    // Stores a copy of `text` at `id`, replacing (and freeing) an old one.
    void put_Text(std::uint32_t id, std::u16string_view text);
    // Makes sure positions 1..count exist (new ones hold no text).
    void EnsureCount(std::uint32_t count);
    // Frees every text and empties the list.
    void Clear() { mTexts.clear(); }

private:
    std::vector<std::unique_ptr<char16_t[]>> mTexts;
};

struct ErrorEntry {
    std::uint32_t mCode;
    std::unique_ptr<ErrorTextList> mTexts;  // made by the first load
};

// Function that finds the entry of a code in one table.
using FindErrorEntryFn = ErrorEntry* (*)(std::uint32_t code);

extern ErrorEntry gErrorMap[];
extern std::size_t const gErrorMapSize;
// The kernel entry of `code`, or null when the table has none.
ErrorEntry* FindErrorEntry(std::uint32_t code);

namespace zsql {
extern ErrorEntry gErrorMap[];
extern std::size_t const gErrorMapSize;
ErrorEntry* FindErrorEntry(std::uint32_t code);
}  // namespace zsql

}  // namespace orx
