/*
 * Turns key structures and compound keys from text into objects, and structures back into text. A
 * structure is a list of type codes, from which CreateCompoundValue builds a key with one nullable
 * part per code; KeyToCompoundValue then fills such a key from a delimited text. Both parsers cut
 * their text with ForEachPiece, so pieces are trimmed and numbered from 1 alike, matching the
 * 1-based items and parts. Number pieces pass through PutNumber, which takes the limits from the
 * part's own type before it stores anything.
 */
#include "schema/constraints/key_texts.h"

#include <limits>
#include <string>

#include "kernel/errors/exceptions.h"
#include "values/value_compound.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx {

namespace {

String Trimmed(String const& s, int from, int to) {
    while (from < to && (s[from] == u' ' || s[from] == u'\t')) ++from;
    while (to > from && (s[to - 1] == u' ' || s[to - 1] == u'\t')) --to;
    return String(s.c_str() + from, s.c_str() + to);
}

// Calls piece(n, text) for the pieces of text cut at delimiter, n from 1.
template <class F>
int ForEachPiece(String const& text, char16_t delimiter, F&& piece) {
    // The loop runs one step past the last character so that the final piece is delivered too:
    // "12.abc" cut at '.' gives "12" and "abc", and "12." gives "12" and an empty piece. An empty
    // text would still give one empty piece, which is why both callers return early for it.
    int n = 0, start = 0, length = text.length();
    for (int i = 0; i <= length; ++i) {
        if (i < length && text[i] != delimiter) continue;
        piece(++n, Trimmed(text, start, i));
        start = i + 1;
    }
    return n;
}

// The minimum is signed and the maximum unsigned, so one struct can hold the limits of both 64-bit
// types.
struct IntRange {
    bool isSigned;
    long long min;
    unsigned long long max;
};

bool RangeOf(std::uint32_t type, IntRange& r) {
    switch (type) {
        case kTypeByte: r = {false, 0, 0xFF}; return true;
        case kTypeShort: r = {true, -32768, 32767}; return true;
        case kTypeUShort: r = {false, 0, 0xFFFF}; return true;
        case kTypeLong: r = {true, std::numeric_limits<std::int32_t>::min(), 0x7FFFFFFF}; return true;
        case kTypeULong: r = {false, 0, 0xFFFFFFFFull}; return true;
        case kTypeLLong:
            r = {true, std::numeric_limits<long long>::min(), static_cast<unsigned long long>(
                                                                  std::numeric_limits<long long>::max())};
            return true;
        case kTypeULLong: r = {false, 0, std::numeric_limits<unsigned long long>::max()}; return true;
        default: return false;
    }
}

// A decimal number within the range, as its magnitude and sign; an empty
// piece is 0.
bool ParseNumber(String const& piece, IntRange const& range, unsigned long long& magnitude, bool& negative) {
    magnitude = 0;
    negative = false;
    int i = 0, n = piece.length();
    if (n == 0) return true;
    if (piece[0] == u'-') {
        if (!range.isSigned) return false;
        negative = true;
        i = 1;
    }
    if (i == n) return false;
    // The magnitude allowed below zero is one more than above it. Adding 1 before negating keeps
    // the lowest 64-bit value from overflowing: for a Short, -(-32768 + 1) + 1 gives 32768.
    unsigned long long limit = negative ? static_cast<unsigned long long>(-(range.min + 1)) + 1 : range.max;
    for (; i < n; ++i) {
        char16_t c = piece[i];
        if (c < u'0' || c > u'9') return false;
        unsigned digit = static_cast<unsigned>(c - u'0');
        // Tested before multiplying, so the magnitude cannot wrap. For a Byte, "255" passes at its
        // last digit since 25 is not above (255 - 5) / 10 = 25, while "256" fails since 25 is
        // above (255 - 6) / 10 = 24.
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    return true;
}

void PutNumber(I_Value& part, String const& piece, String const& text, String const& storeName, int n) {
    IntRange range{};
    RangeOf(part.get_Type(), range);
    unsigned long long magnitude = 0;
    bool negative = false;
    if (!ParseNumber(piece, range, magnitude, negative))
        throw xKeyValueError(0x69507, storeName, text,
                             String("Key part ") << n << " must be a number of its type.");
    // A magnitude of 2^63 does not fit a signed 64-bit number, so 1 is taken off before the cast
    // and again after negating; zero is handled apart because magnitude - 1 would wrap.
    if (negative)
        part.put_LLong(magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1);
    else if (range.isSigned)
        part.put_LLong(static_cast<long long>(magnitude));
    else
        part.put_ULLong(magnitude);
}

}  // namespace

// A number type added here needs its limits in RangeOf as well, since PutNumber reads them from
// there.
bool IsKeyPartType(std::uint32_t code) {
    switch (code) {
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeLong:
        case kTypeULong:
        case kTypeLLong:
        case kTypeULLong:
        case kTypeVarChar:
        case kTypeVarBinary: return true;
        default: return false;
    }
}

void ThrowIfNotNull(smart_ptr<KeyStructure> const& structure, char const* text) {
    if (structure) throw xFeatureError(0xA000, String(text));
}

smart_ptr<I_ValueCompound> CreateCompoundValue(smart_ptr<KeyStructure> const& structure,
                                               I_Localizable* localizable, bool maxAllocated) {
    // A null structure counts as zero parts and gives a key without parts.
    std::uint32_t count = structure ? structure->get_Count() : 0;
    smart_ptr<ValueParts> parts = new ValueParts(count, kOwnItems);
    for (std::uint32_t i = 1; i <= count; ++i) {
        std::uint32_t code = structure->get_ItemAt(i);
        smart_ptr<I_Value> part;
        if (code == kTypeVarChar) {
            // A text part reports type 19: the string value of the key.
            auto* text = new Value_string(kTypeString, maxAllocated ? kKeyTextMaxChars : 0, localizable, true);
            part = text;
            text->put_CompareType(kCompareOwn);
        } else if (IsKeyPartType(code)) {
            part = internal::CreateValue(code, internal::kValueNullable);
            if (code == kTypeVarBinary && part && maxAllocated) part->put_Allocated(kKeyBinaryMaxBytes);
        }
        // Reached with a null part both for a code that is no key part and when CreateValue yields
        // nothing, so a null never enters the parts.
        if (!part) throw xFeatureError(0xA000, String("This type as KEY"));
        parts->AddItem(part);
    }
    smart_ptr<I_Value> key = CreateValueCompound(parts);
    return smart_ptr<I_ValueCompound>(static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound)));
}

String KeyStructureToList(KeyStructure const& structure, bool byName) {
    String text;
    for (std::uint32_t i = 1; i <= structure.get_Count(); ++i) {
        if (i > 1) text << KEYSTRUCTURE_DELIMITER;
        std::uint32_t code = structure.get_ItemAt(i);
        if (byName)
            text << TypeCode2String(code);
        else
            text << code;
    }
    return text;
}

smart_ptr<KeyStructure> KeyStructureFromList(String const& text, bool byName, bool check) {
    if (text.isEmpty()) return nullptr;
    smart_ptr<KeyStructure> structure = new KeyStructure(10, kOwnItems);
    ForEachPiece(text, KEYSTRUCTURE_DELIMITER, [&](int, String const& piece) {
        std::uint32_t code = byName ? String2TypeCode(piece) : piece.parseUInt();
        // Without check the code is added as it was parsed, and an unsuitable one is refused only
        // when CreateCompoundValue builds a key from the structure.
        if (check && !IsKeyPartType(code)) throw xFeatureError(0xA000, String("Type ") << code << " as a KEY");
        structure->AddItem(code);
    });
    return structure;
}

// Parts are written as their pieces are read, so a refused number leaves the earlier parts already
// changed. With fewer pieces than parts, the remaining parts keep what they held.
int KeyToCompoundValue(String const& text, I_ValueCompound& key, char16_t delimiter, String const& storeName) {
    if (text.isEmpty()) return 0;
    return ForEachPiece(text, delimiter, [&](int n, String const& piece) {
        I_Value* part = key.get_Part(static_cast<std::uint32_t>(n));
        // A piece without a part is skipped, but ForEachPiece still counts it, so a caller can
        // compare the answer with the number of parts.
        if (!part) return;
        switch (part->get_Category()) {
            case vcIntegerType:
            case vcUIntegerType: PutNumber(*part, piece, text, storeName, n); break;
            case vcStringType:
                // Room is made first, as the part may have been created with none: two bytes per
                // character and two more, so "abc" asks for 8.
                part->put_Allocated(2 * static_cast<std::uint32_t>(piece.length()) + 2);
                part->put_String(piece);
                break;
            case vcBinaryType: {
                // Binary parts hold the piece's UTF-8 bytes, so the size is counted after
                // conversion and can exceed the number of characters.
                std::string bytes = piece.toUtf8();
                part->put_Allocated(static_cast<std::uint32_t>(bytes.size()));
                if (auto* b = static_cast<I_ValueBinary*>(part->QueryInterface(IID_I_ValueBinary)))
                    b->put_Data(reinterpret_cast<std::uint8_t const*>(bytes.data()),
                                static_cast<std::uint32_t>(bytes.size()));
                break;
            }
            default: break;
        }
    });
}

}  // namespace orx
