/*
 * Tests the accessor through which a program reads and changes its registry, a JSON Object kept
 * enciphered in one file. The outermost accessor normally loads the file, hands out the registry
 * by reference, and saves it on destruction if the content changed; the tests therefore close
 * accessors in inner blocks before they look at the disk. The fixture gives each test its own
 * folder and a known key. Files that are damaged or no registry are set aside, files that cannot
 * be read are kept, and failed writes are tried again, with the log records checked along the way.
 */
#include "io/TestFiles.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <io/ReadBounds.h>
#include <lang/Log.h>
#include <memory>
#include <string>
#include <support/LogCapture.h>
#include <support/RegistryKey.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <util/AES.h>
#include <util/Base16.h>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>
#include <util/Settings.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using io::test::fileExists;
using io::test::readFile;
using io::test::writeFile;
using support::LogCapture;
using util::AES;
using util::JSON;
using util::RegistryAccessor;

// This is the whole message when the file does not decipher. When it deciphers to text that is not
// a JSON object, a colon and the parser's reason follow.
const std::string CORRUPTED = "Registry load failed because the file seems to be corrupted";
// Leads the message when the key setting is missing or malformed; the reason follows it.
// FileThatCannotBeReadIsKept also uses this prefix to tell key faults, after which the file is
// loaded again, from faults that last for the run.
const std::string KEPT = "Registry load failed, so the file is kept and changes are not saved: ";

/// The line of a registry file set aside to `aside` because `why`.
std::string setAsideLine(const std::string& path, const std::string& aside, const std::string& why) {
    return path + " moved aside to " + aside + ", since " + why + "; a fresh file takes its place";
}

/// The line of a registry file kept for the run because `why`.
std::string keptLine(const std::string& path, const std::string& why) {
    return path + " is kept as it is, and nothing is saved to it in this run, since " + why;
}

/// The key of the committed development settings, which every test sets unless it says otherwise.
Bytes developmentKey() {
    // The setting holds hexadecimal text while the cipher takes raw bytes, two digits to a byte.
    const std::string key = util::Base16::decode(support::developmentRegistryKey());
    return Bytes(key.begin(), key.end());
}

// Makes the bytes of a registry file without an accessor, so a test can put down content that a
// registry would not hold. With PAD_MODE_NOPAD the last block stays as given, which lets a case
// choose the pad byte itself; the length must then be a multiple of 16.
std::string encipher(const std::string& plainText, AES::PadMode padMode = AES::PAD_MODE_RANDOM,
                     const Bytes& key = developmentKey()) {
    Bytes cipherText;
    AES(key, AES::KEY_LENGTH_AUTO, padMode).encrypt(Bytes(plainText.begin(), plainText.end()), cipherText);
    return std::string(cipherText.begin(), cipherText.end());
}

/// The plain text of `cipherText`, or "(undecipherable)".
std::string decipher(const std::string& cipherText, const Bytes& key = developmentKey()) {
    Bytes plainText;
    if (!AES(key, AES::KEY_LENGTH_AUTO, AES::PAD_MODE_RANDOM)
             .decrypt(Bytes(cipherText.begin(), cipherText.end()), plainText)) {
        // A marker instead of an exception: it equals no registry text, so a comparison through
        // fileText() fails and shows the cause.
        return "(undecipherable)";
    }
    return std::string(plainText.begin(), plainText.end());
}

/// Whether `suffix` is what a file set aside adds to the registry's name: ".20261214T101530Z.unreadable".
bool isStampedAside(const std::string& suffix) {
    const std::string form = ".########T######Z.unreadable";
    // std::equal reads as many characters of `suffix` as `form` has, so the sizes must be compared
    // first. A '#' in the form stands for one digit, so a numbered name such as
    // "...Z-2.unreadable" does not match.
    return suffix.size() == form.size() &&
           std::equal(form.begin(), form.end(), suffix.begin(), [](char f, char c) {
               return f == '#' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : f == c;
           });
}

/// The registry's own log records (the file streams log under the tag "io").
std::vector<lang::log::Event> registryRecords(const LogCapture& log) {
    std::vector<lang::log::Event> records;
    std::copy_if(log.records.begin(), log.records.end(), std::back_inserter(records),
                 [](const lang::log::Event& event) { return event.tag.empty(); });
    return records;
}

/// The installation id as the program keeps it: made when the registry has none, read afterwards.
std::string installationId() {
    RegistryAccessor accessor;
    // `id` refers into the registry, so the assignment below changes the registry itself and the
    // accessor saves it when it ends. The string is copied into the return value before that,
    // while the reference is still valid.
    JSON& id = accessor.registry()["zelmar"]["installationID"];
    if (!id.isString()) {
        id = "id-" + std::to_string(std::rand());
    }
    return id.getString();
}

// Takes in the records of all tags, so a search for secret text also covers what the file streams
// log.
std::string allMessages(const LogCapture& log) {
    std::string text;
    for (const lang::log::Event& event : log.records) {
        text += event.message + "\n";
    }
    return text;
}

// Points the program at an empty folder and a known key. Settings are shared by the whole process,
// so they are reset both before and after a test; otherwise a key set by one test would reach the
// next.
class RegistryAccessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        util::Settings::instance().reset();
        support::useDevelopmentRegistryKey();
        // The path is handed over with its closing slash, and the registry then lies directly in
        // the folder, where path() looks for it.
        io::detail::setAppdataPath(m_folder.path() + "/");
    }
    void TearDown() override { util::Settings::instance().reset(); }

    std::string path() const { return m_folder / "zelmar.registry"; }
    /// The deciphered registry file.
    std::string fileText() const { return decipher(readFile(path())); }

    /// The files set aside beside the registry, by name.
    std::vector<std::string> asideFiles() const {
        std::vector<std::string> paths;
        DIR* folder = ::opendir(m_folder.path().c_str());
        // The folder is tested first, so one that cannot be opened gives an empty list and no
        // readdir on a null pointer.
        for (const dirent* entry; folder && (entry = ::readdir(folder));) {
            const std::string name = entry->d_name;
            // The 11 is the length of ".unreadable". The registry itself lacks the dot after its
            // name and the ".tmp" file lacks this ending, so neither is listed.
            if (name.rfind("zelmar.registry.", 0) == 0 && name.size() > 11 &&
                name.compare(name.size() - 11, 11, ".unreadable") == 0) {
                paths.push_back(m_folder / name);
            }
        }
        if (folder) {
            ::closedir(folder);
        }
        // readdir promises no order; sorting makes the result the same on each call.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Fits regular files only, since unlink does not remove a folder; the test that sets a folder
    // aside uses removeFolder instead.
    void removeAsideFiles() const {
        for (const std::string& aside : asideFiles()) {
            ::unlink(aside.c_str());
        }
    }

    /// Fills, with the text "taken", the aside names of the UTC seconds from now on for `seconds` seconds:
    /// for each, the plain name and the numbered ones up to `perSecond`.
    void occupyAsideNames(int seconds, int perSecond) const {
        // The clock is read once and the later seconds are counted from it, so the names form an
        // unbroken run even if the loop itself takes time.
        const std::time_t start = std::time(nullptr);
        for (int second = 0; second < seconds; ++second) {
            const std::time_t at = start + second;
            std::tm utc{};
            ::gmtime_r(&at, &utc);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
            for (int number = 1; number <= perSecond; ++number) {
                // Number 1 is the plain name and the next one is "-2". With `perSecond` at 2, each
                // second gets the names ending in "Z.unreadable" and "Z-2.unreadable".
                const std::string suffix = number > 1 ? "-" + std::to_string(number) : "";
                writeFile(path() + "." + stamp + suffix + ".unreadable", "taken");
            }
        }
    }

    /// Writes `text` as the registry through an accessor.
    static void store(const std::string& text) {
        // parse() replaces the whole registry rather than merging into it. The write happens when
        // the accessor ends, at the return of this function.
        RegistryAccessor accessor;
        accessor.registry().parse(text);
    }

    /// The registry as an accessor made now sees it, as compact text.
    static std::string loaded() {
        // The accessor also ends here, so a call can set a file aside or write one; some tests
        // call this function just for that.
        RegistryAccessor accessor;
        return accessor.registry().toString();
    }

    io::test::TemporaryFolder m_folder;
};

TEST_F(RegistryAccessorTest, FirstStartLeavesTheInstallationIdOnDisk) {
    LogCapture log;
    {
        RegistryAccessor accessor;
        // A missing file starts the registry as an empty Object, not as Null.
        EXPECT_EQ(accessor.registry(), JSON(JSON::Members()));
        accessor.registry()["zelmar"]["installationID"] = "0F8A6B2C-7D3E-4E59-9A1B-2C3D4E5F6A7B";
    }
    EXPECT_EQ(fileText(), R"({"zelmar":{"installationID":"0F8A6B2C-7D3E-4E59-9A1B-2C3D4E5F6A7B"}})");
    // The cipher works in blocks of 16 bytes, so a whole file is a multiple of that.
    EXPECT_EQ(readFile(path()).size() % 16, 0u);
    EXPECT_EQ(io::test::permissions(path()), 0600u);
    // The new content is first written under this name, so a leftover would mean that the write
    // did not finish.
    EXPECT_FALSE(fileExists(path() + ".tmp"));
    // Only the file stream reports the missing file.
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].tag, "io");
    EXPECT_EQ(log.records[0].message.rfind("Failed to open " + path(), 0), 0u);
}

TEST_F(RegistryAccessorTest, AFirstStartThatOnlyReadsWritesNothing) {
    LogCapture log;
    {
        RegistryAccessor accessor;
        // Read through a const reference, so the lookup cannot add a member and count as a change.
        EXPECT_FALSE(static_cast<const JSON&>(accessor.registry()).hasObject("cloud"));
    }
    {
        RegistryAccessor accessor;
        // Assigning an equal value is no change either: what counts is the content, not whether
        // the registry was touched.
        accessor.registry() = JSON(JSON::Members());
    }
    EXPECT_FALSE(fileExists(path()));
    {
        RegistryAccessor accessor;
        accessor.registry()["cloud"]["token"] = "t";
    }
    EXPECT_EQ(fileText(), R"({"cloud":{"token":"t"}})");
    // The stream reported the missing file once: the later loads did not open it again.
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message.rfind("Failed to open " + path(), 0), 0u);
}

// The child starts with a copy of the parent's memory, but its accessor is the outermost one and
// loads the file. The parent in turn sees the child's member only by loading the file again.
TEST_F(RegistryAccessorTest, SurvivesANewProcess) {
    store(R"({"zelmar":{"installationID":"id-1"}})");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Declared outside the block because the accessor has to end, and so save, before _exit,
        // which runs no destructors. _exit also keeps the child from running the exit handlers it
        // shares with the test program.
        bool found = false;
        {
            RegistryAccessor accessor;
            found = accessor.registry()["zelmar"]["installationID"] == JSON("id-1");
            accessor.registry()["zelmar"]["fromChild"] = true;
        }
        ::_exit(found ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(loaded(), R"({"zelmar":{"fromChild":true,"installationID":"id-1"}})");
}

TEST_F(RegistryAccessorTest, AnAccessorWritesTheFileWhenTheRegistryChanged) {
    {
        RegistryAccessor accessor;
        accessor.registry()["first"] = 1;
    }
    EXPECT_EQ(fileText(), R"({"first":1})");
    {
        RegistryAccessor accessor;
        accessor.registry()["second"] = 2;
    }
    EXPECT_EQ(fileText(), R"({"first":1,"second":2})");

    // The file carries a stamp that any write replaces.
    const timespec stamp[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path().c_str(), stamp, 0), 0);
    // A file that is gone counts as written too, so it fails the rows below, which expect the old
    // stamp. The stamp is set once and stays good for all of them, since none may write.
    const auto written = [this] {
        struct stat status {};
        return ::stat(path().c_str(), &status) != 0 || status.st_mtim.tv_sec != 946684800;
    };
    struct Case {
        const char* name;
        std::function<void(JSON&)> use;
    };
    // Each row uses the registry in a way that leaves its content as loaded. In "a change undone"
    // the member is added and removed again under one accessor, so the comparison at the end finds
    // nothing to save.
    const Case unchanged[] = {
        {"reading", [](JSON& registry) { EXPECT_EQ(static_cast<const JSON&>(registry).getInt("first"), 1); }},
        {"the same value again", [](JSON& registry) { registry["first"] = 1; }},
        {"a change undone",
         [](JSON& registry) {
             registry["third"] = 3;
             registry.remove("third");
         }},
        {"a nested accessor", [](JSON&) { RegistryAccessor nested; }},
    };
    for (const Case& c : unchanged) {
        {
            RegistryAccessor accessor;
            c.use(accessor.registry());
        }
        EXPECT_FALSE(written()) << c.name;
    }
    {
        RegistryAccessor accessor;
        accessor.registry()["first"] = 10;
    }
    EXPECT_TRUE(written());
    EXPECT_EQ(fileText(), R"({"first":10,"second":2})");
}

TEST_F(RegistryAccessorTest, TheFirstAccessorLoadsTheFileAgain) {
    store(R"({"old":1})");
    // The file is replaced behind the program's back while memory may still hold {"old":1}. The
    // next outermost accessor has to show what is on disk.
    writeFile(path(), encipher(R"({"new":2})"));
    EXPECT_EQ(loaded(), R"({"new":2})");
}

TEST_F(RegistryAccessorTest, NestedAccessorNeitherWaitsNorReloads) {
    LogCapture log;
    {
        RegistryAccessor outer;
        outer.registry()["outer"] = 1;
        {
            RegistryAccessor inner; // a reload would find no file and start empty
            EXPECT_EQ(inner.registry().toString(), R"({"outer":1})");
            inner.registry()["inner"] = 2;
        }
        // The end of the inner accessor already saves, and it saves the one shared registry, so
        // the outer accessor's member goes with it although the outer one is still open.
        EXPECT_EQ(fileText(), R"({"inner":2,"outer":1})");
        ::unlink(path().c_str());
        // The file has just been deleted. The outer accessor writes the whole registry from
        // memory, so the members saved earlier come back together with the new one.
        outer.registry()["last"] = 3;
    }
    EXPECT_EQ(fileText(), R"({"inner":2,"last":3,"outer":1})");
    EXPECT_EQ(log.records.size(), 1u) << "one load only: " << allMessages(log);
}

TEST_F(RegistryAccessorTest, AnotherThreadWaitsUntilTheAccessorEnded) {
    std::atomic<bool> ending{false};
    std::string fileSeenByOther;
    // Declared outside the block so that it can be joined after the accessor has ended. A join
    // inside would wait for a thread that is itself waiting for this accessor.
    std::thread other;
    {
        RegistryAccessor accessor;
        accessor.registry()["owner"] = "main";
        other = std::thread([&] {
            RegistryAccessor mine;
            // The main thread sets the flag just before its accessor ends, so a false value here
            // would mean that both accessors were open at once.
            EXPECT_TRUE(ending);
            // The first accessor has to save before it lets the next one in, so the file already
            // holds "main" at this point.
            fileSeenByOther = fileText();
            mine.registry()["owner"] = "other";
        });
        // Gives the other thread time to reach its accessor; it must wait there, however long this takes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ending = true;
    }
    other.join();
    EXPECT_EQ(fileSeenByOther, R"({"owner":"main"})");
    EXPECT_EQ(fileText(), R"({"owner":"other"})");
}

// Reading the count and storing it plus one happen under a single accessor. If two threads could
// both read 5, both would store 6 and one step would be lost; 4 threads with 10 rounds must end at
// 40.
TEST_F(RegistryAccessorTest, ThreadsLoseNoUpdate) {
    constexpr int THREADS = 4, ROUNDS = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < ROUNDS; ++i) {
                RegistryAccessor accessor;
                JSON& count = accessor.registry()["count"];
                // On the first round the member does not exist, so indexing has just added it as
                // Null.
                count = count.isNull() ? 1 : count.getInt() + 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(fileText(), R"({"count":40})");
}

TEST_F(RegistryAccessorTest, DamagedFileIsReportedAndReplaced) {
    // Fifteen characters and one byte 0xFF fill a block exactly. Enciphered without padding, that
    // last byte stands where the pad length is read, and 255 is more than a block of 16 can hold.
    std::string lastBlockPadOf255 = "0123456789abcde";
    lastBlockPadOf255 += '\xFF';
    struct Case {
        const char* name;
        // The content of some rows contains "hunter2", which stands for a secret: the check at the
        // end of the block makes sure that no log message quotes the file.
        std::string file;
        std::string message;
        /// Why the file is moved aside: it does not decipher, or its text is not a JSON object.
        std::string why = "it does not decipher under the current key";
    };
    const std::string notJson = "it deciphers to text that is not a JSON object";
    const Case cases[] = {
        {"17 bytes", std::string("\x9c\x01\x42\x7f\x00\x33\xa0\x10\x55\xee\x21\x09\x80\x7a\x6b\x02\x11", 17),
         CORRUPTED},
        {"pad above 16", encipher(lastBlockPadOf255, AES::PAD_MODE_NOPAD), CORRUPTED},
        {"not JSON", encipher("hunter2"),
         CORRUPTED + ": Parsing JSON failed!\nReason: Unexpected character\nLine: 1", notJson},
        {"bare null", encipher("null"),
         CORRUPTED + ": Parsing JSON failed!\nReason: The registry is not a JSON object\nLine: 1", notJson},
        {"blank", encipher(" \n"),
         CORRUPTED + ": Parsing JSON failed!\nReason: No JSON value: the text is empty or blank\nLine: 2",
         notJson},
        {"a lone minus", encipher(R"({"count": -})"),
         CORRUPTED + ": Parsing JSON failed!\nReason: Bad integer number\nLine: 1", notJson},
        {"unclosed", encipher("{\"cloud\":\n\"hunter2\""),
         CORRUPTED +
             ": Parsing JSON failed!\nReason: Not all objects/arrays have been properly closed\nLine: 2",
         notJson},
        {"value without key", encipher(R"({"hunter2":{1}})"),
         CORRUPTED + ": Parsing JSON failed!\nReason: Expected a key in double quotes\nLine: 1", notJson},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is then made readable by others, so that mode 0600 on the one set aside shows
        // that the move narrowed it.
        writeFile(path(), c.file);
        ::chmod(path().c_str(), 0644);
        {
            LogCapture log;
            {
                RegistryAccessor accessor;
                EXPECT_EQ(accessor.registry(), JSON(JSON::Members()));
            }
            // The damaged file is moved aside, whole and readable by its owner only, before the new one is
            // written.
            const std::vector<std::string> aside = asideFiles();
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(isStampedAside(aside[0].substr(path().size()))) << aside[0];
            EXPECT_EQ(readFile(aside[0]), c.file);
            EXPECT_EQ(io::test::permissions(aside[0]), 0600u);

            const std::vector<lang::log::Event> records = registryRecords(log);
            // The order matters too: first the ERROR that says what is wrong with the file, then
            // the WARNING that says where it went.
            ASSERT_EQ(records.size(), 2u) << allMessages(log);
            EXPECT_EQ(records[0].message, c.message);
            EXPECT_EQ(records[0].priority, lang::log::PRIORITY_ERROR);
            EXPECT_STREQ(records[0].function, "RegistryAccessor");
            EXPECT_EQ(records[1].message, setAsideLine(path(), aside[0], c.why));
            EXPECT_EQ(records[1].priority, lang::log::PRIORITY_WARNING);
            EXPECT_EQ(allMessages(log).find("hunter2"), std::string::npos);
        }
        // Nothing was put into the registry, yet a fresh file is written, so the next load finds
        // one that deciphers and logs nothing.
        EXPECT_EQ(fileText(), "{}");
        LogCapture log;
        EXPECT_EQ(loaded(), "{}");
        EXPECT_TRUE(log.records.empty()) << allMessages(log);
        EXPECT_EQ(asideFiles().size(), 1u);
        // The next row expects exactly one file set aside, so this one has to go.
        removeAsideFiles();
    }
}

TEST_F(RegistryAccessorTest, AFileThatIsNoRegistryIsSetAsideWithOneLine) {
    struct Case {
        const char* name;
        std::function<void()> make; ///< puts it where the registry belongs
        std::string why;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0); }, "it is not a regular file"},
        {"folder",
         [&] {
             ASSERT_EQ(::mkdir(path().c_str(), 0700), 0);
             writeFile(path() + "/inside", "kept");
         },
         "it is not a regular file"},
        {"above the bound",
         [&] {
             writeFile(path(), "");
             // truncate extends the file to 16 bytes over the bound without writing them. The size
             // remains a multiple of the cipher block if the bound is one, so the length alone
             // gives no other reason to refuse it.
             ASSERT_EQ(::truncate(path().c_str(), static_cast<off_t>(io::bounds::REGISTRY + 16)), 0);
         },
         "it is larger than " + std::to_string(io::bounds::REGISTRY) +
             " bytes, the most read of such a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Were the load to wait for a writer of the FIFO, it would find an empty registry after a while.
        const io::test::FifoWriterLater writer(path());
        {
            LogCapture log;
            {
                RegistryAccessor accessor;
                EXPECT_EQ(accessor.registry(), JSON(JSON::Members()));
            }
            const std::vector<std::string> aside = asideFiles();
            ASSERT_EQ(aside.size(), 1u);
            // One record in all: these files are refused before their content is read, so neither
            // the ERROR about corruption nor a record of the file stream appears.
            ASSERT_EQ(log.records.size(), 1u) << allMessages(log);
            EXPECT_EQ(log.records[0].message, setAsideLine(path(), aside[0], c.why));
            EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
        }
        EXPECT_EQ(fileText(), "{}");
        LogCapture log;
        EXPECT_EQ(loaded(), "{}");
        EXPECT_TRUE(log.records.empty()) << allMessages(log);
        // The thing set aside may be a folder with a file in it, which needs more than unlink.
        for (const std::string& aside : asideFiles()) {
            io::test::removeFolder(aside);
        }
        ::unlink(path().c_str());
    }
}

TEST_F(RegistryAccessorTest, AFolderInItsPlaceCostsTheInstallationNoIdentity) {
    ASSERT_EQ(::mkdir(path().c_str(), 0700), 0);
    LogCapture log;
    // This call meets the folder, sets it aside and saves a new id when its accessor ends.
    const std::string id = installationId();
    // The folder went aside whole, and the id is in a fresh file, which a later start reads.
    EXPECT_EQ(fileText(), R"({"zelmar":{"installationID":")" + id + "\"}}");
    // An id made anew would come from the next random number, so equal ids show that it was read
    // back from the file.
    for (int start = 0; start < 3; ++start) {
        EXPECT_EQ(installationId(), id);
    }
    // The single record is the one about the folder; the later starts add none.
    EXPECT_EQ(registryRecords(log).size(), 1u) << allMessages(log);
}

TEST_F(RegistryAccessorTest, SettingAsideNeverReplacesAFile) {
    // Names taken for this second and the next two, so that the move goes on to a free number.
    occupyAsideNames(3, 2);
    writeFile(path(), "damaged, first");
    // Called for its effect: the load finds the damaged file and moves it aside. With two names
    // taken for each second, the first free one ends in "-3".
    loaded();
    writeFile(path(), "damaged, second");
    loaded();
    std::vector<std::string> kept;
    for (const std::string& aside : asideFiles()) {
        kept.push_back(readFile(aside));
    }
    std::sort(kept.begin(), kept.end());
    // Three seconds with two names each make six files "taken". All six are still there beside
    // both damaged ones, so no move replaced anything.
    EXPECT_EQ(kept, (std::vector<std::string>{"damaged, first", "damaged, second", "taken", "taken", "taken",
                                              "taken", "taken", "taken"}));
    EXPECT_EQ(fileText(), "{}");
}

TEST_F(RegistryAccessorTest, AFileThatCannotBeSetAsideIsKept) {
    // Ten seconds of names, so that a slow machine still sets the file aside within them.
    occupyAsideNames(10, 100);
    writeFile(path(), "damaged");
    LogCapture log;
    {
        RegistryAccessor accessor;
        accessor.registry()["lost"] = true;
    }
    EXPECT_EQ(readFile(path()), "damaged");
    // Ten seconds with 100 names each make 1000 files, and none was added. The accessor gives up
    // within the taken numbers and does not go on to 101.
    EXPECT_EQ(asideFiles().size(), 1000u);
    const std::vector<lang::log::Event> records = registryRecords(log);
    ASSERT_EQ(records.size(), 2u) << allMessages(log);
    EXPECT_EQ(records[0].message, CORRUPTED);
    // Only the start is compared, because the name tried last contains the time of the attempt.
    EXPECT_EQ(
        records[1].message.rfind(keptLine(path(), "it does not decipher under the current key; it could "
                                                  "not be moved aside: Failed to move " +
                                                      path() + " to " + path() + "."),
                                 0),
        0u)
        << records[1].message;
    // The move fails on a name that exists instead of replacing that file, and the reason reaches
    // the log.
    EXPECT_NE(records[1].message.find(" with errno 17 (File exists)"), std::string::npos);
    EXPECT_EQ(records[1].priority, lang::log::PRIORITY_ERROR);
}

// An empty file is not damage: it loads as Null without a record and is not set aside. On saving,
// the Null becomes "{}", so the file deciphers from then on.
TEST_F(RegistryAccessorTest, EmptyFileReadsAsNullAndIsWrittenReadably) {
    writeFile(path(), "");
    {
        LogCapture log;
        {
            RegistryAccessor accessor;
            EXPECT_TRUE(accessor.registry().isNull());
        }
        EXPECT_TRUE(log.records.empty()) << allMessages(log);
    }
    EXPECT_EQ(fileText(), "{}");
    LogCapture log;
    EXPECT_EQ(loaded(), "{}");
    EXPECT_TRUE(log.records.empty()) << allMessages(log);

    writeFile(path(), "");
    {
        RegistryAccessor accessor;
        // Indexing turns the Null into an Object, so callers need no special case for an empty
        // file.
        accessor.registry()["cloud"]["token"] = "t";
    }
    EXPECT_EQ(fileText(), R"({"cloud":{"token":"t"}})");
}

/// What a path is: its type and, for a regular file, its bytes.
std::string snapshot(const std::string& path) {
    struct stat status {};
    // lstat looks at the link itself; stat would follow it and report the target.
    if (::lstat(path.c_str(), &status) != 0) {
        // The markers in parentheses describe a path whose bytes are not read.
        // FileThatCannotBeReadIsKept recognises them by the opening parenthesis.
        return "(missing)";
    }
    if (S_ISDIR(status.st_mode)) {
        return "(directory)";
    }
    if (S_ISLNK(status.st_mode)) {
        return "(link)";
    }
    return readFile(path);
}

/// Runs out of file descriptors while it lives.
class DescriptorsExhausted {
public:
    DescriptorsExhausted() {
        ::getrlimit(RLIMIT_NOFILE, &m_limit);
        rlimit lower = m_limit;
        // The soft limit is lowered to 512 at most, so the loop ends soon even where the limit is
        // very high. The hard limit stays, which allows the old value to be set again afterwards.
        lower.rlim_cur = std::min<rlim_t>(m_limit.rlim_cur, 512);
        ::setrlimit(RLIMIT_NOFILE, &lower);
        // Copies descriptor 0 until the limit refuses another, so standard input has to be open
        // for this to use anything up.
        for (int descriptor; (descriptor = ::dup(0)) >= 0;) {
            m_descriptors.push_back(descriptor);
        }
    }
    ~DescriptorsExhausted() {
        // Gives back just the copies made here, then the limit as it was before.
        for (const int descriptor : m_descriptors) {
            ::close(descriptor);
        }
        ::setrlimit(RLIMIT_NOFILE, &m_limit);
    }

private:
    rlimit m_limit{};
    std::vector<int> m_descriptors;
};

TEST_F(RegistryAccessorTest, FileThatCannotBeReadIsKept) {
    // A sysfs attribute claims 4096 bytes and gives a few: a read that stops short.
    const std::string shortFile = "/sys/kernel/uevent_seqnum";
    // Lives outside the loop so that a row can create it before the accessor and release it while
    // the accessor is still open.
    std::unique_ptr<DescriptorsExhausted> exhausted;
    struct Case {
        const char* name;
        // False where the system has no such sysfs attribute; the row is then skipped.
        bool applies;
        std::function<void()> cause; ///< turns the registry file into one that cannot be read
        bool exhaustDescriptors;     ///< while the accessor loads
        std::string reason;
    };
    const Case cases[] = {
        {"no descriptor left", true, [] {}, true, keptLine(path(), "errno 24 (Too many open files)")},
        {"short read", fileExists(shortFile),
         [&] {
             ::unlink(path().c_str());
             ::symlink(shortFile.c_str(), path().c_str());
         },
         false,
         keptLine(path(), "the read stopped after " + std::to_string(readFile(shortFile).size()) +
                              " of its 4096 bytes")},
        {"malformed key setting", true, [] { util::Settings::instance().set("registryKey", "hunter2"); },
         false, KEPT + "The setting \"registryKey\" is not 64 hexadecimal digits"},
        {"missing key setting", true, [] { util::Settings::instance().reset(); }, false,
         KEPT + "Setting \"registryKey\" is not set"},
        {"missing key setting, no file", true,
         [&] {
             ::unlink(path().c_str());
             util::Settings::instance().reset();
         },
         false, KEPT + "Setting \"registryKey\" is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.applies) {
            continue;
        }
        store(R"({"keep":"me"})");
        c.cause();
        // Taken after the cause, so it records what the cause left behind, be it a link or no file
        // at all. It must also come before the descriptors run out, since reading the file needs
        // one.
        const std::string before = snapshot(path());
        if (c.exhaustDescriptors) {
            exhausted = std::make_unique<DescriptorsExhausted>();
        }
        LogCapture log;
        {
            RegistryAccessor accessor;
            // The accessor works on an empty Object when the load fails, so callers can go on
            // reading and changing values.
            EXPECT_EQ(accessor.registry(), JSON(JSON::Members()));
            accessor.registry()["lost"] = true;
            // With the cause gone a write would now succeed: it must not be tried.
            exhausted.reset();
            // Restores the key for the rows that took it away, both for the end of this accessor
            // and for the store() of the next row.
            support::useDevelopmentRegistryKey();
        }
        EXPECT_EQ(snapshot(path()), before);
        EXPECT_FALSE(fileExists(path() + ".tmp"));
        const std::vector<lang::log::Event> records = registryRecords(log);
        ASSERT_EQ(records.size(), 1u) << allMessages(log);
        EXPECT_EQ(records[0].message, c.reason);
        EXPECT_EQ(records[0].priority, lang::log::PRIORITY_ERROR);
        EXPECT_EQ(allMessages(log).find("hunter2"), std::string::npos);
        EXPECT_EQ(allMessages(log).find("Failed to save"), std::string::npos); // no write was tried
        // The prefix tells the two kinds of failure apart: a fault in the key setting may be
        // mended during the run, other read failures hold until it ends.
        if (c.reason.rfind(KEPT, 0) == 0) {
            // The key was at fault: the next first accessor tries again.
            if (before.front() != '(') {
                // The file is loaded again, so the member "lost" from the failed accessor is gone
                // and the saved one is back.
                EXPECT_EQ(loaded(), R"({"keep":"me"})");
            }
        } else {
            // The file is kept for the run, and the registry lives in memory: the next accessors neither
            // load the file again nor say it again, and none writes it.
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(loaded(), R"({"lost":true})");
            }
            EXPECT_EQ(registryRecords(log).size(), 1u) << allMessages(log);
            EXPECT_EQ(snapshot(path()), before);
        }
        ::remove(path().c_str());
    }
}

TEST_F(RegistryAccessorTest, FailedWriteKeepsTheOldFileAndTheChangeInMemory) {
    store(R"({"saved":1})");
    ASSERT_EQ(::mkdir((path() + ".tmp").c_str(), 0700), 0); // the stream cannot make its temporary file
    LogCapture log;
    {
        RegistryAccessor accessor;
        accessor.registry()["unsaved"] = 2;
    }
    // The message names the registry although the folder stands at the ".tmp" name beside it.
    const std::string failure =
        "Registry flush failed: Failed to open " + path() + " for writing, with errno 17 (File exists)";
    std::vector<lang::log::Event> records = registryRecords(log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, failure);
    EXPECT_EQ(records[0].priority, lang::log::PRIORITY_ERROR);
    EXPECT_STREQ(records[0].function, "~RegistryAccessor");
    EXPECT_EQ(fileText(), R"({"saved":1})");

    // The next accessors keep the change rather than load the file, and try again when they end; the failure
    // that goes on is reported once.
    for (int i = 0; i < 3; ++i) {
        // Each call opens and ends one accessor, so each is one more attempt to write.
        EXPECT_EQ(loaded(), R"({"saved":1,"unsaved":2})");
    }
    records = registryRecords(log);
    // One ERROR for the first failure and three records at DEBUG for the attempts in the loop.
    ASSERT_EQ(records.size(), 4u);
    for (size_t i = 1; i < records.size(); ++i) {
        EXPECT_EQ(records[i].message, failure);
        EXPECT_EQ(records[i].priority, lang::log::PRIORITY_DEBUG);
    }

    ASSERT_EQ(::rmdir((path() + ".tmp").c_str()), 0);
    // This accessor changes nothing itself; its end saves because the earlier change is still
    // waiting. The file is checked next, and a write that succeeds adds no record.
    EXPECT_EQ(loaded(), R"({"saved":1,"unsaved":2})");
    EXPECT_EQ(fileText(), R"({"saved":1,"unsaved":2})");
    EXPECT_EQ(registryRecords(log).size(), 4u);
    // A failure after a write that succeeded is an ERROR again.
    ASSERT_EQ(::mkdir((path() + ".tmp").c_str(), 0700), 0);
    store(R"({"again":3})");
    ASSERT_EQ(registryRecords(log).size(), 5u);
    // The success in between ended the run of failures, so the same message is an ERROR once more.
    EXPECT_EQ(registryRecords(log)[4].priority, lang::log::PRIORITY_ERROR);
    ASSERT_EQ(::rmdir((path() + ".tmp").c_str()), 0);
    EXPECT_EQ(loaded(), R"({"again":3})");
}

// If a failed save were followed by a fresh load, each call would find no file and make another
// id. The registry has to stay in memory, so the first id holds for the whole run.
TEST_F(RegistryAccessorTest, AFirstStartThatCannotWriteKeepsItsValueForTheWholeRun) {
    ASSERT_EQ(::mkdir((path() + ".tmp").c_str(), 0700), 0);
    LogCapture log;
    const std::string id = installationId();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(installationId(), id);
    }
    EXPECT_FALSE(fileExists(path()));
    int errors = 0;
    for (const lang::log::Event& event : log.records) {
        // Adds 1 for each record whose comparison is true. The five later failures are logged
        // below ERROR and do not count.
        errors += event.priority == lang::log::PRIORITY_ERROR;
    }
    // The missing file, as on every first start, and the failed write.
    EXPECT_EQ(errors, 2) << allMessages(log);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "",
                        "Registry flush failed: Failed to open " + path() +
                            " for writing, with errno 17 (File exists)"),
              1);
    ASSERT_EQ(::rmdir((path() + ".tmp").c_str()), 0);
}

TEST_F(RegistryAccessorTest, ValuesSurviveWritingAndLoading) {
    JSON written;
    written["null"] = JSON();
    written["yes"] = true;
    written["no"] = false;
    written["text"] = "plain ASCII text";
    // 9007199254740991 is 2^53 - 1, up to which a double holds every whole number. The int64
    // maximum two lines down lies beyond that and survives only if it is written and read as an
    // integer.
    written["largest"] = int64_t(9007199254740991);
    written["smallest"] = int64_t(-9007199254740991);
    written["beyond doubles"] = int64_t(9223372036854775807);
    // The sum is 0.30000000000000004, which needs 17 digits to read back as the same double.
    written["real"] = 0.1 + 0.2;
    written["emoji"] = "\xF0\x9F\x98\x80";
    written["list"] = JSON(JSON::Elements{1, "two", JSON(JSON::Members())});
    {
        RegistryAccessor accessor;
        accessor.registry() = written;
    }
    // The accessor that wrote has ended, so this one loads from the file, and the comparison
    // covers enciphering, writing, reading and parsing together.
    RegistryAccessor accessor;
    EXPECT_EQ(accessor.registry(), written) << accessor.registry().toString();
}

TEST_F(RegistryAccessorTest, KeyComesFromTheSettings) {
    const std::string hex = "f0e1d2c3b4a5968778695a4b3c2d1e0ff0e1d2c3b4a5968778695a4b3c2d1e0f";
    // The setting gets the digits in lower case and the expected key is made from upper case, so
    // both have to lead to the same bytes.
    std::string upper = hex;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    const std::string keyText = util::Base16::decode(upper);
    const Bytes key(keyText.begin(), keyText.end());

    util::Settings::instance().set("registryKey", hex);
    store(R"({"a":1})");
    // Deciphering with the key derived here, without an accessor, shows that the file was written
    // under the key in the settings.
    EXPECT_EQ(decipher(readFile(path()), key), R"({"a":1})");
    EXPECT_EQ(loaded(), R"({"a":1})");

    // Under the development key the file reads as damaged: it is set aside, and a fresh registry is made.
    support::useDevelopmentRegistryKey();
    LogCapture log;
    {
        RegistryAccessor accessor;
        EXPECT_EQ(accessor.registry().toString(), "{}");
        accessor.registry()["b"] = 2;
    }
    const std::vector<lang::log::Event> records = registryRecords(log);
    ASSERT_FALSE(records.empty());
    // Only the start is compared: under a wrong key the last byte may pass for a valid pad by
    // chance, and the message then goes on with a parser's reason.
    EXPECT_EQ(records[0].message.rfind(CORRUPTED, 0), 0u);
    EXPECT_EQ(fileText(), R"({"b":2})");

    // The file set aside still holds what was written under its own key.
    const std::vector<std::string> aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // Setting a file aside leaves its bytes alone, so the old content can still be read once the
    // old key is at hand.
    EXPECT_EQ(decipher(readFile(aside[0]), key), R"({"a":1})");
}

} // namespace
