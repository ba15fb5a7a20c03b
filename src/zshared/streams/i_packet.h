// Packets exchanged with a host server: the sending and the receiving face.
// Values write themselves into a packet with the writer of their C type and
// read themselves back with the matching reader.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"

namespace orx {

class I_PacketSnd : public I_Unknown {
public:
    virtual void put(bool v) = 0;
    virtual void put(unsigned char v) = 0;
    virtual void put(short v) = 0;
    virtual void put(unsigned short v) = 0;
    virtual void put(int v) = 0;
    virtual void put(unsigned int v) = 0;
    virtual void put(long long v) = 0;
    virtual void put(unsigned long long v) = 0;
    virtual void put(double v) = 0;
    virtual void put(std::uint8_t const* bytes, std::uint32_t n) = 0;
};

// A read past the end of the packet answers 0 (and no bytes).
class I_PacketRcv : public I_Unknown {
public:
    virtual void get(bool& v) = 0;
    virtual void get(unsigned char& v) = 0;
    virtual void get(short& v) = 0;
    virtual void get(unsigned short& v) = 0;
    virtual void get(int& v) = 0;
    virtual void get(unsigned int& v) = 0;
    virtual void get(long long& v) = 0;
    virtual void get(unsigned long long& v) = 0;
    virtual void get(double& v) = 0;
    // Answers the number of bytes read.
    virtual std::uint32_t get(std::uint8_t* bytes, std::uint32_t n) = 0;
};

}  // namespace orx
