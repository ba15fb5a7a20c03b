// Value_WithoutNumbers: the number and byte-order faces of a value that is
// no number (bytes, arrays): a put of a number changes nothing, a get
// answers 0, the byte order is the machine's and stays as it is, and there
// is nothing to initialise or increment. The concrete value answers
// everything else.
#pragma once

#include "zshared/values/i_value.h"

namespace orx {

class Value_WithoutNumbers : public I_Value {
public:
    void put_Boolean(bool) override {}
    bool get_Boolean() const override { return false; }
    void put_Byte(unsigned char) override {}
    unsigned char get_Byte() const override { return 0; }
    void put_Short(short) override {}
    short get_Short() const override { return 0; }
    void put_UShort(unsigned short) override {}
    unsigned short get_UShort() const override { return 0; }
    void put_Medium(int) override {}
    int get_Medium() const override { return 0; }
    void put_Long(int) override {}
    int get_Long() const override { return 0; }
    void put_ULong(unsigned int) override {}
    unsigned int get_ULong() const override { return 0; }
    void put_LLong(long long) override {}
    long long get_LLong() const override { return 0; }
    void put_ULLong(unsigned long long) override {}
    unsigned long long get_ULLong() const override { return 0; }
    void put_Float(float) override {}
    float get_Float() const override { return 0.0f; }
    void put_Double(double) override {}
    double get_Double() const override { return 0.0; }

    void SwapBytes() override {}
    void SwapBytes(void*) const override {}
    void SwapBytes(void const*, void*) const override {}

    void Init() override {}
    void Increment() override {}
};

}  // namespace orx
