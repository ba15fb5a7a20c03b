/*
 * Generates text from a tree of nodes, each of which appends its part to one shared stream. The
 * same seed is passed down unchanged to every node, and classes, alternatives and repetition
 * counts each derive their choice from it, so the output depends on nothing else. Depth is fixed
 * while a node is built from its children; the longest length is worked out again by a walk down
 * the tree on each call.
 */
#include "kernel/text/string_generators.h"

#include <algorithm>
#include <limits>

namespace orx {

namespace {

// Picks by the seed's sign-extended value read as unsigned, so a negative
// seed still lands inside the set.
std::size_t Pick(std::int32_t seed, std::size_t count) {
    // The count must not be 0; both callers test for an empty set first. With 3 entries, seed 7
    // picks index 1 and seed -1 picks index 0.
    return static_cast<std::size_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed)) % count);
}

// Wrapping would make a huge bound look small: 2^32 + 5 would be reported as 5.
std::uint32_t Saturate(std::uint64_t n) {
    return n > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                           : static_cast<std::uint32_t>(n);
}

}  // namespace

void* Generator_imp::QueryInterface(unsigned int iid) const {
    static InterfaceEntry const table[] = {{IID_I_Generator, 0}, {0, 0}};
    return InterfaceTableQueryInterface(this, table, iid);
}

std::uint32_t Generator_imp::DepthOver(GeneratorList const& children) {
    // An empty list gives depth 1, the same as a leaf.
    std::uint32_t depth = 0;
    for (auto const& child : children) depth = std::max(depth, child->get_Depth());
    return depth + 1;
}

void ConstGenerator::Generate(std::string& stream, std::int32_t) const { stream += mText; }

std::uint32_t ConstGenerator::get_MaxLenth() const { return Saturate(mText.size()); }

CharAlternativeGenerator::CharAlternativeGenerator(std::string characters)
    : Generator_imp(1), mCharacters(std::move(characters)) {}

void CharAlternativeGenerator::Generate(std::string& stream, std::int32_t seed) const {
    if (!mCharacters.empty()) stream += mCharacters[Pick(seed, mCharacters.size())];
}

RepetitionsGenerator::RepetitionsGenerator(std::int32_t min, std::int32_t max, smart_ptr<I_Generator> child)
    : Generator_imp(child->get_Depth() + 1), mMin(min), mMax(max), mChild(std::move(child)) {}

void RepetitionsGenerator::Generate(std::string& stream, std::int32_t seed) const {
    // In 64 bits the span is never 0 or -1 (the parser keeps min <= max) and
    // the remainder never traps; a negative seed may still bring the count
    // below min.
    std::int64_t const span = static_cast<std::int64_t>(mMax) - mMin + 1;
    if (span <= 0) return;
    // For {2,4} the span is 3, so seed 7 gives 2 + 1 = 3 copies.
    std::int64_t const count = mMin + static_cast<std::int64_t>(seed) % span;
    if (count < 1) return;
    std::string once;
    mChild->Generate(once, seed);
    // An empty text is not repeated: a huge bound on it would only spin.
    if (once.empty()) return;
    for (std::int64_t i = 0; i < count; ++i) stream += once;
}

std::uint32_t RepetitionsGenerator::get_MaxLenth() const {
    return Saturate(static_cast<std::uint64_t>(mChild->get_MaxLenth()) *
                    static_cast<std::uint64_t>(std::max<std::int32_t>(mMax, 0)));
}

SeriesOfGeneratorsGenerator::SeriesOfGeneratorsGenerator(GeneratorList children)
    : Generator_imp(DepthOver(children)), mChildren(std::move(children)) {}

void SeriesOfGeneratorsGenerator::Generate(std::string& stream, std::int32_t seed) const {
    // Equal classes in a series pick alike, since they share the seed: "[ab][ab]" with seed 1
    // gives "bb".
    for (auto const& child : mChildren) child->Generate(stream, seed);
}

std::uint32_t SeriesOfGeneratorsGenerator::get_MaxLenth() const {
    std::uint64_t sum = 0;
    for (auto const& child : mChildren) sum += child->get_MaxLenth();
    return Saturate(sum);
}

AlternativeOfGeneratorsGenerator::AlternativeOfGeneratorsGenerator(GeneratorList children)
    : Generator_imp(DepthOver(children)), mChildren(std::move(children)) {}

void AlternativeOfGeneratorsGenerator::Generate(std::string& stream, std::int32_t seed) const {
    if (!mChildren.empty()) mChildren[Pick(seed, mChildren.size())]->Generate(stream, seed);
}

std::uint32_t AlternativeOfGeneratorsGenerator::get_MaxLenth() const {
    std::uint32_t most = 0;
    for (auto const& child : mChildren) most = std::max(most, child->get_MaxLenth());
    return most;
}

}  // namespace orx
