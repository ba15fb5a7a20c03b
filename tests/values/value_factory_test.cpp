// The value factory's standard makers, and the packet forms of values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "values/value_numeric.h"
#include "values/value_raw.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace {

// Checks that the value factory turns type codes into values of the right type, nullability,
// remote flag and capacity, and gives an empty pointer for codes it does not serve. The second
// half sends values through FakePacket, a byte vector with a read position: To appends bytes at
// the end, and From takes them from the position onwards. Packets carry no type marks, so values
// must be read in the order they were written.
TEST(ValueFactory, MakesEveryStandardCodePlainAndNullable) {
    std::uint32_t const codes[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 30, 21, 22, 25};
    for (std::uint32_t code : codes) {
        smart_ptr<I_Value> plain = internal::CreateValue(code);
        // The last argument sets the remote flag, as the checks below show; the plain value leaves
        // it out and is not remote.
        smart_ptr<I_Value> nullable = internal::CreateValue(code, internal::kValueNullable, nullptr,
                                                            nullptr, true);
        ASSERT_TRUE(plain) << code;
        ASSERT_TRUE(nullable) << code;
        EXPECT_EQ(plain->get_Type(), code);
        EXPECT_EQ(nullable->get_Type(), code);
        EXPECT_FALSE(plain->get_IsNullable()) << code;
        EXPECT_TRUE(nullable->get_IsNullable()) << code;
        EXPECT_TRUE(nullable->get_IsNull()) << code;
        EXPECT_FALSE(plain->get_IsRemote());
        EXPECT_TRUE(nullable->get_IsRemote());
    }
}

TEST(ValueFactory, UnknownCodesGiveNothing) {
    EXPECT_FALSE(internal::CreateValue(0));
    EXPECT_FALSE(internal::CreateValue(14));
    EXPECT_FALSE(internal::CreateValue(1000));
}

TEST(ValueFactory, BinaryValuesWithCapacity) {
    smart_ptr<I_Value> fixed = internal::CreateValue_Raw(21, internal::kValueNullable, 40);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->get_Allocated(), 40u);
    // 40 bytes of capacity plus 2 for the length give 42. The variable form below reports its 4096
    // bytes with nothing added.
    EXPECT_EQ(fixed->get_StorageSize(), 42u);  // the cell's 2-byte length
    EXPECT_TRUE(fixed->get_IsNull());
    EXPECT_EQ(fixed->Clone(false)->get_StorageSize(), 42u);
    smart_ptr<I_Value> var = internal::CreateValue_Raw(22, 0, 4096);
    EXPECT_EQ(var->get_StorageSize(), 4096u);
    // Code 9 is a valid number type, but this maker serves binary codes, so it gives nothing.
    EXPECT_FALSE(internal::CreateValue_Raw(9, 0, 4));
}

// A packet over a byte vector: each C type in its natural width.
class FakePacket : public I_PacketSnd, public I_PacketRcv {
public:
    // The packet lives on the test's stack, so the count is a constant and Release must never
    // delete it.
    std::uint32_t AddRef() const override { return 1; }
    std::uint32_t Release() const override { return 1; }
    void* QueryInterface(unsigned int) const override { return nullptr; }

    void put(bool v) override { Put(v); }
    void put(unsigned char v) override { Put(v); }
    void put(short v) override { Put(v); }
    void put(unsigned short v) override { Put(v); }
    void put(int v) override { Put(v); }
    void put(unsigned int v) override { Put(v); }
    void put(long long v) override { Put(v); }
    void put(unsigned long long v) override { Put(v); }
    void put(double v) override { Put(v); }
    // Raw bytes go in without a length. A value that needs its length back must put it first, as
    // the varbinary below does.
    void put(std::uint8_t const* p, std::uint32_t n) override { bytes.insert(bytes.end(), p, p + n); }

    void get(bool& v) override { Get(v); }
    void get(unsigned char& v) override { Get(v); }
    void get(short& v) override { Get(v); }
    void get(unsigned short& v) override { Get(v); }
    void get(int& v) override { Get(v); }
    void get(unsigned int& v) override { Get(v); }
    void get(long long& v) override { Get(v); }
    void get(unsigned long long& v) override { Get(v); }
    void get(double& v) override { Get(v); }
    std::uint32_t get(std::uint8_t* p, std::uint32_t n) override {
        // Copies no more than the bytes left and returns that count: asked for 10 with 3 left, it
        // copies 3.
        std::uint32_t k = std::min<std::uint32_t>(n, bytes.size() - pos);
        std::memcpy(p, bytes.data() + pos, k);
        pos += k;
        return k;
    }

    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;

private:
    template <class T>
    void Put(T v) {
        auto const* p = reinterpret_cast<std::uint8_t const*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
    }
    template <class T>
    void Get(T& v) {
        // The target is zeroed before the length check, so a read past the end gives 0 and leaves
        // the position where it was.
        v = T{};
        if (bytes.size() - pos < sizeof v) return;
        std::memcpy(&v, bytes.data() + pos, sizeof v);
        pos += sizeof v;
    }
};

TEST(ValuePackets, NumbersAndBytesRoundTrip) {
    FakePacket packet;
    Value_medium medium;
    medium.put_Long(-70000);
    Value_ullong big;
    big.put_ULLong(18446744073709551615ull);
    Value_varbinary bytes;
    std::uint8_t const data[] = {1, 2, 3};
    bytes.put_Data(data, 3);

    // To takes a stream as well as a packet; the cast names the packet side of FakePacket, which
    // is both sender and receiver.
    medium.To(static_cast<I_PacketSnd*>(&packet));
    big.To(static_cast<I_PacketSnd*>(&packet));
    bytes.To(static_cast<I_PacketSnd*>(&packet));
    // The parts are the int, the 64-bit number, the byte length and the three data bytes: 19 in
    // total.
    EXPECT_EQ(packet.bytes.size(), 4u + 8u + 4u + 3u);  // a Medium travels as a full int

    Value_medium medium2;
    Value_ullong big2;
    Value_varbinary bytes2;
    medium2.From(static_cast<I_PacketRcv*>(&packet));
    big2.From(static_cast<I_PacketRcv*>(&packet));
    bytes2.From(static_cast<I_PacketRcv*>(&packet));
    EXPECT_EQ(medium2.get_Long(), -70000);
    EXPECT_EQ(big2.get_ULLong(), 18446744073709551615ull);
    EXPECT_EQ(bytes2.Compare(bytes), 0);
}

}  // namespace
}  // namespace orx
