// StringStorageForm: the bytes a string-like field keeps on disk for a text.
// Without a storage converter, or with a UTF-16 one, the text stays UTF-16
// units; any other converter gives the bytes of its code page. It keeps a
// converter of its own, so the bytes stored under an encoding can still be
// read after the field's settings moved to another. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zshared/strings/i_converter.h"

namespace orx {

class StringStorageForm {
public:
    // Takes the encoding of `converter` (null for UTF-16).
    void Reset(I_Converter* converter);

    I_Converter* get_Converter() const { return mConverter.get(); }
    // The canonical name of the encoding; empty for UTF-16.
    std::string const& get_Encoding() const { return mEncoding; }
    // True when the stored form is bytes of a code page rather than UTF-16.
    bool get_IsEightBit() const { return mEightBit; }
    // Bytes of one fixed cell for a maximum of maxChars characters: room for
    // the text and one zero unit.
    std::uint32_t CellWidth(std::uint32_t maxChars) const { return mEightBit ? maxChars + 1 : 2 * (maxChars + 1); }
    // Bytes a variable-length item may take for maxChars characters: one a
    // character in a single-byte code page, never more than as UTF-16.
    std::uint32_t ItemCapacity(std::uint32_t maxChars) const;

    // The stored form of a text, at most `capacity` bytes; a text that does
    // not fit is cut after its last whole character that does.
    std::string const& Encode(char16_t const* text, std::uint32_t units, std::uint32_t capacity);
    // The text of a stored form; bytes that the code page does not define
    // become its substitution character.
    std::u16string const& Decode(char const* bytes, std::uint32_t length);

private:
    std::unique_ptr<I_Converter> mConverter;
    std::string mEncoding;
    bool mEightBit = false;
    std::string mBytes;
    std::u16string mText;
};

// Swaps each pair of bytes: UTF-16 units between the two byte orders.
void SwapUnits(char* bytes, std::size_t count);

}  // namespace orx
