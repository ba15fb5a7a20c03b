#include "kernel/text/like.h"

#include <unicode/uchar.h>

#include "zshared/strings/i_collator.h"
#include "zshared/strings/language_factories.h"

namespace orx {

namespace {

constexpr char16_t kAnyRun = u'%';
constexpr char16_t kAnyOne = u'_';

// Exact comparison of code units.
struct BinaryUnits {
    bool Equal(char16_t t, char16_t p) const { return t == p; }
    bool EscapedEqual(char16_t t, char16_t p) const { return t == p; }
};

// Comparison of single units through a collator.
struct CollatedUnits {
    I_Collator const* collator;
    bool Equal(char16_t t, char16_t p) const {
        int err = 0;
        return collator->compare(&t, 1, &p, 1, err) == 0;
    }
    bool EscapedEqual(char16_t t, char16_t p) const { return u_tolower(t) == u_tolower(p); }
};

// A matcher over one text and one pattern. A match proceeds in levels: a
// walk of literal units up to the next "%" run, then a search for the
// position where the rest of the pattern matches. Once the rest reaches
// another "%", its answer is the final answer (it can only be 1 or -1), so
// a level never has to be resumed and no stack of levels is kept.
template <class Units>
class LikeMatcher {
public:
    LikeMatcher(char16_t const* t, unsigned n, char16_t const* p, unsigned m, char16_t esc,
                Units units)
        : mT(t), mN(n), mP(p), mM(m), mEsc(esc), mUnits(units) {}

    int Run() {
        if (mM == 1 && mP[0] == kAnyRun) return 1;
        if (mN == 0 || mM == 0) return Tail(0, 0);
        unsigned i = 0, j = 0;
        if (!Walk(i, j)) return mResult;
        return Search(i, j);
    }

private:
    // What remains once the text or the pattern is used up.
    int Tail(unsigned i, unsigned j) const {
        if (i < mN) return 0;
        for (; j < mM; ++j)
            if (mP[j] != kAnyRun) return -1;
        return 1;
    }

    // Walks literal units from (i, j), both in range. Returns true with
    // (i, j) at a "%" of the pattern; false with the answer in mResult.
    bool Walk(unsigned& i, unsigned& j) {
        for (;;) {
            char16_t const c = mP[j];
            if (c == mEsc) {
                if (j + 1 == mM) return Stop(0);
                ++j;
                if (!mUnits.EscapedEqual(mT[i], mP[j])) return Stop(0);
            } else if (c == kAnyOne) {
            } else if (c == kAnyRun) {
                return true;
            } else if (!mUnits.Equal(mT[i], c)) {
                return Stop(0);
            }
            ++i;
            ++j;
            if (i == mN || j == mM) return Stop(Tail(i, j));
        }
    }

    bool Stop(int result) {
        mResult = result;
        return false;
    }

    bool MayStartAt(char16_t t, char16_t c) const {
        return c == mEsc || c == kAnyOne || mUnits.Equal(t, c);
    }

    // From a "%" at (i, j): finds the first text position where the rest of
    // the pattern gives an answer other than 0.
    int Search(unsigned i, unsigned j) {
        for (;;) {
            while (j < mM && mP[j] == kAnyRun) ++j;
            if (j == mM) return 1;
            if (i == mN) return -1;
            char16_t const c = mP[j];
            bool nextLevel = false;
            for (unsigned k = i; k < mN && !nextLevel; ++k) {
                if (!MayStartAt(mT[k], c)) continue;
                unsigned ti = k, pj = j;
                if (Walk(ti, pj)) {
                    i = ti;
                    j = pj;
                    nextLevel = true;
                } else if (mResult != 0) {
                    return mResult;
                }
            }
            if (!nextLevel) return -1;
        }
    }

    char16_t const* const mT;
    unsigned const mN;
    char16_t const* const mP;
    unsigned const mM;
    char16_t const mEsc;
    Units const mUnits;
    int mResult = 0;
};

}  // namespace

int Like(char16_t const* text, unsigned int textLen, char16_t const* pattern,
         unsigned int patternLen, char16_t escape) {
    if (!text) textLen = 0;
    if (!pattern) patternLen = 0;
    return LikeMatcher<BinaryUnits>(text, textLen, pattern, patternLen, escape, {}).Run();
}

int Like_Collator(char16_t const* text, unsigned int textLen, char16_t const* pattern,
                  unsigned int patternLen, char16_t escape, I_Collator* collator) {
    if (!text) textLen = 0;
    if (!pattern) patternLen = 0;
    smart_ptr<I_Localizable> sys;
    if (!collator) {
        sys = GetLocalizableSys();
        collator = sys ? sys->get_Collator() : nullptr;
        if (!collator) return Like(text, textLen, pattern, patternLen, escape);
    }
    return LikeMatcher<CollatedUnits>(text, textLen, pattern, patternLen, escape,
                                      CollatedUnits{collator})
        .Run();
}

}  // namespace orx
