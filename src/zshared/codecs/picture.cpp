/*
 * Recognises pictures by their leading bytes, decodes JPEG and TIFF into tightly packed rows of
 * pixels, and encodes such pixels as either format. Decoding runs from GetPictureType through
 * ConvertAny2Pict to the decoder for that format; encoding goes straight to EncodeJpeg or
 * EncodeTiff. JPEG work uses TurboJPEG on plain buffers, while libtiff expects a file and gets
 * TiffMemory's callbacks instead. Failures come back as false or null, and the depth, 8, 24 or 32
 * bits, fixes the channel count throughout.
 */
#include "zshared/codecs/picture.h"

#include <tiffio.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace orx {

namespace {

// The largest picture decoded: a damaged header must not make one allocate
// gigabytes.
constexpr std::uint64_t kMaxPixelBytes = 1ull << 30;

// Tells whether the bytes at offset `at` equal sig, refusing when the signature would run past n.
// With at 10 and four signature bytes, n must be at least 14.
bool Starts(std::uint8_t const* b, std::uint32_t n, std::uint32_t at, std::initializer_list<std::uint8_t> sig) {
    if (at + sig.size() > n) return false;
    return std::equal(sig.begin(), sig.end(), b + at);
}

// Answers bytes per pixel. The 0 for any other depth is what the encoders test to refuse a
// picture.
int ChannelsOf(std::uint32_t depth) {
    switch (depth) {
        case 8: return 1;
        case 24: return 3;
        case 32: return 4;
        default: return 0;
    }
}

// An empty picture is refused as well as one above the limit. 20000 by 20000 pixels pass with one
// channel, 400,000,000 bytes, but not with three, 1,200,000,000 bytes against 1,073,741,824.
bool FitsLimits(std::uint64_t width, std::uint64_t height, int channels) {
    return width != 0 && height != 0 && width * height * std::uint64_t(channels) <= kMaxPixelBytes;
}

// ---- JPEG --------------------------------------------------------------------------

struct TjHandle {
    tjhandle h;
    explicit TjHandle(bool compress) : h(compress ? tjInitCompress() : tjInitDecompress()) {}
    ~TjHandle() {
        if (h) tjDestroy(h);
    }
};

bool DecodeJpeg(void const* bytes, std::uint32_t size, Picture& out) {
    TjHandle tj(false);
    if (!tj.h) return false;
    auto* src = static_cast<unsigned char const*>(bytes);
    int w = 0, h = 0, sub = 0, space = 0;
    if (tjDecompressHeader3(tj.h, src, size, &w, &h, &sub, &space) != 0) return false;
    bool grey = space == TJCS_GRAY;
    int channels = grey ? 1 : 3;
    // The header's dimensions are checked before the pixel buffer is sized from them.
    if (w <= 0 || h <= 0 || !FitsLimits(std::uint64_t(w), std::uint64_t(h), channels)) return false;
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    out.depth = grey ? 8 : 24;
    out.pixels.assign(std::size_t(w) * std::size_t(h) * std::size_t(channels), 0);
    // The 0 after the width is the row pitch, which tells TurboJPEG that rows follow each other
    // without padding, matching the size assigned above.
    if (tjDecompress2(tj.h, src, size, out.pixels.data(), w, 0, h, grey ? TJPF_GRAY : TJPF_RGB, TJFLAG_ACCURATEDCT) !=
        0)
        return false;
    return true;
}

// Takes the pixels as a bare pointer and cannot check their length, so the caller must supply
// width * height * channels bytes.
bool EncodeJpeg(void const* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                std::uint16_t quality, std::vector<char>& out) {
    int channels = ChannelsOf(depth);
    if (!pixels || channels == 0 || !FitsLimits(width, height, channels)) return false;
    TjHandle tj(true);
    if (!tj.h) return false;
    // With 32-bit pixels the fourth byte is skipped, as JPEG has no alpha channel. Colour is kept
    // at full resolution by the 4:4:4 sampling below.
    int format = channels == 1 ? TJPF_GRAY : channels == 3 ? TJPF_RGB : TJPF_RGBX;
    int sampling = channels == 1 ? TJSAMP_GRAY : TJSAMP_444;
    unsigned char* jpeg = nullptr;
    unsigned long length = 0;
    // A quality of 0 becomes 1 and one of 250 becomes 100, the range TurboJPEG accepts.
    int q = std::clamp<int>(quality, 1, 100);
    int rc = tjCompress2(tj.h, static_cast<unsigned char const*>(pixels), static_cast<int>(width), 0,
                         static_cast<int>(height), format, &jpeg, &length, sampling, q, TJFLAG_ACCURATEDCT);
    if (rc == 0 && jpeg) out.assign(reinterpret_cast<char*>(jpeg), reinterpret_cast<char*>(jpeg) + length);
    // TurboJPEG allocated this buffer because jpeg was passed in as null, so it must go back
    // through tjFree, after a failed call too.
    if (jpeg) tjFree(jpeg);
    return rc == 0;
}

// ---- TIFF ---------------------------------------------------------------------------

void SilenceTiff() {
    static std::once_flag once;
    // Damaged input is answered by a false result, not by messages.
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// A TIFF file in memory: read from given bytes, or written into a vector.
struct TiffMemory {
    std::uint8_t const* in = nullptr;
    std::vector<char>* out = nullptr;
    std::uint64_t size = 0;
    std::uint64_t position = 0;

    static tmsize_t Read(thandle_t h, void* buffer, tmsize_t n) {
        auto* m = static_cast<TiffMemory*>(h);
        if (!m->in || n < 0 || m->position >= m->size) return 0;
        // Near the end the read is cut short: with size 100 and position 90, a request for 20
        // bytes returns 10.
        std::uint64_t k = std::min<std::uint64_t>(std::uint64_t(n), m->size - m->position);
        std::memcpy(buffer, m->in + m->position, k);
        m->position += k;
        return static_cast<tmsize_t>(k);
    }
    static tmsize_t Write(thandle_t h, void* buffer, tmsize_t n) {
        auto* m = static_cast<TiffMemory*>(h);
        if (!m->out || n < 0) return 0;
        std::uint64_t end = m->position + std::uint64_t(n);
        if (end > kMaxPixelBytes * 2) return 0;
        // The vector grows only when the write passes its end, since libtiff also goes back to
        // patch earlier bytes. At position 100 with 120 bytes held, writing 50 grows it to 150 and
        // replaces the last 20.
        if (m->out->size() < end) m->out->resize(end);
        std::memcpy(m->out->data() + m->position, buffer, std::size_t(n));
        m->position = end;
        m->size = std::max<std::uint64_t>(m->size, end);
        return n;
    }
    static toff_t Seek(thandle_t h, toff_t offset, int whence) {
        auto* m = static_cast<TiffMemory*>(h);
        std::uint64_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->size : 0;
        // The offset type is unsigned, so a backward move relies on wraparound: position 100 plus
        // the wrapped form of -20 gives 80. A writer may land past its end; the next Write fills
        // the gap with zeros through resize.
        std::uint64_t target = base + offset;
        // A reader never moves past its bytes.
        if (m->in && target > m->size) return static_cast<toff_t>(-1);
        m->position = target;
        return target;
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t h) { return static_cast<TiffMemory*>(h)->size; }
    // Answering 0 means the file cannot be mapped, so libtiff uses Read.
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
};

// The TIFF handle keeps the address of m, so m must outlive it, up to and including TIFFClose.
TIFF* OpenTiff(TiffMemory& m, char const* mode) {
    SilenceTiff();
    return TIFFClientOpen("memory", mode, &m, TiffMemory::Read, TiffMemory::Write, TiffMemory::Seek,
                          TiffMemory::Close, TiffMemory::Size, TiffMemory::Map, TiffMemory::Unmap);
}

bool DecodeTiff(void const* bytes, std::uint32_t size, Picture& out) {
    TiffMemory m;
    m.in = static_cast<std::uint8_t const*>(bytes);
    m.size = size;
    TIFF* tif = OpenTiff(m, "rm");
    if (!tif) return false;
    std::uint32_t w = 0, h = 0;
    // The limit is tested with four channels whatever the file holds, because the reader below
    // always expands to RGBA.
    bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) == 1 &&
              FitsLimits(w, h, 4);
    if (ok) {
        out.width = w;
        out.height = h;
        out.depth = 32;
        std::vector<std::uint32_t> raster(std::size_t(w) * h);
        ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
        // The raster holds packed words; the pixels are R, G, B, A bytes.
        out.pixels.resize(raster.size() * 4);
        for (std::size_t i = 0; ok && i < raster.size(); ++i) {
            std::uint32_t px = raster[i];
            out.pixels[4 * i] = static_cast<std::uint8_t>(TIFFGetR(px));
            out.pixels[4 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(px));
            out.pixels[4 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(px));
            out.pixels[4 * i + 3] = static_cast<std::uint8_t>(TIFFGetA(px));
        }
    }
    TIFFClose(tif);
    return ok;
}

bool EncodeTiff(Picture const& picture, std::vector<char>& out) {
    int channels = ChannelsOf(picture.depth);
    // The pixel count is checked here because the row loop copies from the vector without further
    // tests.
    if (channels == 0 || !FitsLimits(picture.width, picture.height, channels) ||
        picture.pixels.size() < std::size_t(picture.width) * picture.height * channels)
        return false;
    std::vector<char> bytes;
    TiffMemory m;
    m.out = &bytes;
    TIFF* tif = OpenTiff(m, "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, picture.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, picture.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    if (channels == 4) {
        std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The default strip size is derived from the scanline size, so the dimension and sample fields
    // must be set before this.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    bool ok = true;
    std::size_t row = std::size_t(picture.width) * channels;
    std::vector<std::uint8_t> line(row);
    for (std::uint32_t y = 0; y < picture.height && ok; ++y) {
        // Each row goes through a copy because TIFFWriteScanline takes a writable buffer, while
        // the picture is const.
        std::memcpy(line.data(), picture.pixels.data() + y * row, row);
        ok = TIFFWriteScanline(tif, line.data(), y, 0) == 1;
    }
    // Closing still writes the directory and pending strip data into bytes, so the swap has to
    // come after it. On failure out keeps its old contents.
    TIFFClose(tif);
    if (ok) out.swap(bytes);
    return ok;
}

}  // namespace

std::uint32_t GetPictureType(void const* bytes, std::uint32_t count) {
    if (!bytes) return kPictNone;
    auto const* b = static_cast<std::uint8_t const*>(bytes);
    std::uint32_t n = std::min(count, kPictureSignatureBytes);
    if (Starts(b, n, 0, {0xFF, 0xD8, 0xFF})) return kPictJPEG;
    // The two byte orders of classic TIFF: the number 42 is stored low byte first after II and
    // high byte first after MM.
    if (Starts(b, n, 0, {'I', 'I', 42, 0}) || Starts(b, n, 0, {'M', 'M', 0, 42})) return kPictTIFF;
    if (Starts(b, n, 0, {'B', 'M'}) && n >= 14) return kPictDIB;
    // A version 2 picture: its version opcode follows the 10-byte frame,
    // behind the 512-byte header of a picture file or without it.
    if (Starts(b, n, 522, {0x00, 0x11, 0x02, 0xFF}) || Starts(b, n, 10, {0x00, 0x11, 0x02, 0xFF})) return kPictPICT;
    return kPictNone;
}

std::unique_ptr<Picture> ConvertAny2Pict(void const* bytes, std::uint32_t size) {
    if (!bytes || size == 0) return nullptr;
    auto picture = std::make_unique<Picture>();
    bool ok = false;
    // DIB and PICT data are recognised by type but have no decoder here, so they give null just
    // like unknown bytes.
    switch (GetPictureType(bytes, size)) {
        case kPictJPEG: ok = DecodeJpeg(bytes, size, *picture); break;
        case kPictTIFF: ok = DecodeTiff(bytes, size, *picture); break;
        default: break;
    }
    return ok ? std::move(picture) : nullptr;
}

bool ConvertPICT2JPEG(Picture const& picture, std::uint16_t quality, std::vector<char>& out, std::uint32_t) {
    // EncodeJpeg sees only a pointer, so the length is checked here. An unsupported depth makes
    // need 0 and passes this test, but EncodeJpeg then refuses it.
    std::size_t need = std::size_t(picture.width) * picture.height * std::size_t(ChannelsOf(picture.depth));
    if (picture.pixels.size() < need) return false;
    return EncodeJpeg(picture.pixels.data(), picture.width, picture.height, picture.depth, quality, out);
}

bool ConvertPICT2TIFF(Picture const& picture, std::uint16_t, std::vector<char>& out, std::uint32_t) {
    return EncodeTiff(picture, out);
}

bool ConvertPixMap2JPEG(void const* pixmap, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                        std::uint16_t quality, std::vector<char>& out) {
    return EncodeJpeg(pixmap, width, height, depth, quality, out);
}

// On failure the output arguments are left untouched. On success the pixels are swapped in, not
// copied, and depth is 8 or 24 for a JPEG and 32 for a TIFF.
bool CreatePixMapFromMemory(void const* bytes, std::uint32_t size, std::vector<std::uint8_t>& pixmap,
                            std::uint32_t& width, std::uint32_t& height, std::uint32_t& depth) {
    std::unique_ptr<Picture> picture = ConvertAny2Pict(bytes, size);
    if (!picture) return false;
    pixmap.swap(picture->pixels);
    width = picture->width;
    height = picture->height;
    depth = picture->depth;
    return true;
}

}  // namespace orx
