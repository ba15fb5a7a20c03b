/*
 * Walks the data pages of a format-20 VarChar file and hands each item's raw bytes to a callback.
 * ReadPageList first checks the whole page list; ReadVarChar20Items then loads one page at a time
 * into a single buffer, checks its boundaries and only then reports its items. The bytes are
 * passed on unswapped and lie in that buffer, so the callback must use or copy them before it
 * returns.
 */
#include "fields/text/varchar_20_pages.h"

#include <cstring>
#include <set>
#include <vector>

#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

constexpr std::uint32_t kListStart = 4096;
// The page list fills page 1 (bytes 4096 to 12287), so data pages start at 2.
constexpr std::uint32_t kMaxListed = kVarChar20PageSize / 4;
// Both offsets are within a page. Boundary j lies at 8188 - 2j, so boundary 0 is at 8188 and
// boundary 3 at 8182.
constexpr std::uint32_t kCountAt = 8190;
constexpr std::uint32_t kFirstBoundaryAt = 8188;

std::uint16_t U16(char const* p, bool swap) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return swap ? static_cast<std::uint16_t>(__builtin_bswap16(v)) : v;
}

std::uint32_t U32(char const* p, bool swap) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? __builtin_bswap32(v) : v;
}

[[noreturn]] void Damaged(String const& owner, char const* what, std::uint32_t page) {
    String detail("damaged format-20 VarChar file: ");
    detail << what << " on page " << page;
    throw xFieldError(0x80514, owner, detail);
}

std::vector<std::uint32_t> ReadPageList(I_File& file, bool swap, String const& owner) {
    std::vector<char> list(kVarChar20PageSize, 0);
    std::uint32_t got = file.Read(list.data(), kListStart, kVarChar20PageSize);
    std::uint64_t pagesInFile = (file.get_Length() + kVarChar20PageSize / 2) / kVarChar20PageSize;
    std::vector<std::uint32_t> pages;
    std::set<std::uint32_t> seen;
    for (std::uint32_t i = 0; i < kMaxListed && 4 * (i + 1) <= got; ++i) {
        std::uint32_t p = U32(list.data() + 4 * i, swap);
        if (p == 0) break;
        if (p < 2 || p > pagesInFile) Damaged(owner, "page number out of the file", p);
        if (!seen.insert(p).second) Damaged(owner, "page listed twice", p);
        pages.push_back(p);
    }
    return pages;
}

}  // namespace

void ReadVarChar20Items(I_File& file, bool swap, std::uint32_t maxItemBytes, String const& owner,
                        std::function<void(char const*, std::uint32_t)> const& item) {
    std::vector<char> page(kVarChar20PageSize);
    for (std::uint32_t p : ReadPageList(file, swap, owner)) {
        std::uint64_t at = std::uint64_t(kVarChar20PageSize) * p - kListStart;
        // The buffer still holds the page before. Once cleared, a page cut off before byte 8190
        // shows an item count of 0 and is skipped.
        std::memset(page.data(), 0, page.size());
        if (file.Read(page.data(), at, kVarChar20PageSize) == 0) break;
        std::uint32_t n = U16(page.data() + kCountAt, swap);
        if (n == 0) continue;
        // n + 1 boundaries below byte 8190, above the items they bound.
        if (2 * n > kFirstBoundaryAt) Damaged(owner, "item count", p);
        // Offset of the lowest boundary, which no item may pass: 8182 for n = 3. The check above
        // keeps it from wrapping below zero.
        std::uint32_t itemsEnd = kFirstBoundaryAt - 2 * n;
        std::vector<std::uint16_t> bounds(n + 1);
        for (std::uint32_t j = 0; j <= n; ++j) bounds[j] = U16(page.data() + kFirstBoundaryAt - 2 * j, swap);
        // Item j runs from bounds[j] to bounds[j + 1], so equal neighbours are an empty item.
        // Items of earlier pages have already been reported when this loop throws.
        for (std::uint32_t j = 0; j < n; ++j) {
            if (bounds[j] > bounds[j + 1] || bounds[j + 1] > itemsEnd) Damaged(owner, "item boundary", p);
            if (static_cast<std::uint32_t>(bounds[j + 1] - bounds[j]) > maxItemBytes) Damaged(owner, "item length", p);
        }
        for (std::uint32_t j = 0; j < n; ++j) item(page.data() + bounds[j], bounds[j + 1] - bounds[j]);
    }
}

}  // namespace orx
