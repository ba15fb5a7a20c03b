// GoneMark: why an object that a host may still hold can no longer be used
// (it was dropped, or its table was, or its database closed). The object
// lets go of what went with it and keeps the mark; every later call that
// would reach storage, schema or database checks the mark first and
// answers the coded error of why instead. The first reason stays: a field
// dropped before its table still answers as a dropped field.
//
// The reason is shared, not copied: a closing database hands its mark to
// every table, field and index it held, tens of thousands of them.
#pragma once

#include <memory>
#include <utility>

namespace orx {

class GoneMark {
public:
    // `why` is thrown (a fresh copy each time) by every later Check.
    template <class Error>
    void Set(Error const& why) {
        if (!mThrow) mThrow = std::make_shared<Thrower<Error>>(why);
    }
    // Takes another object's reason (an owner's) unless it has one.
    void Set(GoneMark const& owner) {
        if (!mThrow) mThrow = owner.mThrow;
    }
    // The object is in use again (a database object made anew by Create).
    void Clear() { mThrow = nullptr; }
    // In use again when the owner's reason was the one taken (a drop the
    // ROLLBACK took back); a reason of its own stays.
    void ClearIfFrom(GoneMark const& owner) {
        if (mThrow == owner.mThrow) mThrow = nullptr;
    }

    bool get_IsGone() const { return static_cast<bool>(mThrow); }
    void Check() const {
        if (mThrow) mThrow->Throw();
    }

private:
    struct Reason {
        virtual ~Reason() = default;
        [[noreturn]] virtual void Throw() const = 0;
    };
    template <class Error>
    struct Thrower final : Reason {
        explicit Thrower(Error const& e) : error(e) {}
        [[noreturn]] void Throw() const override { throw error; }
        Error error;
    };

    std::shared_ptr<Reason const> mThrow;
};

}  // namespace orx
