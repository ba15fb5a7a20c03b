// Generators of random strings: the tree that a RAND_REGEXP pattern turns
// into. One integer seed drives every choice in the tree, so one seed always
// gives one string; each node also tells the longest text it can write.
// Generators never change once made and may be shared between threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

inline constexpr unsigned int IID_I_Generator = 753;

class I_Generator : public I_Unknown {
public:
    // Appends this node's text for the seed.
    virtual void Generate(std::string& stream, std::int32_t seed) const = 0;
    // The longest text Generate can append (saturates at the 32-bit limit).
    virtual std::uint32_t get_MaxLenth() const = 0;
    // Levels of generators from this one down (1 for a leaf).
    virtual std::uint32_t get_Depth() const = 0;
};

using GeneratorList = std::vector<smart_ptr<I_Generator>>;

// What every generator shares: the count, the interface table, the depth.
class Generator_imp : public I_Generator {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int iid) const override;
    std::uint32_t get_Depth() const override { return mDepth; }

protected:
    explicit Generator_imp(std::uint32_t depth) : mDepth(depth) {}
    static std::uint32_t DepthOver(GeneratorList const& children);

private:
    std::uint32_t mDepth;
};

// A fixed text.
class ConstGenerator : public Generator_imp {
public:
    explicit ConstGenerator(std::string text) : Generator_imp(1), mText(std::move(text)) {}
    void Generate(std::string& stream, std::int32_t seed) const override;
    std::uint32_t get_MaxLenth() const override;

private:
    std::string mText;
};

// One character of a set, picked by the seed. The set is never empty.
class CharAlternativeGenerator : public Generator_imp {
public:
    explicit CharAlternativeGenerator(std::string characters);
    void Generate(std::string& stream, std::int32_t seed) const override;
    std::uint32_t get_MaxLenth() const override { return 1; }

private:
    std::string mCharacters;
};

// The child's text min to max times (0 <= min <= max), the count picked by
// the seed; the child writes the same text every time.
class RepetitionsGenerator : public Generator_imp {
public:
    RepetitionsGenerator(std::int32_t min, std::int32_t max, smart_ptr<I_Generator> child);
    void Generate(std::string& stream, std::int32_t seed) const override;
    std::uint32_t get_MaxLenth() const override;

private:
    std::int32_t mMin;
    std::int32_t mMax;
    smart_ptr<I_Generator> mChild;
};

// Every child in order.
class SeriesOfGeneratorsGenerator : public Generator_imp {
public:
    explicit SeriesOfGeneratorsGenerator(GeneratorList children);
    void Generate(std::string& stream, std::int32_t seed) const override;
    std::uint32_t get_MaxLenth() const override;

private:
    GeneratorList mChildren;
};

// One child, picked by the seed. The list is never empty.
class AlternativeOfGeneratorsGenerator : public Generator_imp {
public:
    explicit AlternativeOfGeneratorsGenerator(GeneratorList children);
    void Generate(std::string& stream, std::int32_t seed) const override;
    std::uint32_t get_MaxLenth() const override;

private:
    GeneratorList mChildren;
};

}  // namespace orx
