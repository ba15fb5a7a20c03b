// TextEncoder: turns UTF-16 text into the bytes of a file's encoding, one
// piece at a time. Converters of encodings with a byte-order mark (UTF-32,
// UTF-16) put one before every piece they convert; the encoder leaves it
// out, since the file's writer puts one mark at its start.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "zshared/strings/string.h"

namespace orx {

class I_Converter;

class TextEncoder {
public:
    enum Form { kUtf16LittleEndian, kUtf8, kNamed };

    // kNamed: the encoding of the name; an unknown name is refused with
    // xFeatureError 0xA000 and `what` and the name as its text.
    TextEncoder(Form form, String const& name, char const* what);
    ~TextEncoder();

    std::string Encode(std::u16string_view text) const;
    // The same into `bytes` (replacing what it held), whose room a writer
    // of many pieces keeps from one to the next.
    void EncodeTo(std::u16string_view text, std::string& bytes) const;

private:
    std::string Convert(std::u16string_view text) const;

    Form mForm;
    std::unique_ptr<I_Converter> mConverter;
    std::size_t mMarkLength = 0;  // the mark each conversion starts with
};

}  // namespace orx
