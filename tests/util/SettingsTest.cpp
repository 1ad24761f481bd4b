/*
 * Tests util::Settings, a single instance shared by the whole process, which merges values given
 * by set(), environment variables and a JSON file, in that order of precedence. The fixture
 * therefore hides some variables and resets the instance after each test. Most tests write a file,
 * change the environment, call configure() and then read; the order matters, because configure()
 * takes a snapshot and drops earlier set() values. Table-driven tests apply setting rules to
 * values from both sources and compare the whole refusal text, which names the setting and, where
 * known, its origin, but not the bad value.
 */
#include "io/TestFiles.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <io/ReadBounds.h>
#include <lang/Exception.h>
#include <string>
#include <support/ExceptionMessage.h>
#include <thread>
#include <util/SettingRule.h>
#include <util/Settings.h>
#include <vector>

namespace {

using support::messageOf;
using util::Settings;

/// Sets (or, with null, removes) an environment variable and restores it at the end of the scope.
class ScopedVariable {
public:
    // The old value is copied before the change, because the pointer from getenv() may not stay
    // valid after setenv() or unsetenv().
    ScopedVariable(std::string name, const char* value) : m_name(std::move(name)) {
        const char* old = std::getenv(m_name.c_str());
        m_had = old != nullptr;
        m_old = old ? old : "";
        value ? ::setenv(m_name.c_str(), value, 1) : ::unsetenv(m_name.c_str());
    }
    // Nested scopes on one variable unwind in reverse order: a test's own value for
    // ZELMAR_CLIENT_ID goes first, then the fixture's member brings back what was there before the
    // test.
    ~ScopedVariable() { m_had ? ::setenv(m_name.c_str(), m_old.c_str(), 1) : ::unsetenv(m_name.c_str()); }
    // A copy would restore the variable a second time, at the end of its own scope.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_name;
    std::string m_old;
    // Tells a variable that was not set from one set to empty text; m_old is "" in both cases.
    bool m_had = false;
};

class SettingsTest : public ::testing::Test {
protected:
    // The instance outlives the test, so values left in it would reach the next one. This runs
    // before the members are destroyed, while the folder and the hidden variables are still in
    // place.
    void TearDown() override { settings().reset(); }

    static Settings& settings() { return Settings::instance(); }

    /// Writes `text` to a file of the temporary folder and returns its path.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = m_folder / name;
        io::test::writeFile(path, text);
        return path;
    }

    /// configure() with a program name followed by `arguments`.
    static void configure(std::vector<std::string> arguments) {
        // The name goes in before any pointer is taken, since inserting can move the strings.
        arguments.insert(arguments.begin(), "dashmoor-companion");
        std::vector<const char*> argv;
        for (const std::string& argument : arguments) {
            // The pointers refer to the strings in `arguments`, which must stay unchanged until
            // configure() returns.
            argv.push_back(argument.c_str());
        }
        settings().configure(static_cast<int>(argv.size()), argv.data());
    }

    // Declared first and so destroyed last, after the variables are restored.
    io::test::TemporaryFolder m_folder;
    // The developer's own environment must not reach the tests.
    ScopedVariable m_noFile{"ZELMAR_SETTINGS", nullptr};
    ScopedVariable m_noKey{"ZELMAR_REGISTRY_KEY", nullptr};
    ScopedVariable m_noId{"ZELMAR_CLIENT_ID", nullptr};
};

TEST_F(SettingsTest, FindsTheFileByOptionOrVariable) {
    const std::string path = write("run.json", R"({"clientId": "dev-client"})");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* variable;
    };
    // In the last case the variable names a missing file, so the case would fail if the variable
    // were followed despite the option.
    const Case cases[] = {
        {"option and file", {"--settings", path}, nullptr},
        {"option=file", {"--settings=" + path}, nullptr},
        {"among other options", {"--bundle", "/somewhere", "--settings", path, "--frames", "3"}, nullptr},
        {"variable", {}, path.c_str()},
        {"option before variable", {"--settings", path}, "/missing/settings.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // It must be set before configure(), which reads the environment; null removes it, so the
        // option cases run without it.
        ScopedVariable variable("ZELMAR_SETTINGS", c.variable);
        // Without the reset, a case that loads nothing could pass on the value left by the case
        // before.
        settings().reset();
        configure(c.arguments);
        EXPECT_EQ(settings().getString("clientId"), "dev-client");
    }
}

TEST_F(SettingsTest, WithoutFileOnlyTheEnvironmentCounts) {
    ScopedVariable id("ZELMAR_CLIENT_ID", "from-environment");
    configure({});
    EXPECT_EQ(settings().getString("clientId"), "from-environment");
    EXPECT_FALSE(settings().has("registryKey"));
}

TEST_F(SettingsTest, SetWinsOverEnvironmentWhichWinsOverFile) {
    // The file has all three keys, the environment two of them and set() one, so each key is won
    // by a different source.
    const std::string path = write(
        "run.json", R"({"registryKey": "file-key", "clientId": "file-id", "cloudAddress": "file-cloud"})");
    ScopedVariable key("ZELMAR_REGISTRY_KEY", "environment-key");
    ScopedVariable id("ZELMAR_CLIENT_ID", "environment-id");
    configure({"--settings", path});
    // This has to follow configure(), which would discard the value.
    settings().set("clientId", "set-id");

    EXPECT_EQ(settings().getString("registryKey"), "environment-key");
    EXPECT_EQ(settings().getString("clientId"), "set-id");
    EXPECT_EQ(settings().getString("cloudAddress"), "file-cloud");
    // Where each winning value came from, as a refusal names it.
    EXPECT_EQ(settings().origin("registryKey"), "ZELMAR_REGISTRY_KEY");
    // A value from set() has no origin, and neither has a missing setting, so an empty origin
    // alone does not show that a key is absent.
    EXPECT_EQ(settings().origin("clientId"), "");
    EXPECT_EQ(settings().origin("cloudAddress"), path);
    EXPECT_EQ(settings().origin("storeHost"), "") << "no place has it";

    // The environment counts as it was at configure().
    ScopedVariable later("ZELMAR_CLOUD_ADDRESS", "too-late");
    EXPECT_EQ(settings().getString("cloudAddress"), "file-cloud");
    // A new configure() starts over: set() values go, the environment is read again.
    configure({"--settings", path});
    EXPECT_EQ(settings().getString("clientId"), "environment-id");
    EXPECT_EQ(settings().getString("cloudAddress"), "too-late");
}

TEST_F(SettingsTest, EnvironmentNames) {
    // An underscore goes before each capital letter and the rest is put in upper case:
    // "gameServerAddress" gives GAME_SERVER_ADDRESS after the prefix. A digit starts no new word,
    // so "storeId2" ends in ID2.
    const std::pair<const char*, const char*> cases[] = {
        {"registryKey", "ZELMAR_REGISTRY_KEY"},
        {"clientId", "ZELMAR_CLIENT_ID"},
        {"gameServerAddress", "ZELMAR_GAME_SERVER_ADDRESS"},
        {"kdfIterations", "ZELMAR_KDF_ITERATIONS"},
        {"storeId2", "ZELMAR_STORE_ID2"},
        {"salt", "ZELMAR_SALT"},
    };
    for (const auto& [key, name] : cases) {
        EXPECT_EQ(Settings::environmentName(key), name);
    }
}

TEST_F(SettingsTest, NumbersAndBoolsAreKeptAsText) {
    configure({"--settings", write("run.json", R"({"kdfIterations": 100000, "big": 9007199254740993,
                                                   "negative": -7, "debug": true, "ratio": 0.5})")});
    EXPECT_EQ(settings().getString("kdfIterations"), "100000");
    // This is 2 to the power 53 plus 1, which a double cannot hold; going through one would give
    // 9007199254740992.
    EXPECT_EQ(settings().getString("big"), "9007199254740993");
    EXPECT_EQ(settings().getString("debug"), "true");
    EXPECT_EQ(settings().getString("ratio"), "0.5");
    EXPECT_EQ(settings().getInt("kdfIterations", 1), 100000);
    EXPECT_EQ(settings().getInt("big", 1), 9007199254740993);
    EXPECT_EQ(settings().getInt("negative", 1), -7);
    // The second argument is returned only because the key is missing; text that is present but is
    // no integer throws, as the next test shows.
    EXPECT_EQ(settings().getInt("missing", 42), 42);
}

TEST_F(SettingsTest, TextThatIsNoIntegerIsRefusedWithoutShowingIt) {
    // These cover empty text, trailing letters, a leading space, a fraction and a number above the
    // 64-bit range.
    for (const char* text : {"", "12abc", " 12", "1.5", "99999999999999999999", "hunter2"}) {
        SCOPED_TRACE(text);
        settings().set("requestSalt", text);
        // Comparing the full message shows both that the default 0 does not stand in for bad text
        // and that the text is not repeated.
        EXPECT_EQ(messageOf<lang::Exception>([] { settings().getInt("requestSalt", 0); }),
                  "Setting \"requestSalt\" is not an integer");
    }
}

/// The rules of the tests below.
constexpr util::SettingRule LIMIT = util::SettingRule::wholeNumber("replyLimitBytes", 1, 1000, 64);
// With no value from file or environment, this rule reads as true.
constexpr util::SettingRule LOOPBACK = util::SettingRule::boolean("loopbackHttp", true);
// This rule has no default, so check() refuses a missing key unless whenGiven() is applied.
constexpr util::SettingRule CIPHER_KEY = util::SettingRule::hexDigits("cipherKey", 8);

/// One value of a setting with a rule: either the JSON text of its member in the settings file or the text
/// of its environment variable.
struct RuledCase {
    // Raw JSON, so 12 is a number while "12" with its quotes is a string; null leaves the setting
    // out of the file.
    const char* file;
    // Plain text without JSON quoting; null removes the variable, while "" sets it to empty text.
    const char* environment;
    std::int64_t value; ///< the value read, when `refused` is false
    bool refused;
};

// Adds a table runner to the fixture, so that one list of cases checks a rule against both
// sources.
class RuledSettingsTest : public SettingsTest {
protected:
    /// Configures the settings with each case's value of `rule`'s setting and expects `read` to give its
    /// value, or a refusal that names where the value came from and says what it `must` be.
    template <std::size_t N, typename Read>
    void expectCases(const util::SettingRule& rule, const RuledCase (&cases)[N], Read read,
                     const std::string& must) {
        // Derived from the rule's key, for example ZELMAR_REPLY_LIMIT_BYTES for "replyLimitBytes".
        const std::string variable = Settings::environmentName(rule.key);
        for (const RuledCase& c : cases) {
            SCOPED_TRACE(std::string(c.file ? c.file : "no file value") + ", " +
                         (c.environment ? c.environment : "no variable"));
            // Lives to the end of the loop body, so it is in place when configure() takes its
            // snapshot.
            ScopedVariable environment(variable, c.environment);
            const std::string file = m_folder / "run.json";
            if (c.file) {
                // Builds a document with one member, such as {"replyLimitBytes": 12}; the case's
                // text is inserted as it stands, so its JSON type is kept.
                configure(
                    {"--settings", write("run.json", std::string("{\"") + rule.key + "\": " + c.file + "}")});
            } else {
                // Configuring without a file also clears what the previous case loaded.
                configure({});
            }
            // Holds either the value as text or the refusal, so a single comparison catches a
            // wrong value, a wrong message, a missing refusal and an unexpected one.
            std::string outcome;
            try {
                // A bool becomes "1" or "0" here, which is why the bool cases expect 1 and 0.
                outcome = std::to_string(read());
            } catch (const lang::Exception& e) {
                outcome = e.what();
            }
            // The environment wins over the file, so a refusal must name the variable when both
            // are given.
            const std::string origin = c.environment ? variable : file;
            EXPECT_EQ(outcome, c.refused ? "Setting \"" + std::string(rule.key) + "\" (from " + origin +
                                               ") must be " + must
                                         : std::to_string(c.value));
        }
    }
};

TEST_F(RuledSettingsTest, AWholeNumberIsANumberWithoutAFractionWithinItsRange) {
    // What counts is the value and not its spelling: 12.0 is 12 and 1.2e2 is 120. A quoted number
    // in the file is refused, although the same digits are accepted from a variable. In the last
    // case the good 12 of the file does not replace the variable's 1e30. The 0 in refused cases is
    // not compared.
    const RuledCase cases[] = {
        {"1", nullptr, 1, false},
        {"1000", nullptr, 1000, false},
        {"12.0", nullptr, 12, false},
        {"1.2e2", nullptr, 120, false},
        {nullptr, "12", 12, false},
        {nullptr, "1e3", 1000, false},
        {nullptr, nullptr, 64, false},
        {"0", nullptr, 0, true},
        {"-1", nullptr, 0, true},
        {"1001", nullptr, 0, true},
        {"12.5", nullptr, 0, true},
        {"1e30", nullptr, 0, true},
        {"-9223372036854775808", nullptr, 0, true},
        {"\"12\"", nullptr, 0, true},
        {"\"text\"", nullptr, 0, true},
        {"true", nullptr, 0, true},
        {nullptr, "-1", 0, true},
        {nullptr, "0", 0, true},
        {nullptr, "text", 0, true},
        {nullptr, "12 apples", 0, true},
        {nullptr, "0.5", 0, true},
        {nullptr, "\"12\"", 0, true},
        {nullptr, "", 0, true},
        {"12", "1e30", 0, true},
    };
    expectCases(
        LIMIT, cases, [] { return settings().getWholeNumber(LIMIT); }, "a whole number from 1 to 1000");
}

TEST_F(RuledSettingsTest, ABoolIsTrueOrFalse) {
    // Only the exact lower-case words are accepted; "False", "yes" and 1 are refused, and so is
    // the quoted word in the file. With neither source the default true applies, shown as 1.
    const RuledCase cases[] = {
        {"true", nullptr, 1, false}, {"false", nullptr, 0, false}, {nullptr, "false", 0, false},
        {nullptr, "true", 1, false}, {nullptr, nullptr, 1, false}, {"\"false\"", nullptr, 0, true},
        {"0", nullptr, 0, true},     {nullptr, "null", 0, true},   {nullptr, "yes", 0, true},
        {nullptr, "1", 0, true},     {nullptr, "False", 0, true},  {nullptr, "", 0, true},
    };
    expectCases(
        LOOPBACK, cases, [] { return settings().getBool(LOOPBACK); }, "true or false");
}

TEST_F(RuledSettingsTest, AKeyIsItsNumberOfHexadecimalDigits) {
    // 1: the check let it through. A rule taken only when given checks a key that is there alike.
    const RuledCase cases[] = {
        {"\"0123abCD\"", nullptr, 1, false},
        {nullptr, "89ABCDEF", 1, false},
        {"\"zz\"", nullptr, 0, true},
        {nullptr, "zz", 0, true},
        {nullptr, "0123456", 0, true},
        {nullptr, "012345678", 0, true},
        {nullptr, "0123456g", 0, true},
        {nullptr, " 0123456", 0, true},
        {nullptr, "", 0, true},
        {"\"0123abCD\"", "0x123456", 0, true},
    };
    // Both forms must give the same results, because every case here supplies a key. The text
    // 0x123456 has the right length of eight, but its x is not a hexadecimal digit.
    for (const util::SettingRule& rule : {CIPHER_KEY, CIPHER_KEY.whenGiven()}) {
        SCOPED_TRACE(rule.needed ? "needed" : "when given");
        expectCases(
            rule, cases,
            [&rule] {
                // A refused key makes check() throw before the return, so expectCases() sees the
                // message instead of 1.
                settings().check({rule});
                return 1;
            },
            "8 hexadecimal digits");
    }
}

TEST_F(RuledSettingsTest, AMissingKeyIsRefusedUnlessTheRuleTakesItOnlyWhenGiven) {
    // Removes the key's variable, so that a value from the surrounding environment cannot satisfy
    // the rule.
    ScopedVariable environment(Settings::environmentName(CIPHER_KEY.key), nullptr);
    configure({});
    // LIMIT is not set either, but it passes on its default of 64, so the refusal is about the
    // key.
    EXPECT_EQ(messageOf<lang::Exception>([] {
                  settings().check({LIMIT, CIPHER_KEY});
              }),
              "Setting \"cipherKey\" is not set: give 8 hexadecimal digits in the settings file or in "
              "ZELMAR_CIPHER_KEY");
    EXPECT_NO_THROW(settings().check({LIMIT, CIPHER_KEY.whenGiven()}));
}

// Both settings are bad at once, so the order of the rules given to check() decides which one is
// named.
TEST_F(RuledSettingsTest, ACheckNamesTheFirstBadSettingOfItsRules) {
    // A value from set() has no origin, so the messages below lack the "(from ...)" part that
    // expectCases() expects.
    settings().set("replyLimitBytes", "-1");
    settings().set("loopbackHttp", "maybe");
    EXPECT_EQ(messageOf<lang::Exception>([] {
                  settings().check({LIMIT, LOOPBACK});
              }),
              "Setting \"replyLimitBytes\" must be a whole number from 1 to 1000");
    EXPECT_EQ(messageOf<lang::Exception>([] {
                  settings().check({LOOPBACK, LIMIT});
              }),
              "Setting \"loopbackHttp\" must be true or false");
    // 1000 is the upper limit itself, which the range includes.
    settings().set("replyLimitBytes", "1000");
    settings().set("loopbackHttp", "false");
    EXPECT_NO_THROW(settings().check({LIMIT, LOOPBACK}));
}

TEST_F(SettingsTest, MissingKeys) {
    EXPECT_FALSE(settings().has("clientId"));
    EXPECT_EQ(settings().getString("clientId", "fallback"), "fallback");
    EXPECT_EQ(messageOf<lang::Exception>([] { settings().getString("clientId"); }),
              "Setting \"clientId\" is not set");
    // Empty text counts as a value: has() is true and the fallback is not used.
    settings().set("clientId", "");
    EXPECT_TRUE(settings().has("clientId"));
    EXPECT_EQ(settings().getString("clientId", "fallback"), "");
    settings().reset();
    EXPECT_FALSE(settings().has("clientId"));
}

TEST_F(SettingsTest, BadSettingsAreRefusedAndTheOldOnesKept) {
    // Gives each case a known state that the failed configure() must leave untouched.
    const std::string good = write("good.json", R"({"clientId": "kept"})");
    struct Case {
        const char* name;
        // In the case above the bound, the two braces around the spaces make the file two bytes
        // larger than allowed.
        std::string text;     ///< the settings file, none when empty
        std::string argument; ///< instead of "--settings <file>"
        std::string message;
    };
    const std::string bad = m_folder / "bad.json";
    // The cases go from files that cannot be read, through text that is not JSON, to valid JSON of
    // the wrong shape. Several place "hunter2" as a key or a value, so a message that quoted the
    // document would be noticed.
    const Case cases[] = {
        {"missing file", "", "--settings=" + (m_folder / "missing.json"),
         "Cannot read the settings file " + (m_folder / "missing.json") +
             ": errno 2 (No such file or directory)"},
        {"folder", "", "--settings=" + m_folder.path(),
         "Cannot read the settings file " + m_folder.path() + ": errno 21 (Is a directory)"},
        {"above the bound", "{" + std::string(io::bounds::SETTINGS_FILE, ' ') + "}", "",
         "Cannot read the settings file " + bad + ": it is larger than " +
             std::to_string(io::bounds::SETTINGS_FILE) + " bytes, the most read of such a file"},
        {"option without file", "", "--settings", "Option --settings needs a file name"},
        {"not JSON", "{\"clientSecret\": \"hunter2\",\n oops}", "",
         "Settings file " + bad + " is not JSON: Unexpected character on line 2"},
        {"value without key", "{\"hunter2\": {1}}", "",
         "Settings file " + bad + " is not JSON: Expected a key in double quotes on line 1"},
        {"lone minus", "{\"hunter2\": -}", "",
         "Settings file " + bad + " is not JSON: Bad integer number on line 1"},
        {"blank", " ", "",
         "Settings file " + bad + " is not JSON: No JSON value: the text is empty or blank on line 1"},
        {"array", "[\"hunter2\"]", "", "Settings file " + bad + " does not hold a JSON object"},
        {"nested value", R"({"storeIds": {"ios": "1"}})", "",
         "Setting \"storeIds\" in " + bad + " is not a string, number or bool"},
        {"null value", R"({"clientId": null})", "",
         "Setting \"clientId\" in " + bad + " is not a string, number or bool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded afresh for each case, so "kept" cannot be missing because of an earlier failure.
        configure({"--settings", good});
        // Cases without text do not use the bad file but pass their own argument, such as a
        // missing path or the option alone.
        if (!c.text.empty()) {
            io::test::writeFile(bad, c.text);
        }
        const std::string message = messageOf<lang::Exception>([&] {
            configure(c.argument.empty() ? std::vector<std::string>{"--settings", bad}
                                         : std::vector<std::string>{c.argument});
        });
        EXPECT_EQ(message, c.message);
        // Names the leak directly, even though the exact comparison above would also fail on it.
        EXPECT_EQ(message.find("hunter2"), std::string::npos);
        // The refused configure() must change nothing, so the value from the good file is still
        // read.
        EXPECT_EQ(settings().getString("clientId"), "kept");
    }
}

TEST_F(SettingsTest, SecretKeys) {
    // The last word of the name decides: "registryKey" is secret, while "keyboardLayout" and
    // "saltiness" merely begin with such a word. The bare "key" counts too.
    const std::pair<const char*, bool> cases[] = {
        {"registryKey", true},     {"clientSecret", true},  {"requestSalt", true},
        {"accessToken", true},     {"storePassword", true}, {"key", true},
        {"clientId", false},       {"cloudAddress", false}, {"kdfIterations", false},
        {"keyboardLayout", false}, {"saltiness", false},    {"", false},
    };
    for (const auto& [key, secret] : cases) {
        EXPECT_EQ(Settings::isSecret(key), secret) << key;
    }
}

TEST_F(SettingsTest, DescribeShowsNoSecret) {
    configure({"--settings", write("run.json", R"({"registryKey": "hunter1", "clientSecret": "hunter2",
                                                   "clientId": "visible-id", "kdfIterations": 1000})")});
    {
        // The variable is gone after this block, but configure() has already taken its value, so
        // "hunter3" stays and hides the file's "hunter2".
        ScopedVariable salt("ZELMAR_CLIENT_SECRET", "hunter3");
        configure({"--settings", m_folder / "run.json"});
    }
    settings().set("requestSalt", "hunter4");
    settings().set("cloudAddress", "http://127.0.0.1:8081/");

    // Lines are sorted by key, and secrets are masked whether they came from the file, the
    // environment or set().
    EXPECT_EQ(settings().describe(), "clientId: visible-id\n"
                                     "clientSecret: (secret)\n"
                                     "cloudAddress: http://127.0.0.1:8081/\n"
                                     "kdfIterations: 1000\n"
                                     "registryKey: (secret)\n"
                                     "requestSalt: (secret)\n");
    // Masking affects the description only; a read still gives the real value.
    EXPECT_EQ(settings().getString("clientSecret"), "hunter3");
}

TEST_F(SettingsTest, DevelopmentSettingsHoldOnlyFakeLocalValues) {
    // The path starts from the test data folder, so the test does not depend on the working
    // directory.
    configure({"--settings", ZELMAR_TEST_DATA_DIR "/../../settings/development.json"});
    const std::string key = settings().getString("registryKey");
    // 64 digits, all in upper case as the next check requires, make a key of 32 bytes.
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // Every address points at a local fake server, or at a name of the reserved domain "invalid", which
    // never resolves.
    std::istringstream lines(settings().describe());
    for (std::string line; std::getline(lines, line);) {
        const size_t scheme = line.find("://");
        const std::string invalid = ".invalid";
        // The length is compared first, because the unsigned subtraction would wrap on a line
        // shorter than the suffix.
        const bool neverResolves = line.size() >= invalid.size() &&
                                   line.compare(line.size() - invalid.size(), invalid.size(), invalid) == 0;
        if (scheme != std::string::npos && !neverResolves) {
            EXPECT_EQ(line.find("http://127.0.0.1:"), line.find(": ") + 2) << line;
        }
    }
}

TEST_F(SettingsTest, ReadsAreSafeWhileAnotherThreadSets) {
    // Set before the readers start, since reading a missing key without a fallback throws.
    settings().set("clientId", "first");
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!done) {
                const std::string id = settings().getString("clientId");
                // The two texts differ in length and letters, so a half-written value would match
                // neither. A failed assertion ends only this reader's function, and the thread can
                // still be joined.
                ASSERT_TRUE(id == "first" || id == "second") << id;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        settings().set("clientId", i % 2 ? "first" : "second");
    }
    // This must come before the joins, because the readers loop until they see it.
    done = true;
    for (std::thread& reader : readers) {
        // The readers use `done` by reference, so they have to finish before it goes out of scope;
        // destroying a thread that is not joined would end the program.
        reader.join();
    }
}

} // namespace
