/*
 * Checks the byte streams on data in memory: decoding of numbers and counted strings, the limits
 * of seeking, skipping and reading, forwarding by a wrapper, and collecting a stream into a
 * vector. The decoding tests wrap a stream made by memory() in a DataInputStream, then compare
 * both the values and the bytes left in the source, so a reader that takes too much or too little
 * shows up. ScriptedStream stands in where a source has to claim an unknown size, fail or deliver
 * less than asked for.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>
#include <io/IOException.h>
#include <support/ExceptionMessage.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using support::messageOf;

/// A source that reports a chosen size and hands out scripted read results, counting the reads.
class ScriptedStream : public io::InputStream {
public:
    ScriptedStream(int available, std::vector<int> reads)
        : io::InputStream(lang::Ptr<io::InputStream>()), m_available(available), m_reads(std::move(reads)) {}

    int read(void* buffer, int count) override {
        // Once the script is used up, further reads give 0, the end of the data.
        const int result = readCount < static_cast<int>(m_reads.size()) ? m_reads[readCount] : 0;
        ++readCount;
        // The scripted result is returned unchanged, but the fill is clamped to the caller's
        // buffer. A result of -1 with a count of 10 writes nothing and still reports -1.
        std::memset(buffer, 'x', static_cast<size_t>(std::clamp(result, 0, count)));
        return result;
    }
    int skip(int) override { return 0; }
    bool seek(int, SeekMode) override { return false; }
    int available() const override { return m_available; }
    std::string toString() const override { return "scripted"; }

    // Counts calls, not bytes, and includes those past the end of the script.
    int readCount = 0;

private:
    int m_available;
    std::vector<int> m_reads;
};

// Callers pass a braced list, a temporary that is gone once their statement ends, so their later
// reads rely on the stream holding its own copy of the bytes.
io::ByteArrayInputStream memory(const Bytes& bytes) {
    return io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(DataInputStreamTest, ReadsBigEndianValuesWhateverTheHost) {
    // The bytes tell orders and signs apart: FF FE is -2 in big-endian order but would be -257 in
    // little-endian order. The same FF is -1 as a char and 255 as a byte, and 02 shows that a
    // boolean need not be exactly 1 to be true.
    io::ByteArrayInputStream bytes = memory({0xFF, 0xFE,             // short
                                             0xFF, 0xFF, 0x02,       // char, byte, bool
                                             0x80, 0x00, 0x00, 0x01, // int
                                             0x3F, 0xC0, 0x00, 0x00, // float 1.5
                                             0xC0, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}); // double -pi
    io::DataInputStream in(bytes);
    EXPECT_EQ(in.readShort(), -2);
    EXPECT_EQ(in.readChar(), -1);
    EXPECT_EQ(in.readByte(), 255);
    EXPECT_TRUE(in.readBoolean());
    EXPECT_EQ(in.readInt(), -2147483647);
    EXPECT_EQ(in.readFloat(), 1.5f);
    EXPECT_EQ(in.readDouble(), -3.141592653589793);
    // The reads take 2 + 3 + 4 + 4 + 8 = 21 bytes, the whole source.
    EXPECT_EQ(in.available(), 0);
}

TEST(DataInputStreamTest, ShortReadThrowsAndConsumesWhatItGot) {
    io::ByteArrayInputStream bytes = memory({1, 2, 3});
    io::DataInputStream in(bytes);
    // An int needs four bytes and only three are there. They are used up before the exception, so
    // a caller cannot retry from the old position.
    EXPECT_EQ(messageOf<io::IOException>([&] { in.readInt(); }),
              "Unexpected end of file in ByteArrayInputStream.");
    EXPECT_EQ(bytes.available(), 0);
}

TEST(DataInputStreamTest, ReadsCountedStrings) {
    // A string starts with a two-byte big-endian length: 00 03 announces "abc" and 00 00 an empty
    // string. The last two bytes have no length, since readChars gets its count from the caller.
    io::ByteArrayInputStream bytes = memory({0x00, 0x03, 'a', 'b', 'c', 0x00, 0x00, 'z', 'y'});
    io::DataInputStream in(bytes);
    EXPECT_EQ(in.readUTF(), "abc");
    EXPECT_EQ(in.readUTF(), "");
    EXPECT_EQ(in.readChars(0), "");
    EXPECT_EQ(in.readChars(2), "zy");
}

TEST(DataInputStreamTest, RefusesBadStringCounts) {
    struct Case {
        Bytes bytes;
        int size; // of the buffer; 0 reads into a string
        const char* message;
        int left; // bytes the stream still holds afterwards
    };
    // The count 80 00 is negative as a signed short and is refused before the text is touched,
    // which leaves the 'a'. A count of 10 does not fit a buffer of 10 because the terminator needs
    // an eleventh byte; all ten characters stay unread. A count of 5 with one byte present fails
    // only during the read, so nothing is left.
    const Case cases[] = {
        {{0x80, 0x00, 'a'}, 0, "Invalid UTF-8 data in ByteArrayInputStream.", 1},
        {{0x80, 0x00, 'a'}, 100, "Invalid UTF-8 data in ByteArrayInputStream.", 1},
        {{0x00, 0x0A, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'},
         10,
         "Too small buffer (10) for UTF-8 data in ByteArrayInputStream.",
         10},
        {{0x00, 0x05, 'a'}, 10, "Unexpected end of file in ByteArrayInputStream.", 0},
        {{0x00, 0x05, 'a'}, 0, "Unexpected end of file in ByteArrayInputStream.", 0},
    };
    for (const Case& c : cases) {
        io::ByteArrayInputStream bytes = memory(c.bytes);
        io::DataInputStream in(bytes);
        // Must be at least as large as the biggest size in the table, 100, as that size is what
        // readUTF is told.
        char buffer[100];
        EXPECT_EQ(messageOf<io::IOException>([&] {
                      if (c.size == 0) {
                          in.readUTF();
                      } else {
                          in.readUTF(buffer, c.size);
                      }
                  }),
                  c.message);
        EXPECT_EQ(bytes.available(), c.left) << c.message;
    }
}

TEST(DataInputStreamTest, FillsAndTerminatesAStringBuffer) {
    io::ByteArrayInputStream bytes = memory({0x00, 0x09, '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    io::DataInputStream in(bytes);
    char buffer[10];
    // No zero is in the buffer beforehand, so the terminator has to come from readUTF. Nine
    // characters and the terminator fill the ten bytes exactly.
    std::memset(buffer, '#', sizeof buffer);
    in.readUTF(buffer, 10);
    EXPECT_STREQ(buffer, "123456789");
}

TEST(ByteArrayInputStreamTest, SeeksClampToTheEnds) {
    struct Case {
        int start;
        int offset;
        int mode;
        int position;
    };
    // Every case starts at 3 of 10 bytes. A target outside the data stops at 0 or 10, and the
    // largest int offset must do so too, although 3 + 2147483647 does not fit an int. The unknown
    // mode 7 leaves the position at 3.
    const Case cases[] = {
        {3, -5, io::InputStream::SEEKMODE_BEGIN, 0},
        {3, 15, io::InputStream::SEEKMODE_BEGIN, 10},
        {3, -3, io::InputStream::SEEKMODE_END, 7},
        {3, 4, io::InputStream::SEEKMODE_CURRENT, 7},
        {3, -4, io::InputStream::SEEKMODE_CURRENT, 0},
        {3, 2147483647, io::InputStream::SEEKMODE_CURRENT, 10},
        {3, -2147483647 - 1, io::InputStream::SEEKMODE_END, 0},
        {3, 5, 7, 3},
    };
    for (const Case& c : cases) {
        io::ByteArrayInputStream bytes(nullptr, 10);
        bytes.seek(c.start, io::InputStream::SEEKMODE_BEGIN);
        // A clamped seek still reports success, as does one with an unknown mode.
        EXPECT_TRUE(bytes.seek(c.offset, static_cast<io::InputStream::SeekMode>(c.mode)));
        // The position is worked out from the rest: with 3 of the 10 bytes available it is 7.
        EXPECT_EQ(10 - bytes.available(), c.position) << c.offset << " from mode " << c.mode;
    }
}

TEST(ByteArrayInputStreamTest, ReadsAndSkipsNoFurtherThanTheEnd) {
    io::ByteArrayInputStream bytes = memory({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    bytes.seek(7, io::InputStream::SEEKMODE_BEGIN);
    // From position 7 only three bytes remain, so three is the distance reported. A negative skip
    // does not move back.
    EXPECT_EQ(bytes.skip(20), 3);
    EXPECT_EQ(bytes.skip(-1), 0);
    bytes.seek(8, io::InputStream::SEEKMODE_BEGIN);
    unsigned char buffer[4] = {};
    EXPECT_EQ(bytes.read(buffer, 4), 2);
    // Two bytes were left from position 8, so the second one read is the last of the data, 10.
    EXPECT_EQ(buffer[1], 10);
    EXPECT_EQ(bytes.read(buffer, 4), 0);
    EXPECT_EQ(bytes.read(buffer, -1), 0);
}

TEST(ByteArrayInputStreamTest, NullDataGivesZeroBytes) {
    io::ByteArrayInputStream bytes(nullptr, 4);
    EXPECT_EQ(io::toVector(bytes), Bytes(4, 0));
    EXPECT_EQ(bytes.toString(), "ByteArrayInputStream");
    EXPECT_EQ(io::ByteArrayInputStream().data(), nullptr);
    // A negative size counts as empty.
    EXPECT_EQ(io::ByteArrayInputStream(nullptr, -3).available(), 0);
}

TEST(ByteArrayInputStreamTest, TakesTheNameAndRestOfAnotherStream) {
    // The size is unknown (-1), so the copy has to read until the short read of 3 bytes ends it.
    ScriptedStream source(-1, {3});
    io::ByteArrayInputStream copy(source);
    EXPECT_EQ(copy.toString(), "scripted");
    EXPECT_EQ(io::toString(copy), "xxx");
}

TEST(InputStreamTest, ForwardsToASharedStreamAndKeepsItAlive) {
    lang::Ptr<io::ByteArrayInputStream> bytes = new io::ByteArrayInputStream(nullptr, 6);
    lang::Ptr<io::InputStream> wrapper = new io::InputStream(lang::Ptr<io::InputStream>(bytes));
    // One reference is held by the local pointer and one by the wrapper; the temporary pointer
    // passed to the constructor is already gone.
    EXPECT_EQ(bytes->referenceCount(), 2);
    EXPECT_EQ(wrapper->getEmbeddedStream(), bytes.get());
    // From here only the wrapper keeps the stream alive, and the calls below would fail if it held
    // a plain pointer.
    bytes = nullptr;
    EXPECT_EQ(wrapper->skip(2), 2);
    EXPECT_TRUE(wrapper->seek(1, io::InputStream::SEEKMODE_CURRENT));
    // Skipping 2 and seeking 1 further leaves 3 of the 6 bytes.
    EXPECT_EQ(wrapper->available(), 3);
    EXPECT_EQ(wrapper->toString(), "ByteArrayInputStream");
}

TEST(InputStreamTest, ForwardsToABorrowedStream) {
    io::ByteArrayInputStream bytes = memory({7, 8});
    // Built from a reference, the wrapper refers to the local stream itself, which is declared
    // first and so outlives it.
    io::InputStream wrapper(bytes);
    EXPECT_EQ(wrapper.getEmbeddedStream(), &bytes);
    EXPECT_EQ(io::toVector(wrapper), (Bytes{7, 8}));
}

TEST(ToVectorTest, ReadsOnlyWhatTheStreamDelivers) {
    struct Case {
        int available;
        std::vector<int> reads;
        size_t size;
        int readCount;
    };
    const Case cases[] = {
        {0, {5}, 0, 0},                  // size 0: nothing is read
        {10, {10}, 10, 1},               // known size: one read
        {10, {4}, 4, 1},                 // a short read leaves no zero bytes behind
        {10, {-1}, 0, 1},                // a failing read gives nothing
        {-1, {1024, 1024, 0}, 2048, 3},  // unknown size: 1024-byte steps until a short read
        {-1, {1024, 10, 1024}, 1034, 2}, // ... which ends the reading
        {-1, {-5}, 0, 1},
    };
    for (const Case& c : cases) {
        ScriptedStream stream(c.available, c.reads);
        EXPECT_EQ(io::toVector(stream).size(), c.size) << c.available << " available";
        // The size alone would miss a needless read: after {4} another call would return 0 and the
        // size would still be 4.
        EXPECT_EQ(stream.readCount, c.readCount);
    }
}

} // namespace
