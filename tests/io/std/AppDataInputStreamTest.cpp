// A file of the application-data folder is read under that folder only, through the opener.

#include "io/RootsFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <io/AppDataInputStream.h>
#include <io/InputFile.h>
#include <string>
#include <support/AllocationCount.h>
#include <support/LogCapture.h>
#include <support/OpenWatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using io::FileRefusal;
using io::test::writeFile;

class AppDataInputStreamTest : public io::test::RootsFixture {};

TEST_F(AppDataInputStreamTest, ANameIsRootRelativeWithOrWithoutALeadingSeparator) {
    writeFile(appdata("save.json"), "{\"score\": 1}");
    ASSERT_EQ(::mkdir(appdata("sub").c_str(), 0700), 0);
    // Folders are needed for the last case of the loop below: the joined path has to name a real
    // file for its text to be read back.
    writeFile(appdata("sub/inner.json"), "[]");
    // A root without its trailing "/" is joined with one.
    for (const std::string& root : {appdata(""), appdata("").substr(0, appdata("").size() - 1)}) {
        // The root is set again in each pass, first with its trailing "/" and then without it.
        // Both passes expect the same full paths, so callers need not care which form was set.
        io::detail::setAppdataPath(root);
        // A leading "/" or "\" does not make the name absolute, and "./" is dropped. The four
        // spellings therefore give one path, both from the stream and from appDataFilePath.
        for (const std::string name : {"save.json", "/save.json", "\\save.json", "./save.json"}) {
            SCOPED_TRACE(root + " + " + name);
            io::AppDataInputStream in(name);
            EXPECT_EQ(in.toString(), appdata("save.json"));
            EXPECT_EQ(io::toString(in), "{\"score\": 1}");
            EXPECT_EQ(io::appDataFilePath(name), appdata("save.json"));
        }
        // A ".." is allowed while it stays under the root: "sub", back to the root, "sub" again,
        // then the file. The reported path is the folded one.
        io::AppDataInputStream inner("sub/../sub/inner.json");
        EXPECT_EQ(inner.toString(), appdata("sub/inner.json"));
        EXPECT_EQ(io::toString(inner), "[]");
    }
}

TEST_F(AppDataInputStreamTest, ANameThatLeadsOutOfTheRootIsRefusedUnopened) {
    writeFile(outside("outside.json"), "{}");
    support::OpenWatch watch;
    // The watch is added after the file is written, so what it records can come only from the
    // attempts below. The file has to exist, or an attempt to open it could pass unnoticed.
    watch.add(outside("outside.json"));
    support::LogCapture log;
    // The third name goes one folder down and two up, ending one above the root. The leading "/"
    // of the second stands for the root, so the ".." after it already leaves it.
    for (const std::string name :
         {"../outside.json", "/../outside.json", "sub/../../outside.json", "\\..\\outside.json"}) {
        SCOPED_TRACE(name);
        const std::string error = errorOf([&] { io::AppDataInputStream in(name); });
        // Just the tail of the message is compared, which leaves open how the name before it is
        // spelled.
        const std::string end = "\" leads outside of " + appdata("");
        // Stops the test when the message is too short, for instance empty. The unsigned
        // subtraction in the next line would wrap and substr would throw std::out_of_range, hiding
        // the real failure.
        ASSERT_GT(error.size(), end.size()) << error;
        EXPECT_EQ(error.substr(error.size() - end.size()), end) << error;
        EXPECT_THROW(io::appDataFilePath(name), io::IOException);
    }
    EXPECT_EQ(watch.opened(), std::vector<std::string>{});
    EXPECT_TRUE(log.records.empty());
}

TEST_F(AppDataInputStreamTest, AMissingFileLogsOneLineAndThrows) {
    // The bundle's file of that name is never tried.
    writeFile(bundle("save.json"), "{}");
    support::LogCapture log;
    try {
        io::AppDataInputStream in("save.json");
        FAIL() << "opened";
    } catch (const FileRefusal& e) {
        // The exception and the log line differ in one detail: the errno is plain here and padded
        // to eight digits in the log, so the two texts cannot be compared with each other.
        EXPECT_EQ(std::string(e.what()),
                  "Failed to open " + appdata("save.json") + " with errno 2 (No such file or directory)");
        EXPECT_EQ(e.kind(), FileRefusal::MISSING);
        EXPECT_EQ(e.error(), 2);
    }
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "io",
                        "Failed to open " + appdata("save.json") +
                            " with errno 00000002 (No such file or directory)"),
              1);
}

TEST_F(AppDataInputStreamTest, ANameEndingInASeparatorIsRefusedWithoutALine) {
    // The folder exists, so errno 22 comes from the trailing separator itself and not from a
    // missing file (2) or a directory (21).
    ASSERT_EQ(::mkdir(appdata("data").c_str(), 0700), 0);
    support::LogCapture log;
    EXPECT_EQ(errorOf([&] { io::AppDataInputStream in("data/"); }),
              "Failed to open " + appdata("data/") + " with errno 22");
    EXPECT_TRUE(log.records.empty());
}

TEST_F(AppDataInputStreamTest, OnlyARegularFileWithinItsBoundIsOpened) {
    writeFile(appdata("ten.json"), "0123456789");
    ASSERT_EQ(::mkdir(appdata("folder").c_str(), 0700), 0);
    // A blocking open of a FIFO without a writer would wait forever, so the kind of file must be
    // known before such an open.
    ASSERT_EQ(::mkfifo(appdata("fifo").c_str(), 0600), 0);
    // A link to itself: following it ends in an error instead of a file.
    ASSERT_EQ(::symlink(appdata("loop").c_str(), appdata("loop").c_str()), 0);
    // When false, a FIFO stands at this path instead, as the trace below notes. The expected
    // refusal is the same for both.
    const bool device = support::makeDevice(appdata("device"));
    struct Case {
        std::string name;
        // Passed to the stream as the most bytes it may hold. The bound is inclusive: ten bytes
        // pass with 10 and are refused with 9.
        std::size_t bound;
        std::string error; ///< the exception's message, <path> for the joined path
        bool logged;
    };
    const std::string notRegular = "<path>: it is not a regular file";
    const Case cases[] = {
        {"ten.json", 10, "", false},
        {"ten.json", 9, "<path>: it is larger than 9 bytes, the most read of such a file", false},
        {"fifo", 10, notRegular, false},
        {"loop", 10, notRegular, false},
        {"device", 10, notRegular, false},
        {"folder", 10, "Failed to open <path> with errno 21 (Is a directory)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.name == "device" && !device ? " (a FIFO)" : "") + " within " +
                     std::to_string(c.bound));
        const std::string path = appdata(c.name);
        support::OpenWatch watch;
        // The link resolves to no file, so there is nothing to watch for it.
        if (c.name != "loop") {
            watch.add(path);
        }
        support::LogCapture log;
        // An empty error marks the case that must open. It records a single open of the path, then
        // skips the checks for refusals.
        if (c.error.empty()) {
            io::AppDataInputStream in(c.name, c.bound);
            EXPECT_EQ(io::toString(in), "0123456789");
            EXPECT_EQ(watch.opened(), std::vector<std::string>{path});
            continue;
        }
        std::string expected = c.error;
        // 6 is the length of "<path>". A new case with an error text must contain that marker,
        // because replace throws when find returns npos.
        expected.replace(expected.find("<path>"), 6, path);
        try {
            io::AppDataInputStream in(c.name, c.bound);
            ADD_FAILURE() << "opened";
        } catch (const FileRefusal& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        EXPECT_EQ(log.records.size(), c.logged ? 1u : 0u);
        // Refusals come without an open of the watched path, even for the folder, whose message
        // reads like that of a failed open.
        EXPECT_EQ(watch.opened(), std::vector<std::string>{});
    }
}

TEST_F(AppDataInputStreamTest, AFileGrownPastItsBoundAfterTheOpenIsRefusedByTheRead) {
    // The file is within its bound when it is opened, then grows to a size: zeros (a hole) after its text.
    const std::size_t bound = std::size_t{1} << 20;
    const std::string path = appdata("store");
    const std::string refused =
        path + ": it is larger than " + std::to_string(bound) + " bytes, the most read of such a file";
    struct Way {
        const char* name;
        // Adds to or sets `read`, which keeps its value when the reading throws.
        std::function<void(io::InputStream&, std::size_t& read)> read;
    };
    const Way ways[] = {
        {"whole", [](io::InputStream& in, std::size_t& read) { read = io::toVector(in).size(); }},
        {"in steps",
         [](io::InputStream& in, std::size_t& read) {
             char buffer[4096];
             // The bound of 1048576 bytes is 256 full buffers, so the limit has to hold over many
             // reads and not just within one.
             for (int got = 0; (got = in.read(buffer, sizeof buffer)) > 0;) {
                 read += static_cast<std::size_t>(got);
             }
         }},
    };
    for (const Way& way : ways) {
        // The sizes are 1048576, 1048577 and 3145728 bytes: the largest one allowed, the first one
        // refused, and one far beyond.
        for (const std::size_t size : {bound, bound + 1, 3 * bound}) {
            SCOPED_TRACE(std::string(way.name) + ", grown to " + std::to_string(size));
            writeFile(path, "0123456789");
            io::AppDataInputStream in("store", bound);
            // Must follow the open, which would otherwise refuse the larger sizes itself and leave
            // the read untested.
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
            // Reset after the open, so that the peak checked below belongs to the reading alone.
            test::resetLargestAllocation();
            std::size_t read = 0;
            std::string error;
            try {
                way.read(in, read);
            } catch (const FileRefusal& e) {
                error = e.what();
                EXPECT_EQ(e.kind(), FileRefusal::TOO_LARGE);
            }
            EXPECT_EQ(error, size > bound ? refused : "");
            // In steps, bytes may arrive before the refusal, but not more than the bound. Read
            // whole, `read` stays 0 because toVector throws before its size is taken.
            if (size > bound) {
                EXPECT_LE(read, bound);
            } else {
                EXPECT_EQ(read, size);
            }
            // Memory must follow the bound and not the file: at most 1048577 bytes at once, even
            // for the file of 3145728.
            EXPECT_LE(test::largestAllocation(), bound + 1);
        }
    }
}

TEST_F(AppDataInputStreamTest, EveryOperationGoesToTheFile) {
    writeFile(appdata("ten"), "0123456789");
    io::AppDataInputStream in("ten");
    EXPECT_EQ(in.available(), 10);
    char buffer[4] = {};
    EXPECT_EQ(in.read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    // Two before the end of ten bytes is position 8, so the rest is "89", whatever was read
    // before.
    EXPECT_TRUE(in.seek(-2, io::InputStream::SEEKMODE_END));
    EXPECT_EQ(io::toString(in), "89");
    EXPECT_TRUE(in.seek(0, io::InputStream::SEEKMODE_BEGIN));
    // Skipping is not cut off at the end: the position becomes 100, a read there gives 0 bytes,
    // and available() is 10 - 100 = -90.
    EXPECT_EQ(in.skip(100), 100);
    EXPECT_EQ(in.read(buffer, 4), 0);
    EXPECT_EQ(in.available(), -90);
    EXPECT_EQ(in.getEmbeddedStream(), nullptr);
}

} // namespace
