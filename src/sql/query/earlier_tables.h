// EarlierTables: the tables before the one a join step joins, as the step's
// preparation reads them. They are the FROM list's positions from `first`
// to `last`, so that whether a position is among them is one comparison,
// however many there are; they are walked in `order`, the order a column
// name is sought among them (the FROM order, or the written order where a
// join in parentheses came first), which a span shows without a copy.
#pragma once

#include <cstdint>
#include <span>

namespace orx::zsql {

class EarlierTables {
public:
    // inPositions: the order is that of the positions.
    EarlierTables(std::span<std::uint32_t const> order, std::uint32_t first, std::uint32_t last,
                  bool inPositions = false)
        : mOrder(order), mFirst(first), mLast(last), mInPositions(inPositions) {}
    // A single table.
    explicit EarlierTables(std::uint32_t const& only)
        : mOrder(&only, 1), mFirst(only), mLast(only), mInPositions(true) {}

    bool Has(std::uint32_t position) const { return position >= mFirst && position <= mLast; }
    std::uint32_t get_First() const { return mFirst; }
    std::uint32_t get_Last() const { return mLast; }
    // Whether the first of them that has a column is the one of the least
    // position.
    bool get_InPositions() const { return mInPositions; }
    std::span<std::uint32_t const> get_Order() const { return mOrder; }
    auto begin() const { return mOrder.begin(); }
    auto end() const { return mOrder.end(); }
    auto rbegin() const { return mOrder.rbegin(); }
    auto rend() const { return mOrder.rend(); }
    std::size_t size() const { return mOrder.size(); }
    bool empty() const { return mOrder.empty(); }
    std::uint32_t back() const { return mOrder.back(); }

private:
    std::span<std::uint32_t const> mOrder;
    std::uint32_t mFirst, mLast;
    bool mInPositions;
};

}  // namespace orx::zsql
