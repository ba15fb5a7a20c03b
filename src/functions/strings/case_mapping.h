// Case mapping and normalisation of texts: LOWER, UPPER, INITCAP (title
// case word by word) and NORMALIZE (Unicode form NFC), all through ICU.
// The case functions use the locale the string base captured from the
// argument's field, else the calling thread's system locale.
//
// Each makes the whole mapped text, so a mapping that lengthens the text
// (ß to SS, İ to i and a combining dot) is never cut by the argument's
// length: the String form gives all of it, the buffer form its first
// capacity - 1 units, and no answer ever lies past the buffer.
#pragma once

#include "expressions/cloneable.h"
#include <unicode/ubrk.h>

#include "functions/strings/enode_func_string.h"

namespace orx {

class ENode_Func_CaseMap : public ENode_Func_StringBuilt {
public:
    using ENode_Func_StringBuilt::ENode_Func_StringBuilt;
    std::uint32_t setup_length_type() override;
    // The argument's bound times the most a full case mapping lengthens a
    // text: one code point maps to at most three (U+FB03 to FFI, U+0390 to
    // three Greek ones), and none of a single UTF-16 unit maps to more
    // than three units.
    std::uint32_t get_TextBound() override;
    // A column made for the result holds the argument's maximum length grown
    // as much, so a lengthened text is kept whole.
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    // An ASCII text the locale leaves alone is mapped where the argument
    // wrote it into the buffer; any other through the whole mapping.
    using ENode_Func_StringBuilt::str_val;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    // For a caller that maps many texts as a read of this node does:
    // whether the locale in use leaves ASCII alone (asked once a walk), and
    // then, where it does, the mapping of an ASCII text of n units in place
    // (false, the text untouched, for any other text or a function without
    // an ASCII mapping: that text takes the whole mapping).
    bool get_KeepsAscii() const;
    bool MapAsciiText(char16_t* text, int n) const;

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
    // Maps n units of src into dest of capacity units the ICU way: answers
    // the mapped length (the length needed on U_BUFFER_OVERFLOW_ERROR).
    virtual int Map(char16_t* dest, int capacity, char16_t const* src, int n, UErrorCode* status) = 0;
    // The mapping of an ASCII text when the locale leaves ASCII alone; false
    // when the function has none.
    virtual bool MapAscii(char16_t* text, int n) const = 0;
};

class ENode_Func_Lower : public Cloneable<ENode_Func_Lower, ENode_Func_CaseMap> {
public:
    ENode_Func_Lower();
    explicit ENode_Func_Lower(smart_ptr<I_ENode> str);

protected:
    int Map(char16_t* dest, int capacity, char16_t const* src, int n, UErrorCode* status) override;
    bool MapAscii(char16_t* text, int n) const override;
};

class ENode_Func_Upper : public Cloneable<ENode_Func_Upper, ENode_Func_CaseMap> {
public:
    ENode_Func_Upper();
    explicit ENode_Func_Upper(smart_ptr<I_ENode> str);
    // Twice the argument's, so that lengthening mappings fit.
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override { return mLengthType = 2; }

protected:
    int Map(char16_t* dest, int capacity, char16_t const* src, int n, UErrorCode* status) override;
    bool MapAscii(char16_t* text, int n) const override;
};

// INITCAP: the first cased letter of each word (as the locale's word
// breaker finds words) in title case, the others in lower case. An ICU
// failure gives NULL.
class ENode_Func_INITCAP : public Cloneable<ENode_Func_INITCAP, ENode_Func_CaseMap> {
public:
    ENode_Func_INITCAP();
    // A copy opens its own word breaker when it is prepared or first used.
    ENode_Func_INITCAP(ENode_Func_INITCAP const& other);
    ~ENode_Func_INITCAP() override;

    // The base preparation, then the word breaker of the locale.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

protected:
    int Map(char16_t* dest, int capacity, char16_t const* src, int n, UErrorCode* status) override;
    bool MapAscii(char16_t*, int) const override { return false; }

private:
    void OpenBreaker();

    UBreakIterator* mBreaker = nullptr;
    std::string mLocaleName;
};

// NORMALIZE: the NFC form, through the normaliser that the ICU library in
// use offers (refused with 0xA000 when it has none). A form longer than
// the room of the read is cut, and a warning names the record, the room
// and the length needed.
class ENode_Func_Normalize : public Cloneable<ENode_Func_Normalize, ENode_Func_StringBuilt> {
public:
    ENode_Func_Normalize();
    std::uint32_t setup_length_type() override;

    // Normalises length units of source into destination of capacity units
    // (the terminating zero counted): answers the length written, at most
    // capacity - 1, and logs the warning when the form did not fit.
    int DoNormalize(char16_t const* source, int length, char16_t* destination, int capacity, RecID id);

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

}  // namespace orx
