// xException: the base of every exception the system throws. It carries a
// numeric error code (five hex digits = the SQLSTATE) and up to four text
// arguments; absent arguments are null. The message text comes from the
// formatting hook that start-up installs (error resources by language).
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "zshared/strings/string.h"

namespace orx {

class xException;

// Formats the message of an exception; installed by the kernel at start-up.
// Returns the message text (empty when the code has none).
using FormatErrorMessageFn = String (*)(xException const& e);
extern FormatErrorMessageFn gpFormatErrorMessage;

class xException : public std::exception {
public:
    static constexpr int kMaxArgs = 4;

    explicit xException(std::uint32_t code = 0, char16_t const* a1 = nullptr,
                        char16_t const* a2 = nullptr, char16_t const* a3 = nullptr,
                        char16_t const* a4 = nullptr);
    xException(std::uint32_t code, char const* a1, char const* a2 = nullptr,
               char const* a3 = nullptr, char const* a4 = nullptr);
    xException(std::uint32_t code, String const& a1);
    xException(std::uint32_t code, String const& a1, String const& a2);
    xException(std::uint32_t code, String const& a1, String const& a2, String const& a3);
    xException(std::uint32_t code, String const& a1, String const& a2, String const& a3,
               String const& a4);

    xException(xException const&) = default;
    xException& operator=(xException const&) = default;
    ~xException() override = default;

    std::uint32_t get_ErrorCode() const noexcept { return mCode; }
    // Argument i (0-based), or null when absent.
    char16_t const* get_Arg(int i) const noexcept;
    int get_ArgCount() const noexcept;

    // The formatted message in the client's language (empty when none).
    virtual String get_ErrorString() const;

    // UTF-8 text: "error 0xNNNNN: " and the message, or the arguments when
    // there is no message.
    char const* what() const noexcept override;

private:
    void SetArg(int i, char16_t const* text);
    void SetArg(int i, char const* text);

    std::uint32_t mCode = 0;
    bool mHas[kMaxArgs] = {false, false, false, false};
    std::u16string mArgs[kMaxArgs];
    mutable std::string mWhat;
};

namespace zsql {

// The base of the SQL layer's exceptions.
class xZSQLException : public xException {
public:
    using xException::xException;
};

}  // namespace zsql
}  // namespace orx
