// Dumper: the text under every dump and text rendering of this subsystem:
// a UTF-16 text, a nesting level, indentation by level (tabs) and line ends
// by OS type, both left out when formatting is off. Flush hands the text on
// (a file writer writes it out, a text writer keeps it).
//
// A dumper is counted (I_Dumper): one that is handed to dumpables lives
// on the heap, held by a smart_ptr.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/dump_kinds.h"
#include "features/i_dumper.h"
#include "zshared/strings/string.h"

namespace orx {

class Dumper : public I_Dumper {
    ORX_IMPLEMENT_REFCOUNT
public:
    Dumper(bool formatted, OS_Type os);
    ~Dumper() override;
    void* QueryInterface(unsigned int iid) const override;

    std::uint16_t get_Level() const override { return mLevel; }
    void put_Level(std::uint16_t level) override { mLevel = level; }
    std::uint16_t LevelInc() override { return mLevel++; }
    std::uint16_t LevelDec() override { return mLevel > 0 ? mLevel-- : 0; }
    // A text kept in memory has no file.
    smart_ptr<I_FileIterator> get_FileStorage() const override;
    // The text writers write what their builders say and read nothing:
    // both do nothing here.
    void DoDump(smart_ptr<I_Dumpable> dumpable) override;
    void LoadDump(smart_ptr<I_Dumpable> dumpable) override;
    bool get_Formatted() const { return mFormatted; }

    void WriteIndent();
    void WriteNewLine(int count = 1);
    void Write(char const* ascii);
    void Write(char16_t const* text) { mText.append(text); }
    void Write(std::u16string_view text) { mText.append(text); }
    void Write(String const& text) { mText.append(text.c_str(), static_cast<std::size_t>(text.length())); }

    // Hands on the text collected; `force` when nothing may stay behind.
    virtual void Flush(bool force = false);

    std::u16string const& get_Text() const { return mText; }
    void ClearText() { mText.clear(); }

protected:
    std::u16string mText;

private:
    bool mFormatted;
    OS_Type mOs;
    std::uint16_t mLevel = 0;
};

}  // namespace orx
