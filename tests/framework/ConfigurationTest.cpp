/*
 * Runs short Lua texts the way `config.lua` is read and checks which configuration fields they
 * change. A text is executed into a table, and the table is then applied to a configuration that
 * may already hold values. Missing keys and values of an unusable type keep what was there, so
 * several tests preset a field to tell "kept" from "default". A value of the wrong type also logs
 * a warning, while errors in the Lua text itself reach the caller as exceptions.
 */
#include <framework/App.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <string>
#include <support/LogCapture.h>
#include <vector>

namespace {

using Configuration = framework::App::Configuration;

class ConfigurationTest : public ::testing::Test {
protected:
    // The fixture makes a new state for each test; the parses within one test share it but build
    // separate tables.
    lang::Ptr<lua::LuaState> state = new lua::LuaState;

    /// Reads `code` as `config.lua` would be read and applies it to `config`.
    void parse(const std::string& code, Configuration& config) {
        lua::LuaTable table(state.get());
        io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
        table.read(in);
        framework::parseConfigFromLuaTable(config, table);
    }

    // Starts from a default configuration, so whatever the text does not set shows its default.
    Configuration parse(const std::string& code) {
        Configuration config;
        parse(code, config);
        return config;
    }
};

// The defaults that are neither zero, false nor empty are bits (16), fullscreen, showCursor and
// framerate (60), so a configuration that is merely zeroed fails here.
TEST_F(ConfigurationTest, AnEmptyFileKeepsTheDefaults) {
    const Configuration config = parse("");
    EXPECT_EQ(config.name, "");
    EXPECT_EQ(config.width, 0);
    EXPECT_EQ(config.height, 0);
    EXPECT_EQ(config.bits, 16);
    EXPECT_TRUE(config.fullscreen);
    EXPECT_TRUE(config.showCursor);
    EXPECT_FALSE(config.depthbuffer);
    EXPECT_FALSE(config.stencilbuffer);
    EXPECT_FALSE(config.captureMouse);
    EXPECT_EQ(config.iconResourceID, 0);
    EXPECT_FALSE(config.debugMemoryAllocs);
    EXPECT_EQ(config.orientation, 0);
    EXPECT_TRUE(config.autoOrientations.empty());
    EXPECT_EQ(config.framerate, 60);
    EXPECT_EQ(config.publisher, "");
    EXPECT_EQ(config.product, "");
    EXPECT_EQ(config.dllPath, "");
    EXPECT_TRUE(config.renderer.empty());
    EXPECT_FALSE(config.singleton);
}

TEST_F(ConfigurationTest, EveryKeyReachesItsField) {
    // The values here all differ from the defaults, so a key that is not read shows up as a
    // failure.
    const Configuration config = parse("name = 'Dashmoor'\n"
                                       "width = 640\n"
                                       "height = 960\n"
                                       "bits = 32\n"
                                       "fullscreen = false\n"
                                       "showCursor = false\n"
                                       "depthbuffer = true\n"
                                       "stencilbuffer = true\n"
                                       "captureMouse = true\n"
                                       "iconResourceID = 101\n"
                                       "debugMemoryAllocs = true\n"
                                       "orientation = 90\n"
                                       "autoOrientations = { 0, 180 }\n"
                                       "framerate = 30\n"
                                       "publisher = 'Pub'\n"
                                       "product = 'Kart'\n"
                                       "dllPath = 'lib/'\n"
                                       "renderer = { 'gles2', 'gles1' }\n"
                                       "singleton = true\n");
    EXPECT_EQ(config.name, "Dashmoor");
    EXPECT_EQ(config.width, 640);
    EXPECT_EQ(config.height, 960);
    EXPECT_EQ(config.bits, 32);
    EXPECT_FALSE(config.fullscreen);
    EXPECT_FALSE(config.showCursor);
    EXPECT_TRUE(config.depthbuffer);
    EXPECT_TRUE(config.stencilbuffer);
    EXPECT_TRUE(config.captureMouse);
    EXPECT_EQ(config.iconResourceID, 101);
    EXPECT_TRUE(config.debugMemoryAllocs);
    // Orientations are stored as quarter turns: 90 degrees becomes 1, and the list { 0, 180 }
    // becomes {0, 2}.
    EXPECT_EQ(config.orientation, 1);
    EXPECT_EQ(config.autoOrientations, (std::vector<framework::OrientationType>{0, 2}));
    EXPECT_EQ(config.framerate, 30);
    EXPECT_EQ(config.publisher, "Pub");
    EXPECT_EQ(config.product, "Kart");
    EXPECT_EQ(config.dllPath, "lib/");
    // The order in the file is kept: 'gles2' is 1 and 'gles1' is 0, giving {1, 0}.
    EXPECT_EQ(config.renderer, (std::vector<framework::PlatformType>{1, 0}));
    EXPECT_TRUE(config.singleton);
}

TEST_F(ConfigurationTest, OrientationDegreesMapToQuarterTurns) {
    // A number is cut to whole degrees before it is matched, so 90.7 counts as 90 and gives 1, and
    // the string '180' counts as a number. Numbers that match no quarter turn, such as 45, 360 and
    // -90, give 0, as do NaN (0/0) and the oversized 1e30.
    const struct {
        const char* value;
        framework::OrientationType expected;
    } cases[] = {
        {"0", 0},   {"90", 1},   {"180", 2},   {"270", 3}, {"45", 0},   {"360", 0},
        {"-90", 0}, {"90.7", 1}, {"'180'", 2}, {"0/0", 0}, {"1e30", 0},
    };
    for (const auto& c : cases) {
        Configuration config;
        // Preset to 3 so that an expected 0 must have been written and cannot be a leftover
        // default.
        config.orientation = 3;
        parse(std::string("orientation = ") + c.value, config);
        EXPECT_EQ(config.orientation, c.expected) << c.value;
    }
}

// Unlike a number that fits no quarter turn, which sets 0, text that is no number leaves the field
// alone.
TEST_F(ConfigurationTest, OrientationOfAnotherTypeKeepsTheField) {
    Configuration config;
    config.orientation = 3;
    parse("orientation = 'landscape'", config);
    EXPECT_EQ(config.orientation, 3);
}

TEST_F(ConfigurationTest, AutoOrientationsStopAtTheFirstEntryThatIsNoNumber) {
    // An entry that is no number ends the list: after 'left' or nil the 270 is not read. Numbers
    // that match no quarter turn stay in as 0 and repeats are kept, so { 45, 90, 90 } gives {0, 1,
    // 1}.
    const struct {
        const char* value;
        std::vector<framework::OrientationType> expected;
    } cases[] = {
        {"{ 90, 0, 270 }", {1, 0, 3}},
        {"{ 90, 'left', 270 }", {1}},
        {"{ 90, nil, 270 }", {1}},
        {"{ 45, 90, 90 }", {0, 1, 1}},
        {"{ '180', 1e30 }", {2, 0}},
        {"{}", {}},
        {"90", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(std::string("autoOrientations = ") + c.value).autoOrientations, c.expected)
            << c.value;
    }
}

TEST_F(ConfigurationTest, AutoOrientationsAppendToTheList) {
    Configuration config;
    // The parse does not clear the list first: the 2 stays and 90 degrees is added behind it as 1.
    config.autoOrientations = {2};
    parse("autoOrientations = { 90 }", config);
    EXPECT_EQ(config.autoOrientations, (std::vector<framework::OrientationType>{2, 1}));
}

TEST_F(ConfigurationTest, RendererKeepsOnlyExactPlatformNames) {
    // Names have to match exactly, including case and spaces. An unknown name is skipped and
    // reading goes on, but a boolean ends the list, so 'gles1' after true is lost. A number does
    // not end it: { 1, 'gles1' } gives {0}, because 1 is treated as text that matches no platform.
    const struct {
        const char* value;
        std::vector<framework::PlatformType> expected;
    } cases[] = {
        {"{ 'foo', 'gles2', 'GLES1' }", {1}},
        {"{ 'gles1', 'gles2', 'gl1', 'gl2', 'dx11', 'xna' }", {0, 1, 2, 3, 4, 5}},
        {"{ 'gl2', 'gl2' }", {3, 3}},
        {"{ ' gles2', 'gles2 ' }", {}},
        {"{ 'gles2', true, 'gles1' }", {1}},
        {"{ 1, 'gles1' }", {0}},
        {"'gles2'", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(std::string("renderer = ") + c.value).renderer, c.expected) << c.value;
    }
}

TEST_F(ConfigurationTest, NumbersAreTruncatedTowardZero) {
    // Truncation differs from rounding down for negative numbers: -29.9 gives -29, not -30. The
    // last value, 2147483520, is the largest single-precision number below 2^31 and must arrive
    // unchanged.
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"29.9", 29}, {"-29.9", -29}, {"0.5", 0}, {"'24'", 24}, {"2147483520", 2147483520},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(std::string("framerate = ") + c.value).framerate, c.expected) << c.value;
    }
}

TEST_F(ConfigurationTest, ValuesOfAnotherTypeKeepTheField) {
    // The presets differ from the defaults, so a field that is reset to its default is caught as
    // well.
    Configuration config;
    config.name = "Dashmoor";
    config.width = 640;
    config.height = 960;
    config.fullscreen = false;
    config.framerate = 30;
    config.renderer = {1};
    parse("name = true\n"
          "width = 'wide'\n"
          "height = {}\n"
          "fullscreen = 0\n"
          "framerate = false\n"
          "renderer = 'gles1'\n",
          config);
    EXPECT_EQ(config.name, "Dashmoor");
    EXPECT_EQ(config.width, 640);
    EXPECT_EQ(config.height, 960);
    EXPECT_FALSE(config.fullscreen);
    EXPECT_EQ(config.framerate, 30);
    EXPECT_EQ(config.renderer, (std::vector<framework::PlatformType>{1}));
}

TEST_F(ConfigurationTest, AKeyOfAnotherTypeIsNamedInAWarning) {
    // The warning names the key, the type it needs and the Lua type it found, and it is compared
    // in full, so any change of wording has to be made here too.
    const std::pair<const char*, const char*> cases[] = {
        {"name = true", "config.lua: \"name\" needs a string, not a boolean; it is ignored"},
        {"width = 'wide'", "config.lua: \"width\" needs a number, not a string; it is ignored"},
        {"fullscreen = 0",
         "config.lua: \"fullscreen\" needs a boolean (true or false), not a number; it is ignored"},
        {"orientation = {}",
         "config.lua: \"orientation\" needs a number (degrees), not a table; it is ignored"},
        {"autoOrientations = 90",
         "config.lua: \"autoOrientations\" needs a table of numbers (degrees), not a number; it is ignored"},
        {"renderer = 'gles2'", "config.lua: \"renderer\" needs a table of strings, such as { \"gles2\" }, "
                               "not a string; it is ignored"},
        {"framerate = function() end",
         "config.lua: \"framerate\" needs a number, not a function; it is ignored"},
    };
    for (const auto& [code, warning] : cases) {
        SCOPED_TRACE(code);
        // A new capture for each case, so that exactly one record is expected every time.
        support::LogCapture log;
        parse(code);
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
        EXPECT_EQ(log.records[0].message, warning);
    }
    // Keys of the right type, unknown keys and missing keys say nothing.
    support::LogCapture log;
    // '12' passes as a number, and the 5 inside the renderer table draws no warning: only the type
    // of the key's own value is reported.
    parse("name = 'x'\nwidth = '12'\nsomething = true\nrenderer = { 'gles2', 5 }");
    EXPECT_TRUE(log.records.empty());
}

TEST_F(ConfigurationTest, ANumericStringCountsAsANumber) {
    EXPECT_EQ(parse("width = '640'").width, 640);
}

TEST_F(ConfigurationTest, AStringFieldTakesANumberAsItsText) {
    EXPECT_EQ(parse("name = 3").name, "3");
}

TEST_F(ConfigurationTest, ANumberWithNoIntValueKeepsTheField) {
    // Infinities, NaN and numbers beyond int cannot be stored. 2147483648 is just one above the
    // largest 32-bit int. The old 640 stays, whereas orientation turns such numbers into 0.
    for (const char* value : {"1e30", "-1e30", "1/0", "-1/0", "0/0", "2147483648"}) {
        Configuration config;
        config.width = 640;
        parse(std::string("width = ") + value, config);
        EXPECT_EQ(config.width, 640) << value;
    }
}

TEST_F(ConfigurationTest, LuaErrorsReachTheCaller) {
    Configuration config;
    // The first text fails to compile and the second fails while running; both have to surface as
    // the same exception type.
    EXPECT_THROW(parse("width = ", config), lua::LuaException);
    EXPECT_THROW(parse("error('no config')", config), lua::LuaException);
}

} // namespace
