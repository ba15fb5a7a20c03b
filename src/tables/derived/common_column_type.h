// CommonColumnType: the type of a column whose values come from several
// sources (the rows of a VALUES, the operands of a UNION), told one source
// at a time, so that no source's value is cut or read as 0. The first
// source's type stands, widened where a later source's values would not
// fit it: the wider number (a real beside an integer or money, an unsigned
// 64-bit beside a signed integer), the longer text, a text without a limit where
// texts meet numbers, dates or booleans, where numbers meet dates, where
// an enumeration meets any other kind of value, or where any side has no
// limit.
// A source that is a bare NULL has no type of its own: the next one's
// stands in its place, and a column of NULLs alone keeps the first's. Any
// other mix keeps the type that stands.
#pragma once

#include <cstdint>

namespace orx {

class CommonColumnType {
public:
    // What a source did to the column.
    enum EStep : std::uint8_t {
        kKept,     // the type that stood still stands
        kTaken,    // the source's own type stands (the first, or one after NULLs)
        kWidened,  // a type of none of the sources: get_Type and get_MaxLength
    };

    // A source's column: a field type code (kTypeEmpty for a bare NULL) and,
    // for a text of a limited length, that length.
    EStep Take(std::uint32_t type, std::uint32_t maxLength);

    std::uint32_t get_Type() const { return mType; }
    std::uint32_t get_MaxLength() const { return mMaxLength; }

    // The type of the wider of two number columns: a real beside a real,
    // money or an integer, and money beside an integer; the unsigned 64-bit
    // beside only unsigned integers, else a real (a signed 64-bit column
    // would turn its top half negative); any other two integers the signed
    // 64-bit.
    static std::uint32_t WiderNumber(std::uint32_t a, std::uint32_t b);

private:
    bool mStarted = false;
    std::uint32_t mType = 0;
    std::uint32_t mMaxLength = 0;
};

}  // namespace orx
