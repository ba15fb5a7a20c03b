// OpenStorage<Base>: answers every storage question of Base as a file that
// exists, is open and writable and holds nothing, so that test doubles of
// storages, indexes and joins spell out only what their tests watch.
#pragma once

#include <cstdint>

namespace orx::test {

template <class Base>
class OpenStorage : public Base {
public:
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool) override {}
    std::uint64_t get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}
};

}  // namespace orx::test
