/*
 * Keeps one text buffer for each side of a comparison and collates the two. A record's comparison
 * first fits the buffers, then has the operands write into them, then collates. Fitting comes
 * first because a buffer that grows loses its contents.
 */
#include "planner/predicates/enode_pred_cmp_str.h"

#include <algorithm>

#include "zshared/strings/string_routines.h"

namespace orx {

namespace {

// Longer bounded texts compare as whole strings: the buffers stay small.
constexpr std::uint32_t kMaxBufferedLength = 1u << 16;

int CapacityOf(I_ENode* operand) {
    std::uint32_t length = operand ? operand->max_length(0) : 0;
    // The cap comes before the cast, so the sum cannot overflow: length 10 gives 12, length 100000
    // gives 65538. A null operand gives 2.
    return static_cast<int>(std::min(length, kMaxBufferedLength)) + 2;
}

std::unique_ptr<char16_t[]> NewBuffer(int capacity, char16_t const* from) {
    // The trailing parentheses zero the array, so a new buffer reads as an empty text.
    std::unique_ptr<char16_t[]> buffer(new char16_t[static_cast<std::size_t>(capacity)]());
    if (from) std::copy(from, from + capacity, buffer.get());
    return buffer;
}

}  // namespace

ENode_Pred_CmpOp_Str::ENode_Pred_CmpOp_Str(I_ENode* left, I_ENode* right)
    : mLeftCapacity(CapacityOf(left)),
      mRightCapacity(CapacityOf(right)),
      mLeftBuffer(NewBuffer(mLeftCapacity, nullptr)),
      mRightBuffer(NewBuffer(mRightCapacity, nullptr)) {}

// A copy gets buffers of its own, so a clone and its source never write into the same memory.
ENode_Pred_CmpOp_Str::ENode_Pred_CmpOp_Str(ENode_Pred_CmpOp_Str const& other)
    : mLeftCapacity(other.mLeftCapacity),
      mRightCapacity(other.mRightCapacity),
      mLeftBuffer(NewBuffer(mLeftCapacity, other.mLeftBuffer.get())),
      mRightBuffer(NewBuffer(mRightCapacity, other.mRightBuffer.get())) {}

bool ENode_Pred_CmpOp_Str::FitsBuffers(I_ENode* left, I_ENode* right) {
    return left->max_length(0) <= kMaxBufferedLength && right->max_length(0) <= kMaxBufferedLength;
}

bool ENode_Pred_CmpOp_Str::FitBuffers(I_ENode* left, I_ENode* right) {
    std::uint32_t const leftLength = left->max_length(0), rightLength = right->max_length(0);
    // Both lengths are tested before either buffer changes, so a false result leaves both as they
    // were.
    if (leftLength > kMaxBufferedLength || rightLength > kMaxBufferedLength) return false;
    if (int const capacity = static_cast<int>(leftLength) + 2; capacity > mLeftCapacity) {
        // The capacity is updated after the allocation, so if that throws, it still matches the
        // old buffer.
        mLeftBuffer = NewBuffer(capacity, nullptr);
        mLeftCapacity = capacity;
    }
    if (int const capacity = static_cast<int>(rightLength) + 2; capacity > mRightCapacity) {
        mRightBuffer = NewBuffer(capacity, nullptr);
        mRightCapacity = capacity;
    }
    return true;
}

int ENode_Pred_CmpOp_Str::CollateBuffers(I_Collator* collator) {
    // The last unit stays 0 whatever an operand wrote, so the length count
    // never runs past the buffer.
    mLeftBuffer[static_cast<std::size_t>(mLeftCapacity) - 1] = 0;
    mRightBuffer[static_cast<std::size_t>(mRightCapacity) - 1] = 0;
    return zu_strcoll(mLeftBuffer.get(), zu_strlen(mLeftBuffer.get()), mRightBuffer.get(),
                      zu_strlen(mRightBuffer.get()), collator);
}

}  // namespace orx
