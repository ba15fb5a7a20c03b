// The SQL LIKE matcher over UTF-16 code units: "%" matches any run, "_"
// one unit, the escape unit makes the next pattern unit literal. One form
// compares units exactly, the other through a collator.
//
// Results: 1 match; 0 no match; -1 no match, and no later starting point in
// the text can match either (callers take it as no match). The matcher is
// iterative: its depth does not grow with the number of "%" runs, so an
// untrusted pattern cannot exhaust the stack.
#pragma once

namespace orx {

class I_Collator;

int Like(char16_t const* text, unsigned int textLen, char16_t const* pattern,
         unsigned int patternLen, char16_t escape);

// Ordinary units match when the collator compares them equal; escaped units
// match case-insensitively (simple case mapping) whatever the collator
// says. A null collator means the calling thread's system collator.
int Like_Collator(char16_t const* text, unsigned int textLen, char16_t const* pattern,
                  unsigned int patternLen, char16_t escape, I_Collator* collator);

}  // namespace orx
