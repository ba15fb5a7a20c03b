// UTF-16 text into a file's encoding.
#include "features/text_encoder.h"

#include "kernel/errors/exceptions.h"
#include "zshared/strings/i_converter.h"
#include "zshared/strings/language_factories.h"
#include "zshared/strings/text_conversion.h"

namespace orx {

// Only kNamed sets up a converter. The other two forms leave mConverter null and are finished
// inside EncodeTo's switch, so Convert must not be called for them.
TextEncoder::TextEncoder(Form form, String const& name, char const* what) : mForm(form) {
    if (mForm != kNamed) return;
    mConverter.reset(CreateConverter(name.toUtf8().c_str()));
    if (!mConverter || mConverter->getType() < 0) {
        mConverter.reset();
        throw xFeatureError(0xA000, (String(what) << " " << name).toUtf8().c_str());
    }
    // One character converted alone and twice over shows what each
    // conversion puts before its text.
    std::size_t one = Convert(u"a").size(), two = Convert(u"aa").size();
    // With a mark of m bytes and c bytes a character, one is m + c and two is m + 2c, so the
    // difference is m: UTF-16 with a mark gives 4 and 6, hence 2. Without a mark both sides are
    // equal and the length stays 0; the test also keeps the unsigned subtraction from wrapping.
    if (2 * one > two) mMarkLength = 2 * one - two;
}

TextEncoder::~TextEncoder() = default;

std::string TextEncoder::Convert(std::u16string_view text) const {
    int room = static_cast<int>(text.size()) * mConverter->getMaxCharSize() + 16;
    std::string bytes(static_cast<std::size_t>(room), '\0');
    int err = 0;
    int n = mConverter->fromUChars(bytes.data(), room, text.data(), static_cast<int>(text.size()), &err);
    // A count above the room is taken as the size needed, so the whole text is converted once more
    // into a larger buffer.
    if (n > room) {
        bytes.resize(static_cast<std::size_t>(n) + 16);
        err = 0;
        n = mConverter->fromUChars(bytes.data(), n + 16, text.data(), static_cast<int>(text.size()), &err);
    }
    // The clamp turns a negative count into an empty result and keeps the length within the
    // buffer.
    bytes.resize(static_cast<std::size_t>(std::max(0, std::min(n, static_cast<int>(bytes.size())))));
    return bytes;
}

std::string TextEncoder::Encode(std::u16string_view text) const {
    std::string bytes;
    EncodeTo(text, bytes);
    return bytes;
}

void TextEncoder::EncodeTo(std::u16string_view text, std::string& bytes) const {
    bytes.clear();
    if (text.empty()) return;
    switch (mForm) {
        case kUtf16LittleEndian: {
            bytes.resize(text.size() * 2);
            char* out = bytes.data();
            for (char16_t c : text) {
                *out++ = static_cast<char>(c & 0xFF);
                *out++ = static_cast<char>(c >> 8);
            }
            return;
        }
        case kUtf8: {
            // Plain ASCII, the most of most dumps, is its own UTF-8.
            bytes.resize(text.size());
            char* out = bytes.data();
            char16_t const* in = text.data();
            std::size_t const n = text.size();
            char16_t high = 0;
            for (std::size_t i = 0; i < n; ++i) {
                // The OR of all units is below 0x80 only if each unit is, so one comparison after
                // the loop decides. If it fails, the narrowed bytes are replaced by a real
                // conversion.
                high |= in[i];
                out[i] = static_cast<char>(in[i]);
            }
            if (high < 0x80) return;
            StFromUTF16 utf8(text.data(), static_cast<int>(text.size()));
            bytes.assign(utf8.c_str(), static_cast<std::size_t>(utf8.length()));
            return;
        }
        case kNamed: break;
    }
    bytes = Convert(text);
    if (bytes.size() >= mMarkLength) bytes.erase(0, mMarkLength);
}

}  // namespace orx
