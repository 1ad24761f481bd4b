/*
 * Checks PNG decoding through ImageReader against libpng's simplified reader and against values
 * worked out by hand. Pictures are described by a PNG fixture, encoded by build(), opened with
 * readPNG and drained with readAs or readSurface. Opening reads the signature and header, which
 * settle the format and size, and image data is decoded when the surface is read. That split
 * decides where each failure is expected. Since a surface can be read once, tests that want the
 * same picture twice open the file again.
 */
#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <random>
#include <support/AllocationCount.h>
#include <support/ExceptionMessage.h>

namespace img::test {
namespace {

using support::messageOf;

// Opening alone can throw, and tests of early refusals rely on that. The name pic.png reappears in
// the expected messages.
lang::Ptr<ImageReader> readPNG(const Bytes& file) {
    return new ImageReader(memoryStream(file, "pic.png"), io::FILEFORMAT_PNG);
}

/// Random rows for a PNG of the given layout; palette images index only the entries they have.
PNG randomPNG(int colorType, int bitDepth, bool interlaced, int width, int height, uint32_t seed) {
    PNG png;
    png.width = width;
    png.height = height;
    png.colorType = colorType;
    png.bitDepth = bitDepth;
    png.interlaced = interlaced;
    std::mt19937 random(seed);
    // The layout fields are set before this point because the length of a row follows from width,
    // colour type and depth.
    png.rows.resize(static_cast<size_t>(png.rowBytes()) * static_cast<size_t>(height));
    for (uint8_t& byte : png.rows)
        byte = static_cast<uint8_t>(random());
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // A full palette makes any random bit pattern a valid index: at 2 bits there are 4 entries
        // for the values 0 to 3. Braces around the three random() calls fix their order, so a seed
        // gives the same colours everywhere.
        const int entries = 1 << bitDepth;
        for (int i = 0; i < entries; ++i)
            png.palette.push_back(png_color{static_cast<png_byte>(random()), static_cast<png_byte>(random()),
                                            static_cast<png_byte>(random())});
    }
    return png;
}

TEST(ImageReaderPNGTest, EveryLayoutDecodesLikeLibpngsSimplifiedReader) {
    const struct {
        int colorType;
        std::vector<int> depths;
    } layouts[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_RGB, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
    };
    const SurfaceFormat rgba(SurfaceFormat::A8B8G8R8);
    uint32_t seed = 1;
    for (const auto& layout : layouts) {
        for (const int depth : layout.depths) {
            // Odd sizes leave rows that end inside a byte: 13 pixels of 1 bit take two bytes with
            // 3 bits unused. The changing seed gives each layout and depth its own picture.
            PNG png = randomPNG(layout.colorType, depth, false, 13, 11, seed++);
            // The reference is the simplified reader on the plain file: on interlaced 16-bit files it
            // disagrees with its own plain result, while the interlaced file holds the same picture.
            const Bytes expected = simplifiedRGBA(png.build());
            for (const bool interlaced : {false, true}) {
                // Only the storage order changes, the rows stay the same, so a single expected
                // picture serves both passes.
                png.interlaced = interlaced;
                lang::Ptr<ImageReader> reader = readPNG(png.build());
                EXPECT_EQ(readAs(*reader, rgba), expected) << "colour type " << layout.colorType << ", "
                                                           << depth << " bits, interlaced " << interlaced;
            }
        }
    }
}

TEST(ImageReaderPNGTest, FormatFollowsTheColourTypeAfterExpansion) {
    // The table shows the rule: grey below or above 8 bits becomes 8-bit, a transparent colour
    // adds an alpha channel, and palettes under 8 bits are expanded to colour. An 8-bit palette
    // stays P8 even with transparency, because its alpha can live in the palette entries.
    const struct {
        int colorType;
        int depth;
        bool trns;
        SurfaceFormat::SurfaceFormatType format;
    } cases[] = {
        {PNG_COLOR_TYPE_GRAY, 2, false, SurfaceFormat::L8},
        {PNG_COLOR_TYPE_GRAY, 8, false, SurfaceFormat::L8},
        {PNG_COLOR_TYPE_GRAY, 16, false, SurfaceFormat::L8},
        {PNG_COLOR_TYPE_GRAY, 4, true, SurfaceFormat::A8L8},
        {PNG_COLOR_TYPE_GRAY, 16, true, SurfaceFormat::A8L8},
        {PNG_COLOR_TYPE_RGB, 8, false, SurfaceFormat::B8G8R8},
        {PNG_COLOR_TYPE_GRAY, 8, true, SurfaceFormat::A8L8},
        {PNG_COLOR_TYPE_RGB, 8, true, SurfaceFormat::A8B8G8R8},
        {PNG_COLOR_TYPE_RGB, 16, true, SurfaceFormat::A8B8G8R8},
        {PNG_COLOR_TYPE_PALETTE, 4, false, SurfaceFormat::B8G8R8},
        {PNG_COLOR_TYPE_PALETTE, 4, true, SurfaceFormat::A8B8G8R8},
        {PNG_COLOR_TYPE_PALETTE, 8, true, SurfaceFormat::P8},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, SurfaceFormat::A8L8},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, SurfaceFormat::A8B8G8R8},
    };
    for (const auto& c : cases) {
        PNG png = randomPNG(c.colorType, c.depth, false, 3, 2, 7);
        if (c.trns && c.colorType == PNG_COLOR_TYPE_PALETTE) {
            // A palette image carries transparency as alpha per entry, here for entry 0 alone.
            // Grey and RGB images name one transparent colour instead, set below.
            png.trnsAlpha = {0x00};
        } else if (c.trns) {
            png.hasTrnsColor = true;
            // Setting all four fields serves grey and RGB alike, and the value 1 fits every depth
            // in the table.
            png.trnsColor.gray = png.trnsColor.red = png.trnsColor.green = png.trnsColor.blue = 1;
        }
        lang::Ptr<ImageReader> reader = readPNG(png.build());
        EXPECT_EQ(reader->format().type(), c.format) << c.colorType << "/" << c.depth << "/" << c.trns;
        EXPECT_EQ(reader->bitsPerPixel(), reader->format().bitsPerPixel());
        // The decoded rows are what the format says: as many bytes as the surface holds, no more.
        EXPECT_EQ(readAs(*reader, reader->format()).size(),
                  static_cast<size_t>(reader->format().getMemoryUsage(3, 2)));
    }
}

TEST(ImageReaderPNGTest, TheTransparentColourBecomesAlphaAtEveryDepth) {
    const struct {
        int colorType;
        std::vector<int> depths;
    } layouts[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
        {PNG_COLOR_TYPE_RGB, {8, 16}},
    };
    const SurfaceFormat rgba(SurfaceFormat::A8B8G8R8);
    uint32_t seed = 40;
    for (const auto& layout : layouts) {
        for (const int depth : layout.depths) {
            PNG png = randomPNG(layout.colorType, depth, false, 7, 3, seed++);
            // The first pixel's colour is the transparent one.
            png.hasTrnsColor = true;
            const int samples = layout.colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
            // Red, green and blue in the order the samples have in a row, so the loop can fill
            // them by index.
            uint16_t* channels[3] = {&png.trnsColor.red, &png.trnsColor.green, &png.trnsColor.blue};
            for (int i = 0; i < samples; ++i) {
                uint16_t value = 0;
                // The fixture's 16-bit samples have the low byte first. Below 8 bits the first
                // pixel sits in the top bits: at depth 2 a first byte of 0b11011000 gives
                // 0b11011000 >> 6 = 3. Those depths occur only for grey, so a single sample is
                // enough there.
                if (depth == 16)
                    value = static_cast<uint16_t>(png.rows[2 * i] | png.rows[2 * i + 1] << 8);
                else if (depth == 8)
                    value = png.rows[static_cast<size_t>(i)];
                else
                    value = static_cast<uint16_t>(png.rows[0] >> (8 - depth));
                *(samples == 1 ? &png.trnsColor.gray : channels[i]) = value;
            }
            const Bytes file = png.build();
            lang::Ptr<ImageReader> reader = readPNG(file);
            const Bytes pixels = readAs(*reader, rgba);
            // The comparison covers the whole picture, so a pixel made transparent by mistake, for
            // instance one that matches only in its high byte, shows up too.
            EXPECT_EQ(pixels, simplifiedRGBA(file)) << layout.colorType << "/" << depth;
            // Alpha is the fourth byte of a pixel in A8B8G8R8, so index 3 is the alpha of the
            // first pixel, whose colour was chosen as transparent.
            EXPECT_EQ(pixels[3], 0) << layout.colorType << "/" << depth;
        }
    }
}

TEST(ImageReaderPNGTest, RowsLandAPitchApartWhateverTheTargetFormat) {
    const SurfaceFormat rgba(SurfaceFormat::A8B8G8R8);
    const SurfaceFormat rgb(SurfaceFormat::B8G8R8);
    const int width = 5;
    const int height = 4;
    for (const bool interlaced : {false, true}) {
        for (const SurfaceFormat& target : {rgba, rgb}) {
            const PNG png = randomPNG(PNG_COLOR_TYPE_RGB_ALPHA, 8, interlaced, width, height, 9);
            const Bytes file = png.build();
            // Reading uses up the surface, so the packed and the padded versions each come from a
            // fresh reader.
            const Bytes packed = readAs(*readPNG(file), target);
            const int rowBytes = target.getMemoryUsage(width, 1);
            // Seven spare bytes make the pitch differ from the row size and from any four-byte
            // alignment: 20 + 7 = 27 for rgba and 15 + 7 = 22 for rgb.
            const int pitch = rowBytes + 7;
            Bytes padded(static_cast<size_t>(pitch) * height, 0xEE);
            readPNG(file)->readSurface(padded.data(), pitch, width, height, target, nullptr, SurfaceFormat());
            for (int y = 0; y < height; ++y) {
                const auto row = padded.begin() + static_cast<ptrdiff_t>(y) * pitch;
                EXPECT_EQ(Bytes(row, row + rowBytes),
                          Bytes(packed.begin() + static_cast<ptrdiff_t>(y) * rowBytes,
                                packed.begin() + static_cast<ptrdiff_t>(y + 1) * rowBytes))
                    << "row " << y << ", interlaced " << interlaced << ", " << target.toString();
                // The filler has to survive after each row, the last included. This catches a
                // decoder that writes past the row's end or treats the pitch as the row length.
                EXPECT_EQ(Bytes(row + rowBytes, row + pitch), Bytes(7, 0xEE)) << "gap after row " << y;
            }
        }
    }
}

TEST(ImageReaderPNGTest, ASmallerTargetGetsThePixelsThatFitIt) {
    for (const bool interlaced : {false, true}) {
        const PNG png = randomPNG(PNG_COLOR_TYPE_RGB_ALPHA, 8, interlaced, 6, 5, 12);
        const Bytes file = png.build();
        const SurfaceFormat rgba(SurfaceFormat::A8B8G8R8);
        const Bytes whole = readAs(*readPNG(file), rgba);
        // Holds exactly the 3x2 pixels asked for, so under a sanitizer a write of a full six-pixel
        // row past its end is reported.
        Bytes part(3 * 2 * 4, 0xEE);
        readPNG(file)->readSurface(part.data(), 3 * 4, 3, 2, rgba, nullptr, SurfaceFormat());
        for (int y = 0; y < 2; ++y) {
            // The expected result is the top left corner, cropped and not scaled. A source row is
            // 6 * 4 = 24 bytes and a target row 3 * 4 = 12, so target row 1 matches source bytes
            // 24 to 35.
            EXPECT_EQ(Bytes(part.begin() + y * 12, part.begin() + (y + 1) * 12),
                      Bytes(whole.begin() + y * 24, whole.begin() + y * 24 + 12))
                << "row " << y << ", interlaced " << interlaced;
        }
    }
}

TEST(ImageReaderPNGTest, HeadersBeyondTheLimitsOrTheFileAreRefusedAtOnce) {
    // A valid one-pixel file serves as the base; the cases change the size its header claims while
    // the image data stays tiny.
    const Bytes small = randomPNG(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 1, 1, 13).build();
    // Three different checks answer. 16000x16000 at 4 bytes is 1,024,000,000 bytes and exceeds the
    // size limit. 4000x4000 needs 64,000,000 bytes, which the few compressed ones cannot yield.
    // 20000x1 is small in total but too wide, and libpng's own message appears after the prefix.
    const struct {
        const char* what;
        Bytes file;
        std::string message;
    } cases[] = {
        {"a gigabyte of pixels", withPNGSize(small, 16000, 16000),
         "Image pic.png is too large (16000x16000)"},
        {"more than the data can fill", withPNGSize(small, 4000, 4000),
         "PNG pic.png header corrupted, its image needs more data than the file holds"},
        {"wider than a texture", withPNGSize(small, 20000, 1),
         "PNG pic.png reading failed: Invalid IHDR data"},
    };
    for (const auto& c : cases) {
        ::test::resetLargestAllocation();
        EXPECT_EQ(messageOf<io::IOException>([&] { readAs(*readPNG(c.file), SurfaceFormat::L8); }), c.message)
            << c.what;
        // The refusal has to come before memory is reserved for the picture. Even an L8 target for
        // 4000x4000 would take 16,000,000 bytes, far above this limit of 1 MiB.
        EXPECT_LT(::test::largestAllocation(), size_t(1) << 20) << c.what;
    }
}

// Two things are tested: a chunk whose claimed length is far beyond the file must fail without a
// matching buffer, and real chunks of some size must be passed over in small reads without
// changing the picture.
TEST(ImageReaderPNGTest, AncillaryChunksAreSkippedNeverReadWhole) {
    // Asks for no more than the file holds, and notes the largest read: a chunk read whole needs a buffer
    // of its size first.
    class Recording : public UnsizedStream {
    public:
        using UnsizedStream::UnsizedStream;
        // Records the size asked for, not the size delivered, because a caller must already have a
        // buffer for the full request.
        int read(void* buffer, int count) override {
            largest = std::max(largest, count);
            return UnsizedStream::read(buffer, count);
        }
        int largest = 0;
    };
    const Bytes image = randomPNG(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 2, 2, 14).build();
    const Bytes pixels = readAs(*readPNG(image), SurfaceFormat::A8B8G8R8);
    // Inserts a chunk right after the header and stops there. Checksum and remaining chunks are
    // left to the caller, so that the first case can use the file as it is, cut off.
    const auto withChunk = [&](const char* type, uint32_t length, const Bytes& data) {
        Bytes file(image.begin(), image.begin() + 33); // signature and header
        // PNG lengths are stored high byte first: 40000 is 0x9C40 and becomes 00 00 9C 40.
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<uint8_t>(length >> (24 - 8 * i)));
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        return file;
    };
    // A 57-byte file whose text chunk claims two gigabytes fails at once.
    lang::Ptr<Recording> huge = new Recording(withChunk("tEXt", 0x7FFFFF00, Bytes(16, 'x')));
    EXPECT_EQ(messageOf<io::IOException>([&] { ImageReader(huge, io::FILEFORMAT_PNG); }),
              "PNG unsized reading failed: unexpected end of data");
    // The claimed length must not turn into a request: a reader that believed it would ask for
    // about two billion bytes in one go.
    EXPECT_LT(huge->largest, 1 << 16);

    // Chunks of every kind ahead of the image data are passed over and the image reads as before.
    const struct {
        const char* type;
        size_t size;
    } chunks[] = {{"tEXt", 40000}, {"zTXt", 3000}, {"iCCP", 2000}, {"prVt", 50000}};
    for (const auto& c : chunks) {
        Bytes data(c.size, 'k');
        data[4] = 0; // a keyword's end, for the chunks that start with one
        Bytes file = withChunk(c.type, static_cast<uint32_t>(c.size), data);
        // A chunk's checksum covers its type and data but not its length. The type starts after 33
        // bytes of signature and header plus 4 of length, at 37, and adds 4 bytes to the data
        // size.
        const uint32_t crc = pngCRC(file.data() + 37, c.size + 4);
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
        // The original chunks follow from byte 33 on, which makes the file complete again.
        file.insert(file.end(), image.begin() + 33, image.end());
        lang::Ptr<Recording> stream = new Recording(file);
        lang::Ptr<ImageReader> reader = new ImageReader(stream, io::FILEFORMAT_PNG);
        EXPECT_EQ(readAs(*reader, SurfaceFormat::A8B8G8R8), pixels) << c.type;
        // The chunks of 40000 and 50000 bytes can stay under this bound only when they are skipped
        // in pieces.
        EXPECT_LT(stream->largest, 8192) << c.type;
    }
}

TEST(ImageReaderPNGTest, EightBitPaletteKeepsIndicesAndTakesTRNSAlpha) {
    PNG png;
    png.width = 3;
    png.height = 1;
    png.colorType = PNG_COLOR_TYPE_PALETTE;
    png.bitDepth = 8;
    png.palette = {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}, {0x70, 0x80, 0x90}};
    png.trnsAlpha = {0x00, 0x80};
    // The indices run backwards, so a decoder that replaced them with colours or with plain
    // positions would not reproduce them.
    png.rows = {2, 1, 0};
    lang::Ptr<ImageReader> reader = readPNG(png.build());
    EXPECT_EQ(reader->format().type(), SurfaceFormat::P8);
    // The palette has a format of its own, apart from the surface's P8, and the byte order of the
    // entries below follows from it.
    EXPECT_EQ(reader->paletteFormat().type(), SurfaceFormat::A8R8G8B8);
    // Entries are B, G, R, A; those the chunk does not cover are opaque, those past the PLTE all 0xFF.
    EXPECT_EQ(Bytes(reader->palette(), reader->palette() + 16),
              (Bytes{0x30, 0x20, 0x10, 0x00, 0x60, 0x50, 0x40, 0x80, 0x90, 0x80, 0x70, 0xFF, 0xFF, 0xFF, 0xFF,
                     0xFF}));
    EXPECT_EQ(readAs(*reader, SurfaceFormat::P8), (Bytes{2, 1, 0}));
}

TEST(ImageReaderPNGTest, TwoBitGreyWidensToEightBits) {
    PNG png;
    png.width = 4;
    png.height = 1;
    png.colorType = PNG_COLOR_TYPE_GRAY;
    png.bitDepth = 2;
    // Holds the pixels 0, 1, 2 and 3 from the high bits down. Widening multiplies by 255 / 3 = 85,
    // giving 0x00, 0x55, 0xAA and 0xFF, so the darkest and brightest values keep the full range.
    png.rows = {0b00011011};
    lang::Ptr<ImageReader> reader = readPNG(png.build());
    EXPECT_EQ(reader->format().type(), SurfaceFormat::L8);
    EXPECT_EQ(readAs(*reader, SurfaceFormat::L8), (Bytes{0x00, 0x55, 0xAA, 0xFF}));
}

TEST(ImageReaderPNGTest, SixteenBitChannelsScaleToEightBits) {
    PNG png;
    png.width = 2;
    png.height = 1;
    png.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    png.bitDepth = 16;
    // Each channel is divided by 257 and rounded. The second pixel's 0x1000 is 4096 / 257 = 15.9
    // and gives 0x10, while 0xEFFF is 61439 / 257 = 239.1 and gives 0xEF.
    png.rows = {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0x01, 0x01, // little-endian halves of each channel
                0x00, 0x10, 0xFF, 0xEF, 0x34, 0x12, 0x00, 0xFF};
    // Scaled with rounding: 0xFF00 gives 0xFE where dropping the low byte would give 0xFF.
    lang::Ptr<ImageReader> reader = readPNG(png.build());
    EXPECT_EQ(readAs(*reader, SurfaceFormat::A8B8G8R8),
              (Bytes{0xFF, 0x00, 0x80, 0x01, 0x10, 0xEF, 0x12, 0xFE}));
}

TEST(ImageReaderPNGTest, OtherDataFailsTheSignatureCheck) {
    // A foreign signature, a correct one cut after three bytes and an empty file all end in the
    // same message, raised while opening.
    for (const Bytes& file :
         {Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, Bytes{0x89, 'P', 'N'}, Bytes{}}) {
        EXPECT_EQ(messageOf<io::IOException>([&] { readPNG(file); }),
                  "png_check_sig failed while loading \"pic.png\". File is not png?");
    }
}

TEST(ImageReaderPNGTest, TruncatedFilesThrowInsteadOfEndingTheProcess) {
    const Bytes file = randomPNG(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 64, 64, 3).build();
    // The cuts fall at different stages: 12 bytes end inside the header chunk, 40 end within the
    // start of the chunk after it, and half the file ends in the image data. The last cut removes
    // the 12-byte IEND chunk and the 8 bytes before it.
    for (const size_t size : {size_t{12}, size_t{40}, file.size() / 2, file.size() - 20}) {
        const Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(size));
        // Short cuts fail while opening and longer ones while reading, so both steps are in the
        // lambda.
        const std::string message = messageOf<io::IOException>([&] {
            lang::Ptr<ImageReader> reader = readPNG(cut);
            readAs(*reader, SurfaceFormat::A8B8G8R8);
        });
        // Only the prefix is compared, because the text after it depends on where the data ran
        // out.
        EXPECT_EQ(message.rfind("PNG pic.png reading failed: ", 0), 0u) << size << ": " << message;
    }
}

TEST(ImageReaderPNGTest, CorruptImageDataThrows) {
    Bytes file = randomPNG(PNG_COLOR_TYPE_RGB, 8, false, 32, 32, 4).build();
    const size_t idat = std::string(file.begin(), file.end()).find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // The offset counts from the four letters of the chunk type, so the flipped byte is the
    // seventh byte of the image data.
    file[idat + 10] ^= 0xFF; // breaks the chunk's CRC
    // Opening stands outside the expectation because the header is intact; the damage is noticed
    // when the surface is read.
    lang::Ptr<ImageReader> reader = readPNG(file);
    EXPECT_THROW(readAs(*reader, SurfaceFormat::B8G8R8), io::IOException);
    // The failed surface is used up; asking again reports that instead of decoding garbage.
    EXPECT_EQ(messageOf<io::IOException>([&] { readAs(*reader, SurfaceFormat::B8G8R8); }),
              "No surface left to read in pic.png");
}

TEST(ImageReaderPNGTest, ReaderDestroyedBeforeItsSurfaceReleasesTheDecoder) {
    // An interlaced picture is used and left unread, so the decoder has to be released before any
    // of its passes ran.
    const Bytes file = randomPNG(PNG_COLOR_TYPE_RGB, 8, true, 8, 8, 5).build();
    lang::Ptr<ImageReader> reader = readPNG(file);
    // Shows that the header was parsed, so there is decoder state to release in the next step.
    EXPECT_EQ(reader->surfaceWidth(), 8);
    reader = nullptr; // the sanitizer run reports a leak if the libpng structures stay
}

} // namespace
} // namespace img::test
