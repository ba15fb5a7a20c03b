// Picture fields: JPEG and TIFF bytes stored and read back unchanged,
// recognition from the first 1,024 bytes, pictures and pixel maps written
// as JPEG or TIFF, and every failure answered by the result.
#include <gtest/gtest.h>

#include "fields/blob/blob_fixture.h"
#include "fields/blob/picture_field.h"

namespace orx::test {
namespace {

Picture Gradient(std::uint32_t w, std::uint32_t h, std::uint32_t depth) {
    Picture p;
    p.width = w;
    p.height = h;
    p.depth = depth;
    std::uint32_t channels = depth / 8;
    p.pixels.resize(std::size_t(w) * h * channels);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::uint32_t c = 0; c < channels; ++c)
                p.pixels[(std::size_t(y) * w + x) * channels + c] = static_cast<std::uint8_t>(x * 7 + y * 13 + c * 50);
    return p;
}

std::vector<char> JpegBytes() {
    Picture p = Gradient(32, 16, 24);
    std::vector<char> out;
    EXPECT_TRUE(ConvertPixMap2JPEG(p.pixels.data(), p.width, p.height, p.depth, 80, out));
    return out;
}

std::vector<char> TiffBytes() {
    std::vector<char> out;
    EXPECT_TRUE(ConvertPICT2TIFF(Gradient(20, 10, 24), 0, out, 0));
    return out;
}

// Counts how many bytes each read of the value asks for.
class CountingPicture : public ZPicture {
public:
    using ZPicture::ZPicture;
    std::uint32_t ReadData(char* buffer, std::uint32_t size) const override {
        largestRead = std::max(largestRead, size);
        return ZPicture::ReadData(buffer, size);
    }
    mutable std::uint32_t largestRead = 0;
};

class PictureFieldTest : public BlobFieldTest {
protected:
    ZPicture* NewPicture() { return dynamic_cast<ZPicture*>(NewField("p", kTypePicture)); }
    void StoreBytes(ZPicture* f, RecID r, std::vector<char> const& bytes) {
        Store(f, r, std::string(bytes.begin(), bytes.end()));
        Go(f, r);
    }
};

TEST_F(PictureFieldTest, JpegAndTiffBytesReadBackUnchangedAndOnlyInTheirOwnFormat) {
    ZPicture* f = NewPicture();
    EXPECT_EQ(f->get_Type(), kTypePicture);
    EXPECT_EQ(f->get_TypeString().toUtf8(), "Picture");
    EXPECT_FALSE(f->get_Indexed());
    struct Case {
        std::vector<char> bytes;
        std::uint32_t type, other;
    } cases[] = {{JpegBytes(), kPictJPEG, kPictTIFF}, {TiffBytes(), kPictTIFF, kPictJPEG}};
    for (Case const& c : cases) {
        RecID r = table->AddRecord();
        StoreBytes(f, r, c.bytes);
        Reopen(f);
        Go(f, r);
        EXPECT_EQ(f->get_PictureType(), c.type);
        std::vector<char> data;
        std::uint32_t size = 0;
        ASSERT_TRUE(f->ReadPictureAs(c.type, 50, data, size));
        EXPECT_EQ(size, c.bytes.size());
        EXPECT_EQ(data, c.bytes);
        std::vector<char> untouched{'x'};
        std::uint32_t untouchedSize = 7;
        EXPECT_FALSE(f->ReadPictureAs(c.other, 50, untouched, untouchedSize));
        EXPECT_EQ(untouched, std::vector<char>{'x'});
        EXPECT_EQ(untouchedSize, 7u);
        std::unique_ptr<Picture> picture = f->ReadPicture();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, c.type == kPictJPEG ? 32u : 20u);
    }
}

TEST_F(PictureFieldTest, RecognitionLooksAtTheFirst1024BytesOnly) {
    struct Case {
        char const* name;
        std::size_t at;  // where the signature is put
        std::vector<std::uint8_t> signature;
        std::uint32_t type;
    } cases[] = {
        {"jpeg", 0, {0xFF, 0xD8, 0xFF, 0xE0}, kPictJPEG},
        {"tiff little", 0, {'I', 'I', 42, 0}, kPictTIFF},
        {"tiff big", 0, {'M', 'M', 0, 42}, kPictTIFF},
        {"dib", 0, {'B', 'M', 0x36, 0, 0, 0}, kPictDIB},
        {"pict file", 522, {0x00, 0x11, 0x02, 0xFF}, kPictPICT},
        {"pict", 10, {0x00, 0x11, 0x02, 0xFF}, kPictPICT},
        {"nothing", 2000, {0xFF, 0xD8, 0xFF}, kPictNone},
    };
    smart_ptr<CountingPicture> f(new CountingPicture(String("p")));
    f->FinishCreate(table.get(), kTypePicture, 0, nullptr);
    f->get_Storage()->Create();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes(4096, 'q');
        std::copy(c.signature.begin(), c.signature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_EQ(GetPictureType(bytes.data(), static_cast<std::uint32_t>(bytes.size())), c.type);
        RecID r = table->AddRecord();
        Store(f.get(), r, std::string(bytes.begin(), bytes.end()));
        Go(f.get(), r);
        f->largestRead = 0;
        EXPECT_EQ(f->get_PictureType(), c.type);
        EXPECT_LE(f->largestRead, 1024u);
    }
    f = nullptr;
}

TEST_F(PictureFieldTest, EveryFailureIsAnsweredByTheResult) {
    ZPicture* f = NewPicture();
    RecID r = table->AddRecord();
    Go(f, r);
    std::vector<char> data{'k'};
    std::uint32_t size = 3;
    std::vector<std::uint8_t> pixels;
    std::uint32_t w = 0, h = 0, d = 0;
    // Without data.
    EXPECT_EQ(f->get_PictureType(), 0u);
    EXPECT_FALSE(f->ReadPicture());
    EXPECT_FALSE(f->ReadAsPixMap(pixels, w, h, d));
    EXPECT_FALSE(f->ReadPictureAs(kPictJPEG, 50, data, size));
    EXPECT_EQ(data.size(), 1u);
    // A format code nobody knows empties the outputs.
    EXPECT_FALSE(f->ReadPictureAs(5, 50, data, size));
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(size, 0u);
    // Conversions that are never made leave the stored data alone.
    StoreBytes(f, r, JpegBytes());
    Picture p = Gradient(8, 8, 24);
    for (std::uint32_t type : {std::uint32_t(kPictPICT), std::uint32_t(kPictDIB), std::uint32_t(99)})
        EXPECT_FALSE(f->WritePictureAs(&p, type, 50, 0)) << type;
    EXPECT_FALSE(f->WritePictureAs(nullptr, kPictJPEG, 50, 0));
    EXPECT_FALSE(f->WritePixMapAs(p.pixels.data(), 8, 8, 24, kPictTIFF, 50));
    EXPECT_FALSE(f->WritePixMapAs(nullptr, 8, 8, 24, kPictJPEG, 50));
    EXPECT_EQ(f->get_PictureType(), kPictJPEG);
    // Damaged bytes of a known format decode to nothing.
    for (std::vector<char> bytes : {JpegBytes(), TiffBytes()}) {
        bytes.resize(bytes.size() / 3);
        for (std::size_t i = 12; i < bytes.size(); i += 5) bytes[i] = static_cast<char>(0xA5);
        StoreBytes(f, r, bytes);
        EXPECT_FALSE(f->ReadPicture());
        EXPECT_FALSE(f->ReadAsPixMap(pixels, w, h, d));
    }
}

TEST_F(PictureFieldTest, PicturesAndPixelMapsAreWrittenAsJpegOrTiff) {
    ZPicture* f = NewPicture();
    RecID r = table->AddRecord();
    Go(f, r);
    Picture p = Gradient(24, 12, 24);
    ASSERT_TRUE(f->WritePictureAs(&p, kPictTIFF, 50, 0));
    f->WriteValue(r);
    Go(f, r);
    EXPECT_EQ(f->get_PictureType(), kPictTIFF);
    std::vector<std::uint8_t> pixels;
    std::uint32_t w = 0, h = 0, d = 0;
    ASSERT_TRUE(f->ReadAsPixMap(pixels, w, h, d));
    ASSERT_EQ(w, 24u);
    ASSERT_EQ(h, 12u);
    ASSERT_EQ(d, 32u);
    // TIFF is lossless: every pixel comes back, now with an opaque alpha.
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        ASSERT_EQ(pixels[4 * i], p.pixels[3 * i]) << i;
        ASSERT_EQ(pixels[4 * i + 2], p.pixels[3 * i + 2]) << i;
        ASSERT_EQ(pixels[4 * i + 3], 255) << i;
    }
    ASSERT_TRUE(f->WritePixMapAs(p.pixels.data(), p.width, p.height, p.depth, kPictJPEG, 90));
    f->WriteValue(r);
    Go(f, r);
    EXPECT_EQ(f->get_PictureType(), kPictJPEG);
    ASSERT_TRUE(f->ReadAsPixMap(pixels, w, h, d));
    EXPECT_EQ(w, 24u);
    EXPECT_EQ(d, 24u);
    f->put_DefQuality(70);
    EXPECT_EQ(f->get_DefQuality(), 70);
}

}  // namespace
}  // namespace orx::test
