/*
 * Drives the chunk reader over byte arrays, both well formed and broken. The calls follow the
 * layout of a file: magic, total, then nextChunk and skipChunk in turn until nextChunk returns
 * false. Sizes and counts that disagree with the data must end in an IOException carrying the
 * pattern given to the reader, with the stream's type filled in.
 */
#include "ChunkBytes.h"

#include <game/ChunkReader.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <support/ExceptionMessage.h>

namespace {

using game::detail::ChunkReader;
using game::detail::chunkTag;
using game::test::ChunkBytes;

// The stream is built from a pointer into the vector; each caller keeps that vector in a named
// object which outlives the stream.
io::ByteArrayInputStream memory(const std::vector<unsigned char>& bytes) {
    return io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size()));
}

// The first letter lands in the highest byte: 'Q' is 0x51 and 'S' is 0x53.
TEST(ChunkReader, TagsAreBigEndianLetters) {
    EXPECT_EQ(chunkTag("QZ3D"), 0x515A3344);
    EXPECT_EQ(chunkTag("SPRT"), 0x53505254);
}

TEST(ChunkReader, WalksChunksAndSkipsWhatIsLeftOfEach) {
    ChunkBytes first;
    first.i16(7).i16(8).i16(9);
    ChunkBytes second;
    second.i32(42);
    auto bytes =
        ChunkBytes::file("QZ3D", {ChunkBytes::chunk("ABCD", first), ChunkBytes::chunk("SPRT", second)});
    auto stream = memory(bytes);
    ChunkReader in(stream, "Malformed QZ3D file: {0}");
    ASSERT_EQ(in.readMagic(), chunkTag("QZ3D"));
    in.readTotal();
    ASSERT_TRUE(in.nextChunk());
    EXPECT_EQ(in.tag(), chunkTag("ABCD"));
    EXPECT_EQ(in.size(), 6);
    EXPECT_EQ(in.readShort(), 7); // partly read, then skipped
    // Two of the six bytes have been read, so this must pass over the other four, or the next
    // header would be read from the wrong place.
    in.skipChunk();
    ASSERT_TRUE(in.nextChunk());
    EXPECT_EQ(in.tag(), chunkTag("SPRT"));
    EXPECT_EQ(in.readInt(), 42);
    in.skipChunk(); // nothing left of it
    EXPECT_FALSE(in.nextChunk());
}

// Each row breaks one rule and keeps the sizes before it right, so the intended check is the one
// that fails. In bigSize the total of 11 matches 8 header bytes and 3 of data, but the chunk
// claims 4. In bigCount two records of 4 bytes need 8, and only 4 remain after the count.
TEST(ChunkReader, SizesAndCountsBeyondTheDataAreMalformed) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool countFirst; // read a 4-byte-record count from the first chunk
    };
    ChunkBytes bigTotal;
    bigTotal.tag("QZ3D").i32(1);
    ChunkBytes topBit;
    topBit.tag("QZ3D").i32(static_cast<std::int32_t>(0x80000000u));
    ChunkBytes bigSize;
    bigSize.tag("QZ3D").i32(11).tag("SPRT").i32(4).i16(0).raw({0});
    ChunkBytes negativeSize;
    negativeSize.tag("QZ3D").i32(8).tag("SPRT").i32(-1);
    ChunkBytes bigCount;
    bigCount.tag("QZ3D").i32(14).tag("COMP").i32(6).i16(2).i32(0);
    ChunkBytes negativeCount;
    negativeCount.tag("QZ3D").i32(10).tag("COMP").i32(2).i16(-1);
    const Case cases[] = {
        {"total one past the data", bigTotal.bytes, false},
        {"total with the top bit set", topBit.bytes, false},
        {"chunk size past the data", bigSize.bytes, false},
        {"negative chunk size", negativeSize.bytes, false},
        {"count of records that cannot fit", bigCount.bytes, true},
        {"negative count", negativeCount.bytes, true},
    };
    for (const Case& c : cases) {
        auto stream = memory(c.bytes);
        ChunkReader in(stream, "Malformed QZ3D file: {0}");
        // Kept outside the checked call, because the magic is complete in every row and must be
        // read before the total.
        in.readMagic();
        EXPECT_EQ(support::messageOf<io::IOException>([&] {
                      in.readTotal();
                      while (in.nextChunk()) {
                          if (c.countFirst) {
                              in.readCount(4);
                          }
                          in.skipChunk();
                      }
                  }),
                  "Malformed QZ3D file: ByteArrayInputStream")
            << c.what;
    }
}

TEST(ChunkReader, AHeaderCutShortIsAnEndOfFile) {
    ChunkBytes cut;
    // The total of 6 matches the bytes present, so readTotal accepts it; nextChunk then needs 8
    // bytes for a header.
    cut.tag("QZ3D").i32(6).tag("SPRT").i16(0);
    auto stream = memory(cut.bytes);
    ChunkReader in(stream, "Malformed QZ3D file: {0}");
    in.readMagic();
    in.readTotal();
    EXPECT_THROW(in.nextChunk(), io::IOException);
}

} // namespace
