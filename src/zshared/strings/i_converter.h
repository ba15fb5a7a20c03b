// I_Converter: converts between UTF-16 and one 8-bit or multi-byte
// encoding. Not reference-counted: the maker owns it. One thread at a time
// uses one converter (it keeps conversion state).
#pragma once

namespace orx {

class String;

class I_Converter {
public:
    virtual ~I_Converter() = default;

    // The encoding's display name; empty when there is no such encoding.
    virtual String get_Encoding() = 0;

    // False only for the UTF-16 encodings (one unit is two bytes there).
    virtual bool get_IsSingleByte() const = 0;

    // ICU's converter type number, or -1 when the encoding is unknown.
    virtual int getType() const = 0;

    // Bytes per character at most; 0 when the encoding is unknown.
    virtual int getMaxCharSize() const = 0;

    // Buffer conversions; `err` is an ICU error code. They return the
    // converted length, which is the full needed length when the
    // destination is too small. A source length of -1 means zero-terminated.
    virtual int fromUChars(char* dest, int capacity, char16_t const* src, int srcLen,
                           int* err) const = 0;
    virtual int toUChars(char16_t* dest, int capacity, char const* src, int srcLen,
                         int* err) const = 0;

    // Streaming conversion: `*target` and `*source` are advanced past what
    // was written and read; `flush` ends the input.
    virtual void toUChars(char16_t** target, char16_t const* targetLimit, char const** source,
                          char const* sourceLimit, bool flush, int* err) const = 0;
};

}  // namespace orx
