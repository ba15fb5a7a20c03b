// Binary streams over files: the position's moves, raw and typed transfers,
// the end of input, and every kind of value written and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "storage/files/file_stream.h"
#include "support/temp_folder.h"
#include "values/value_array.h"
#include "values/value_numeric_nullable.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/streams/file_disk.h"
#include "zshared/streams/i_serializable.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"
#include "zshared/values/value_variant.h"

namespace orx::test {
namespace {

class FileStreamTest : public ::testing::Test {
protected:
    // The value types are registered first because the round-trip test creates its values through
    // the factory. The file must exist before the stream is put over it.
    void SetUp() override {
        internal::RegisterStandardValues();
        file = CreateFile(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(folder.str() + "/s.bin")).get()));
        file->Create();
        stream = new File_Stream(file);
    }
    // The stream holds a reference to the file, so it is released before the file is closed.
    void TearDown() override {
        stream = nullptr;
        file->Close();
    }
    // Reads through the file itself, past the stream, so the stream's position does not move and
    // the bytes seen are those that reached the file.
    std::string Bytes() {
        std::string s(file->get_Length(), '\0');
        file->Read(s.data(), 0, static_cast<std::uint32_t>(s.size()));
        return s;
    }

    // Declared first and so destroyed last, after the file and stream members that live in this
    // folder.
    TempFolder folder;
    smart_ptr<I_File> file;
    smart_ptr<File_Stream> stream;
};

TEST_F(FileStreamTest, SeekModesMoveThePositionOrAnswerFailure) {
    std::string hundred(100, 'x');
    stream->put(reinterpret_cast<std::uint8_t const*>(hundred.data()), 100);
    struct Case {
        std::uint64_t from, offset;
        std::uint32_t mode;
        std::uint64_t want, after;
    } cases[] = {{4, 10, kSeekBackward, kSeekFailed, 4}, {50, 10, kSeekBackward, 40, 40},
                 {0, 10, kSeekFromEnd, 90, 90},          {0, 101, kSeekFromEnd, kSeekFailed, 0},
                 {7, 3, kSeekForward, 10, 10},           {7, 30, kSeekFromStart, 30, 30},
                 {9, 1, 4, kSeekFailed, 9}};
    for (Case const& c : cases) {
        // Each case starts from its own absolute position, so a failed one cannot affect the next.
        // A failed seek leaves the position alone: 10 back from 4 fails and Tell still gives 4.
        // From the end the offset counts backwards, 100 - 10 = 90, and 101 is too far. In the last
        // case an offset of 1 from 9 would be in range for each named mode, so it is the mode 4
        // that fails.
        stream->Seek(c.from, kSeekFromStart);
        EXPECT_EQ(stream->Seek(c.offset, static_cast<ESeekMode>(c.mode)), c.want) << c.mode << " " << c.offset;
        EXPECT_EQ(stream->Tell(), c.after);
    }
    EXPECT_EQ(stream->get_ByteSize(), 100u);
}

TEST_F(FileStreamTest, NumbersGoInTheirWidthAsTheMachineHoldsThemAndInputEnds) {
    stream->put(1);
    // The cast selects the overload and with it the width: a plain 2 would go out as an int of
    // four bytes.
    stream->put(static_cast<short>(2));
    stream->put(true);
    stream->put(3.5);
    stream->put(static_cast<unsigned long long>(1) << 40);
    std::string bytes = Bytes();
    ASSERT_EQ(bytes.size(), 4u + 2 + 1 + 8 + 8);
    if (std::endian::native == std::endian::little) {
        EXPECT_EQ(bytes.substr(0, 4), std::string("\1\0\0\0", 4));
    }
    stream->Seek(0, kSeekFromStart);
    int i = 0;
    short s = 0;
    bool b = false;
    double d = 0;
    unsigned long long u = 0;
    // The file holds no type marks, so the reads must repeat the order and types of the writes.
    stream->get(i);
    stream->get(s);
    stream->get(b);
    stream->get(d);
    stream->get(u);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(s, 2);
    EXPECT_TRUE(b);
    EXPECT_EQ(d, 3.5);
    EXPECT_EQ(u, 1ull << 40);
    // All 23 bytes have been read, yet the end is not reported: it takes a read that asks for more
    // than is left, as the one below does.
    EXPECT_FALSE(stream->get_Eof());
    // Four bytes left, ten asked: four come, the position moves by four.
    stream->Seek(4, kSeekFromEnd);
    std::uint8_t buffer[10];
    EXPECT_EQ(stream->get(buffer, 10), 4u);
    EXPECT_EQ(stream->Tell(), stream->get_ByteSize());
    EXPECT_TRUE(stream->get_Eof());
    EXPECT_FALSE(stream->CanRead());
    stream->Reset();
    EXPECT_TRUE(stream->CanRead());
}

// Writes the value and reads it into a fresh one of its kind: through its
// own serialisation when it has one, else as its byte image.
void RoundTrip(File_Stream& s, I_Value& value, std::function<void(I_Value&, std::string const&)> const& load) {
    // Every value is written from position 0 over the one before, and the file is not shortened.
    // Bytes of a longer earlier value can remain behind, so reading back must rely on the stored
    // length and not on the end of the file.
    s.Seek(0, kSeekFromStart);
    smart_ptr<I_Value> back = value.Clone(false);
    auto* ser = static_cast<I_Serializable*>(value.QueryInterface(IID_I_Serializable));
    if (ser) {
        // The temporary smart pointer does not end the stream's life when it goes, because the
        // fixture's own pointer still holds a reference.
        ser->To(smart_ptr<I_OStream>(&s));
        s.Seek(0, kSeekFromStart);
        static_cast<I_Serializable*>(back->QueryInterface(IID_I_Serializable))->From(smart_ptr<I_IStream>(&s));
    } else {
        // The length goes in front of the bytes so that the reading side knows how much to fetch
        // before it calls load.
        std::uint32_t n = value.get_ByteLength();
        s.put(n);
        s.put(reinterpret_cast<std::uint8_t const*>(value.begin()), n);
        s.Seek(0, kSeekFromStart);
        std::uint32_t m = 0;
        s.get(m);
        std::string bytes(m, '\0');
        s.get(reinterpret_cast<std::uint8_t*>(bytes.data()), m);
        load(*back, bytes);
    }
    // The text is compared as well as the value, so a difference that Compare does not report can
    // still be seen.
    EXPECT_EQ(back->Compare(value), 0) << value.get_TypeString().toUtf8();
    EXPECT_EQ(back->get_String().toUtf8(), value.get_String().toUtf8()) << value.get_TypeString().toUtf8();
}

TEST_F(FileStreamTest, EveryValueTypeRoundTrips) {
    auto binary = [](I_Value& v, std::string const& bytes) {
        static_cast<I_ValueBinary*>(v.QueryInterface(IID_I_ValueBinary))
            ->put_Data(reinterpret_cast<std::uint8_t const*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    };
    // The byte image of a text value is its UTF-16 units, so the unit count is half the byte
    // count: 14 bytes for the seven characters of "déjà vu".
    auto text = [](I_Value& v, std::string const& bytes) {
        auto const* units = reinterpret_cast<char16_t const*>(bytes.data());
        v.put_String(units, units + bytes.size() / 2);
    };
    for (std::uint32_t type : {kTypeBoolean, kTypeByte, kTypeShort, kTypeUShort, kTypeMedium, kTypeUMedium, kTypeLong,
                               kTypeULong, kTypeLLong, kTypeULLong, kTypeFloat, kTypeDouble, kTypeDate, kTypeTime,
                               kTypeDateTime, kTypeObjectPtr, kTypeBLOB}) {
        smart_ptr<I_Value> v = internal::CreateValue(type);
        ASSERT_TRUE(v) << type;
        // Dates and times need text in their own form; the other types, the BLOB included, take
        // "1".
        v->put_String(String(type == kTypeDate ? "2024-02-29" : type == kTypeTime ? "13:14:15" :
                             type == kTypeDateTime ? "2024-02-29 13:14:15" : "1"));
        RoundTrip(*stream, *v, binary);
    }
    smart_ptr<I_Value> s(new Value_string(kTypeVarChar, 40, nullptr, true));
    s->put_String(String("déjà vu"));
    RoundTrip(*stream, *s, text);
    smart_ptr<I_Value> t = internal::CreateValue_Text(0, nullptr, false);
    t->put_String(String(std::string(5000, 'q').c_str()));
    RoundTrip(*stream, *t, text);
    for (std::uint32_t type : {kTypeFixedBinary, kTypeVarBinary, kTypePicture}) {
        smart_ptr<I_Value> b = internal::CreateValue_Raw(type, 0, 8);
        // The length is given explicitly because the data starts with a zero byte, at which a
        // plain C string would end.
        binary(*b, std::string("\0\1\2\xFF", 4));
        RoundTrip(*stream, *b, binary);
    }
    smart_ptr<I_Value> variant(new Value_Variant());
    // 2.25 has an exact binary form, so no rounding can disturb the comparison.
    variant->put_Double(2.25);
    RoundTrip(*stream, *variant, binary);
    smart_ptr<I_Value> array(new Value_Array(kTypeShort, 3, true));
    array->put_String(String("{1,-2,3}"));
    RoundTrip(*stream, *array, binary);
}

}  // namespace
}  // namespace orx::test
