// A base that forbids copying; for objects that own a resource alone.
#pragma once

namespace orx {

class noncopyable {
protected:
    noncopyable() = default;
    ~noncopyable() = default;

public:
    noncopyable(noncopyable const&) = delete;
    noncopyable& operator=(noncopyable const&) = delete;
};

}  // namespace orx
