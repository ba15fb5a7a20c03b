// Runs a call that must fail and checks the error's code and arguments.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zshared/errors/exception.h"
#include "zshared/strings/string.h"

namespace orx::test {

// The code and the arguments (as UTF-8) of the error the call raised; code 0
// when it raised none.
struct RaisedError {
    std::uint32_t code = 0;
    std::vector<std::string> args;
};

inline RaisedError Raised(std::function<void()> const& call) {
    RaisedError r;
    try {
        call();
    } catch (xException const& e) {
        r.code = e.get_ErrorCode();
        for (int i = 0; i < e.get_ArgCount(); ++i) r.args.push_back(String(e.get_Arg(i)).toUtf8());
    }
    return r;
}

#define EXPECT_RAISES(call, expectedCode, ...)                                        \
    do {                                                                              \
        ::orx::test::RaisedError r_ = ::orx::test::Raised([&] { call; });             \
        EXPECT_EQ(r_.code, static_cast<std::uint32_t>(expectedCode)) << #call;         \
        EXPECT_EQ(r_.args, (std::vector<std::string>{__VA_ARGS__})) << #call;          \
    } while (false)

}  // namespace orx::test
