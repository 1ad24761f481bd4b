/*
 * Checks the exact bytes that print() and printError() write. A memory stream catches the first
 * and gtest's capture of standard error the second; a forked child with both output streams on one
 * file shows the order between standard output and the error line.
 */
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lang/log/PrintedLine.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// What lang::log::print() writes of `text`.
std::string printedBy(const std::string& text) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&buffer, &size);
    lang::log::print(memory, text);
    // Closing flushes the stream and settles buffer and size, so both are read only after it. The
    // buffer then belongs to the caller, who frees it.
    std::fclose(memory);
    std::string written(buffer, size);
    std::free(buffer);
    return written;
}

TEST(PrintedLineTest, EachLineGoesOutWholeWithItsControlBytesEscaped) {
    const struct {
        const char* what;
        std::string text;
        std::string written;
    } cases[] = {
        {"a plain line", "Wrote frame 2 to \"shot 1.png\"\n", "Wrote frame 2 to \"shot 1.png\"\n"},
        {"a zero byte, which a C string would end at", std::string("a\0b\n", 4), "a\\u0000b\n"},
        {"a capture name with a forged record", "Wrote shot\n[ERROR]: forged.png\n",
         "Wrote shot\\n[ERROR]: forged.png\n"},
        {"a screen clear, a C1 control and bytes that are not UTF-8", "x\x1B[2J\xC2\x9B\xFF\xFE\n",
         "x\\u001B[2J\\u009B\\xFF\\xFE\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printedBy(c.text), c.written) << c.what;
}

TEST(PrintedLineTest, AnErrorLineIsOneLineAfterTheProgramsNameOnStandardError) {
    // A line feed at the end of the message is escaped like one in the middle, because
    // printError() adds the one that ends the line.
    const struct {
        const char* what;
        std::string message;
        std::string line;
    } cases[] = {
        {"a plain message", "Cannot read \"a.json\": errno 2", "prog: Cannot read \"a.json\": errno 2\n"},
        {"an option value with a screen clear", "Unknown option --fr\x1B[2James",
         "prog: Unknown option --fr\\u001B[2James\n"},
        {"a path with a forged record", "Cannot read a\n[ERROR]: forged.json",
         "prog: Cannot read a\\n[ERROR]: forged.json\n"},
        {"a message that ends with a line feed", "done\n", "prog: done\\n\n"},
        {"a C1 control and bytes that are not UTF-8", "\xC2\x9B\xFF\xFE", "prog: \\u009B\\xFF\\xFE\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        lang::log::printError("prog", c.message);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.what;
    }
}

TEST(PrintedLineTest, AnErrorLineComesAfterWhatStandardOutputHeld) {
    // mkstemp() writes the chosen name over the X's, so this must be a writable array.
    char name[] = "/tmp/printed-line-XXXXXX";
    const int file = ::mkstemp(name);
    ASSERT_GE(file, 0);
    // Text still buffered at the fork would be copied into the child and could come out twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Both of the child's streams share one open file and its offset, so their writes land one
    // after the other in the order they are made.
    if (child == 0) {
        ::dup2(file, STDOUT_FILENO);
        ::dup2(file, STDERR_FILENO);
        // Full buffering holds the next line in memory even if standard output was a terminal, so
        // it comes first in the file only if printError() flushes it.
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
        std::fputs("[INFO]: the log before\n", stdout);
        lang::log::printError("prog", "failed");
        // Ends the child at once, without exit handlers or the remaining tests.
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::string written(256, '\0');
    // Reads from offset 0 whatever the shared offset is after the child's writes, then trims the
    // string to the bytes read.
    written.resize(static_cast<std::size_t>(::pread(file, written.data(), written.size(), 0)));
    ::close(file);
    ::unlink(name);
    EXPECT_EQ(written, "[INFO]: the log before\nprog: failed\n");
}

} // namespace
