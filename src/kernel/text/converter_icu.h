// Converter_ICU: converts between UTF-16 and one encoding with an ICU
// converter, which it owns. An encoding ICU does not know leaves no ICU
// converter: getType() is then -1, and the conversions report an error.
#pragma once

#include <unicode/ucnv.h>

#include "zshared/strings/i_converter.h"

namespace orx {

class Converter_ICU : public I_Converter {
public:
    // ICU's default converter (the default code page).
    Converter_ICU();
    // The named encoding; null or empty: the default converter.
    explicit Converter_ICU(char const* name);
    ~Converter_ICU() override;
    Converter_ICU(Converter_ICU const&) = delete;
    Converter_ICU& operator=(Converter_ICU const&) = delete;

    String get_Encoding() override;
    bool get_IsSingleByte() const override { return mSingleByte; }
    int getType() const override;
    int getMaxCharSize() const override;
    int fromUChars(char* dest, int capacity, char16_t const* src, int srcLen,
                   int* err) const override;
    int toUChars(char16_t* dest, int capacity, char const* src, int srcLen,
                 int* err) const override;
    void toUChars(char16_t** target, char16_t const* targetLimit, char const** source,
                  char const* sourceLimit, bool flush, int* err) const override;

    UConverter* get_Imp() const { return mConv; }

private:
    void Open(char const* name);

    UConverter* mConv = nullptr;
    bool mSingleByte = true;
};

}  // namespace orx
