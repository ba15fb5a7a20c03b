// The text under every dump.
#include "features/dumper.h"

#include <cstring>

#include "features/i_dumpable.h"
#include "storage/volume/i_file_iterator.h"

namespace orx {

namespace {

// Past ten levels the indentation stays at ten tabs.
constexpr std::uint16_t kMaxIndent = 10;

}  // namespace

// Reserves room only; the text itself starts empty.
Dumper::Dumper(bool formatted, OS_Type os) : mFormatted(formatted), mOs(os) { mText.reserve(1024); }

Dumper::~Dumper() = default;

// The row of zeros ends the table that the lookup walks.
void* Dumper::QueryInterface(unsigned int iid) const {
    static InterfaceEntry const table[] = {
        {I_Dumper::kIID, InterfaceOffset<Dumper, I_Dumper>()},
        {0, 0},
    };
    return InterfaceTableQueryInterface(this, table, iid);
}

smart_ptr<I_FileIterator> Dumper::get_FileStorage() const { return nullptr; }

void Dumper::DoDump(smart_ptr<I_Dumpable>) {}

void Dumper::LoadDump(smart_ptr<I_Dumpable>) {}

void Dumper::WriteIndent() {
    // At level 12 ten tabs are written, but mLevel stays 12, so the matching LevelDec calls still
    // come out even.
    if (mFormatted) mText.append(mLevel < kMaxIndent ? mLevel : kMaxIndent, u'\t');
}

void Dumper::WriteNewLine(int count) {
    if (!mFormatted) return;
    for (int i = 0; i < count; ++i) {
        switch (mOs) {
            case kOsDefault:
            case kOsMac:
            case kOsUnix: mText += u'\n'; break;
            case kOsWindows: mText += u"\r\n"; break;
            default: break;
        }
    }
}

void Dumper::Write(char const* ascii) {
    std::size_t const n = std::strlen(ascii);
    std::size_t const at = mText.size();
    mText.resize(at + n);
    // Taken after the resize, which may move the text to new storage.
    char16_t* out = mText.data() + at;
    // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed char would widen
    // to 0xFFE9.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(ascii[i]));
}

// Keeps the text in mText, where get_Text finds it; a derived writer overrides this to pass it on.
void Dumper::Flush(bool) {}

}  // namespace orx
