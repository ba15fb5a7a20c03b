// ImporterText_Lexer: splits a delimited text file into values, column
// delimiters, record delimiters and the end of the data. The file is read
// in chunks and decoded to UTF-16 as the tokens need it, so a token reads
// the same wherever a chunk ends. A double quote at the start of a value
// opens a quoted part in which the delimiters are ordinary characters;
// inside it "" and \" stand for one double quote (\" not before a
// delimiter, the end or another double quote).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Converter;
class I_FileIterator;
class I_Location;

class ImporterText_Lexer {
public:
    enum ETokenKind : int { kValue = 0, kColumnDelimiter = 1, kRecordDelimiter = 2, kEnd = 3, kNone = 4 };
    static constexpr std::uint32_t kChunkSize = 4096;

    ImporterText_Lexer();
    ~ImporterText_Lexer();

    void put_RecDelimiter(String const& delimiter) { mRecord = delimiter.c_str(); }
    void put_ColDelimiter(String const& delimiter) { mColumn = delimiter.c_str(); }
    // The file's encoding when it has no byte-order mark; empty: UTF-8.
    void put_Encoding(String const& name);
    // Opens the file; a file that cannot be opened fails here.
    void put_Location(smart_ptr<I_Location> location);
    // Back to the first token; a byte-order mark decides the encoding.
    void Reset();
    std::uint64_t get_FileLength() const;

    ETokenKind NextToken();
    std::u16string const& get_TokenText() const { return mToken; }
    bool get_TokenIsNull() const { return mNull; }

private:
    void CloseFile() noexcept;
    // Decodes the next chunk behind the text not yet read; false at the end.
    bool ReadNextChuck();
    // The unit `ahead` units after the current one; -1 past the end.
    int Peek(std::size_t ahead);
    bool At(std::u16string const& delimiter);

    smart_ptr<I_FileIterator> mIterator;
    std::unique_ptr<I_Converter> mConverter;
    bool mSwap = false;  // UTF-16 big-endian
    bool mUtf16 = false; // read as UTF-16 code units
    std::u16string mRecord = u"\n";
    std::u16string mColumn = u",";
    std::u16string mText;  // decoded, from mAt on not yet read
    std::size_t mAt = 0;
    std::string mPending;  // bytes of a character a chunk cut
    std::u16string mToken;
    bool mNull = false;
};

}  // namespace orx
