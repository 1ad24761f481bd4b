/*
 * Runs the plain file streams and the bundle stream against real files in the fixture's folders.
 * Text is written, read back and sought through, and failures are compared by their exact
 * messages. A failed open may also log a line, so tests with a LogCapture check whether one
 * appears. The bundle tests cover how a name is joined to its root and when it is refused.
 */
#include "io/RootsFixture.h"

#include <gtest/gtest.h>
#include <io/BundleInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>
#include <io/FileInputStream.h>
#include <io/FileOutputStream.h>
#include <support/LogCapture.h>

namespace {

using io::test::readFile;
using io::test::writeFile;

class FileStreamTest : public io::test::RootsFixture {};

TEST_F(FileStreamTest, WritesAndReadsAFile) {
    {
        // The inner block ends the output stream, so its buffered text is in the file before the
        // input stream opens it.
        io::FileOutputStream out(outside("data.bin"));
        out.write("hello", 5);
        out.write(" world", 6);
        EXPECT_EQ(out.toString(), outside("data.bin"));
    }
    io::FileInputStream in(outside("./data.bin"));
    EXPECT_EQ(in.toString(), outside("data.bin"));
    EXPECT_EQ(in.available(), 11);
    // Skips "hello ", six of the eleven bytes. toString then reads from that position to the end,
    // not the whole file.
    EXPECT_EQ(in.skip(6), 6);
    EXPECT_EQ(io::toString(in), "world");
    EXPECT_TRUE(in.seek(-5, io::InputStream::SEEKMODE_END));
    EXPECT_EQ(in.available(), 5);
    // A mode outside the enum gives false and not an exception.
    EXPECT_FALSE(in.seek(0, static_cast<io::InputStream::SeekMode>(7)));
}

TEST_F(FileStreamTest, SkipsPastTheEnd) {
    writeFile(outside("ten"), "0123456789");
    io::FileInputStream in(outside("ten"));
    // The position may pass the end: 10 - 100 leaves -90 available, and reading there gives 0
    // bytes without an error.
    EXPECT_EQ(in.skip(100), 100);
    char buffer[4];
    EXPECT_EQ(in.read(buffer, 4), 0);
    EXPECT_EQ(in.available(), -90);
}

TEST_F(FileStreamTest, RefusesAPathEndingInASeparatorWithoutLogging) {
    support::LogCapture log;
    EXPECT_EQ(errorOf([&] { io::FileInputStream in(outside("data/")); }),
              "Failed to open " + outside("data/") + " with errno 22");
    // A backslash counts as a separator too, and the message shows it as "/". This test creates no
    // "data", yet the errno is 22 and not 2: the ending is judged first.
    EXPECT_EQ(errorOf([&] { io::FileInputStream in(outside("data\\")); }),
              "Failed to open " + outside("data/") + " with errno 22");
    EXPECT_TRUE(log.records.empty());
}

TEST_F(FileStreamTest, ReportsAFileItCannotCreate) {
    // The parent folder is not created for the caller, so the open fails with errno 2.
    EXPECT_EQ(errorOf([&] { io::FileOutputStream out(outside("missing/x")); }),
              "Failed to open " + outside("missing/x") +
                  " for writing with errno 2 (No such file or directory)");
}

TEST_F(FileStreamTest, RefusesToReadADirectory) {
    // A directory would open, then claim a size of gigabytes and fail every read.
    ASSERT_EQ(::mkdir(outside("folder").c_str(), 0700), 0);
    support::LogCapture log;
    EXPECT_EQ(errorOf([&] { io::FileInputStream in(outside("folder")); }),
              "Failed to open " + outside("folder") + " with errno 21 (Is a directory)");
    // The directory does log a line, unlike a path that ends in a separator.
    EXPECT_EQ(log.records.size(), 1u);
}

TEST_F(FileStreamTest, ReportsAReadError) {
    // Opening succeeds and the read at position 0 fails, which must show as an exception and not
    // as the 0 of a file's end.
    io::FileInputStream in("/proc/self/mem"); // the first page of a process is never mapped
    char buffer[4];
    EXPECT_EQ(errorOf([&] { in.read(buffer, 4); }), "Failed to read 4 bytes from /proc/self/mem");
}

TEST_F(FileStreamTest, AMissingFileLogsOneErrorAndThrows) {
    support::LogCapture log;
    const std::string path = outside("save.json");
    EXPECT_EQ(errorOf([&] { io::FileInputStream in(path); }),
              "Failed to open " + path + " with errno 2 (No such file or directory)");
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].tag, "io");
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_ERROR);
    EXPECT_EQ(log.records[0].message,
              "Failed to open " + path + " with errno 00000002 (No such file or directory)");
}

TEST_F(FileStreamTest, OpensNamesUnderTheirRoot) {
    writeFile(appdata("config.lua"), "app"); // another root's file of that name, never read
    writeFile(bundle("config.lua"), "bundle");
    // No "sub" is created here, so ".." has to be folded in the text of the name. The system would
    // fail to find "sub".
    for (const char* name : {"config.lua", "/config.lua", "//config.lua", "sub/../config.lua"}) {
        io::BundleInputStream config(name);
        EXPECT_EQ(config.toString(), bundle("config.lua")) << name;
        EXPECT_EQ(io::toString(config), "bundle");
    }
}

TEST_F(FileStreamTest, RefusesNamesLeadingOutOfTheirRoot) {
    writeFile(outside("secret"), "secret");
    // In "a/./../.." the "." counts for nothing, the first ".." returns to the root and the second
    // leaves it.
    for (const char* name : {"../secret", "a/../../secret", "/../secret", "..\\secret", "a/./../..", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(io::BundleInputStream in(name), io::IOException);
    }
    EXPECT_EQ(errorOf([] { io::BundleInputStream in("a/../../c"); }),
              "Name \"a/../../c\" leads outside of " + bundle(""));
}

TEST_F(FileStreamTest, NamesTheFileInMessagesOfStreamsReadIntoMemory) {
    writeFile(outside("short.bin"), "abc");
    io::FileInputStream file(outside("short.bin"));
    io::ByteArrayInputStream memory(file);
    io::DataInputStream in(memory);
    // readInt needs four bytes and finds three. The file's name has to pass from the file stream
    // through the memory stream to reach this message.
    EXPECT_EQ(errorOf([&] { in.readInt(); }), "Unexpected end of file in " + outside("short.bin") + ".");
}

} // namespace
