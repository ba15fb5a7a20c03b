// The stream interfaces: a common stream face with position and error state,
// an output face (I_OStream) and an input face (I_IStream). Values serialise
// through them, and dumps and diagnose reports write their text into them.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"

namespace orx {

inline constexpr unsigned int IID_I_Stream = 1500;
inline constexpr unsigned int IID_I_OStream = 1501;
inline constexpr unsigned int IID_I_IStream = 1502;

// The last error a stream reports when a read wanted more bytes than were left.
inline constexpr std::uint32_t kStreamErrorEndOfInput = 0x60508;

// Where Seek counts from.
enum ESeekMode : std::uint32_t {
    kSeekFromStart = 0,    // position := offset
    kSeekForward = 1,      // position += offset
    kSeekBackward = 2,     // position -= offset
    kSeekFromEnd = 3,      // position := size - offset
};

// Seek's answer when the move is refused; the position is left as it was.
inline constexpr std::uint64_t kSeekFailed = 0xFFFFFFFFu;

class I_OStream;
class I_IStream;

// What every stream has: a position, a size, a last error and a last count.
// A stream is not thread-safe; one owner uses it at a time.
class I_Stream : public virtual I_Unknown {
public:
    // 0 while all went well; kStreamErrorEndOfInput once a read came up short.
    virtual std::uint32_t get_LastError() const = 0;
    // The number of bytes the last raw transfer moved.
    virtual std::uint32_t get_LastCount() const = 0;
    virtual std::uint64_t get_ByteSize() const = 0;
    virtual std::uint64_t Seek(std::uint64_t offset, ESeekMode mode) = 0;
    virtual std::uint64_t Tell() const = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;
    // Clears the last error.
    virtual void Reset() = 0;
};

// The output face. Binary streams write each number as the machine holds it
// (its natural width, machine byte order); text streams write numbers in
// decimal. Texts are written without a length or a terminator; a length of
// -1 means "up to the terminating zero".
class I_OStream : public virtual I_Stream {
public:
    virtual void put(std::uint8_t const* bytes, std::uint32_t n) = 0;
    // Copies everything the source has left into this stream.
    virtual void put(I_IStream& source) = 0;
    virtual void put(bool v) = 0;
    virtual void put(unsigned char v) = 0;
    virtual void put(char v) = 0;
    virtual void put(short v) = 0;
    virtual void put(unsigned short v) = 0;
    virtual void put(int v) = 0;
    virtual void put(unsigned int v) = 0;
    virtual void put(unsigned long v) = 0;
    virtual void put(float v) = 0;
    virtual void put(double v) = 0;
    virtual void put(long long v) = 0;
    virtual void put(unsigned long long v) = 0;
    virtual void put(char16_t const* text, int n) = 0;
    virtual void put(char const* text, int n) = 0;

    // Indentation for dumps: WriteIndent writes one tab per level.
    virtual void IndentRight() = 0;
    virtual void IndentLeft() = 0;
    virtual void WriteIndent() = 0;
};

// The input face. Each get reads what the matching put wrote. A read that
// finds fewer bytes than it wants sets the last error to
// kStreamErrorEndOfInput; a number read so is 0.
class I_IStream : public virtual I_Stream {
public:
    // Answers the number of bytes read.
    virtual std::uint32_t get(std::uint8_t* bytes, std::uint32_t n) = 0;
    // Copies everything this stream has left into the target.
    virtual void get(I_OStream& target) = 0;
    virtual void get(bool& v) = 0;
    virtual void get(unsigned char& v) = 0;
    virtual void get(char& v) = 0;
    virtual void get(short& v) = 0;
    virtual void get(unsigned short& v) = 0;
    virtual void get(int& v) = 0;
    virtual void get(unsigned int& v) = 0;
    virtual void get(unsigned long& v) = 0;
    virtual void get(float& v) = 0;
    virtual void get(double& v) = 0;
    virtual void get(long long& v) = 0;
    virtual void get(unsigned long long& v) = 0;
    // Reads n UTF-16 code units into the buffer.
    virtual void get(char16_t* text, int n) = 0;

    virtual bool get_Eof() const = 0;
    virtual bool CanRead() const = 0;
};

}  // namespace orx
