// The VarChar file of a format-20 database, read for its upgrade: 8192-byte
// pages, page p at 8192 p - 4096; the list of data pages (u32 numbers,
// ended by 0) at byte 4096; in a page, the item count at byte 8190 and n + 1
// u16 boundaries running down from byte 8188, items packed from byte 0.
// Every count, boundary and page number is checked before it is used.
#pragma once

#include <cstdint>
#include <functional>

#include "zshared/streams/i_file.h"
#include "zshared/strings/string.h"

namespace orx {

inline constexpr std::uint32_t kVarChar20PageSize = 8192;

// Calls `item` for every item of every listed page, in order. A damaged
// file (a page number out of the file or listed twice, a count or a
// boundary that leaves its page, an item longer than maxItemBytes) throws
// xFieldError 0x80514 naming `owner`; nothing is reported then for the
// damaged page.
void ReadVarChar20Items(I_File& file, bool swap, std::uint32_t maxItemBytes, String const& owner,
                        std::function<void(char const* bytes, std::uint32_t length)> const& item);

}  // namespace orx
