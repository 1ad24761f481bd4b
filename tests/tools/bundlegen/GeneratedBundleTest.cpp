// The bundle the build generated: made the same way twice, every name the application's tables use is in it,
// and every file loads through the engine's own readers without a warning.

#include "BundleGenerator.h"
#include "Components/Registration.h"
#include "Content.h"
#include "FileWriting.h"
#include "Painter.h"
#include "SoundSynth.h"
#include "gr/gl/ContextGLTest.h"
#include "gr/gl/Picture.h"
#include "io/TestFiles.h"

#include <audio/AudioReader.h>
#include <dirent.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/animation/AnimationJSON.h>
#include <ecs/resource/Bundle.h>
#include <fstream>
#include <fx/ParticleEffect.h>
#include <fx/ParticleEffectImp.h>
#include <game/BitmapFont.h>
#include <game/SheetLoaderDAT.h>
#include <game/SheetLoaderJSON.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gtest/gtest.h>
#include <io/BundleInputStream.h>
#include <io/DirectoryRoots.h>
#include <io/FileInputStream.h>
#include <lang/Identifier.h>
#include <lang/Log.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <support/LogLineCheck.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <util/JSON.h>
#include <vector>

namespace {

// Tests the generator from three sides: as a program run through the shell, as pictures and sounds
// held against what its own code makes again, and as files the engine has to load. The fixture
// gives its tests a GL context and points the engine's bundle path at the built bundle. Tests that
// use its three maps call loadSheets first; the maps then lead from a sprite name to the sprite
// and to the sheet it is on. Several tests end by requiring that no warning was logged on the way.
const std::string GENERATED_BUNDLE = ZELMAR_BUNDLE_DIR;

/// Every file under `root`, as paths relative to it, in byte order.
std::vector<std::string> filesUnder(const std::string& root, const std::string& relative = "") {
    std::vector<std::string> files;
    DIR* folder = ::opendir((root + "/" + relative).c_str());
    // A folder that cannot be opened counts as empty, so callers that need files have to check
    // that they got some.
    if (!folder) {
        return files;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // Without this the recursion would go into the same folder again through "." and up the
        // tree through "..".
        if (name == "." || name == "..") {
            continue;
        }
        // The path stays relative to the root at every depth, which lets lists from two different
        // roots be compared directly.
        const std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat info {};
        ::stat((root + "/" + path).c_str(), &info);
        if (S_ISDIR(info.st_mode)) {
            const std::vector<std::string> inner = filesUnder(root, path);
            files.insert(files.end(), inner.begin(), inner.end());
        } else {
            files.push_back(path);
        }
    }
    ::closedir(folder);
    // readdir promises no order. The lists from inner folders are sorted already, but the joined
    // one need not be: "a.b" comes before "a/x" in byte order, although the folder "a" comes
    // before "a.b".
    std::sort(files.begin(), files.end());
    return files;
}

// Reads in binary mode, so the bytes come back unchanged. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Takes a path within the bundle, so the engine's bundle path must be set first; the fixture's
// SetUp does that. Tests without the fixture read by full path instead.
util::JSON jsonFile(const std::string& bundlePath) {
    io::BundleInputStream in(bundlePath);
    return util::toJSON(in);
}

/// The log records at WARNING or above, one per line, for failure messages.
std::string complaints(const support::LogCapture& log) {
    std::string text;
    for (const lang::log::Event& record : log.records) {
        // A smaller priority value is a more severe one, hence "at or below" for warnings and
        // worse.
        if (record.priority <= lang::log::PRIORITY_WARNING) {
            text += "[" + record.tag + "] " + record.message + "\n";
        }
    }
    return text;
}

TEST(GeneratedBundleRuns, TwoRunsWriteTheSameBytes) {
    io::test::TemporaryFolder first;
    io::test::TemporaryFolder second;
    for (const io::test::TemporaryFolder* folder : {&first, &second}) {
        const std::string command =
            "'" BUNDLEGEN_EXECUTABLE "' --threads 2 '" + folder->path() + "/bundle' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const std::vector<std::string> files = filesUnder(first.path() + "/bundle");
    // The lists are compared before the contents, so each name in the loop below is known to exist
    // in both folders.
    ASSERT_EQ(files, filesUnder(second.path() + "/bundle"));
    // Two runs that wrote nothing would also be equal, as filesUnder gives an empty list for a
    // missing folder; the lower bound rules that out.
    EXPECT_GT(files.size(), 150u);
    for (const std::string& file : files) {
        ASSERT_EQ(bytesOf(first.path() + "/bundle/" + file), bytesOf(second.path() + "/bundle/" + file))
            << file;
    }
    // Nothing is left over from encoding.
    for (const std::string& file : files) {
        EXPECT_EQ(file.find(".wav"), std::string::npos) << file;
    }
}

TEST(GeneratedBundleRuns, AMissingEncoderFailsTheRun) {
    io::test::TemporaryFolder folder;
    // Names an encoder inside the fresh folder, where none exists. Standard output is dropped and
    // standard error kept in a file, since the message is part of what is tested.
    const std::string command = "'" BUNDLEGEN_EXECUTABLE "' --lame '" + folder.path() + "/no-lame' '" +
                                folder.path() + "/bundle' > /dev/null 2> '" + folder.path() + "/errors'";
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit code, so it has to be unpacked. Exit code 1 is
    // the generator's own; a shell that could not find the generator would give 127.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(bytesOf(folder.path() + "/errors").find("Cannot start " + folder.path() + "/no-lame"),
              std::string::npos)
        << bytesOf(folder.path() + "/errors");
}

TEST(GeneratedBundleRuns, TheOutputFolderShowsEscapedInTheLineThatNamesIt) {
    io::test::TemporaryFolder folder;
    // An ordinary file where the first case needs a folder: making anything below it fails with
    // "Not a directory".
    io::test::writeFile(folder.path() + "/file", "");
    // One sample of each kind that needs escaping: the control character 1B, a line break, the
    // bytes C2 9B, which are UTF-8 for the control character U+009B, and FF, which is never valid
    // in UTF-8. The second string shows each in its visible form; the doubled backslashes stand
    // for the single ones printed.
    const std::string hostile = "b\x1B[2J\n[ERROR]: forged\xC2\x9B\xFF";
    const std::string shown = "b\\u001B[2J\\n[ERROR]: forged\\u009B\\xFF";
    const struct {
        const char* what;
        std::string output;
        int status;
        /// The one line the program prints, on standard output or standard error: its start and its end.
        std::string start;
        std::string end;
    } cases[] = {
        {"a folder that cannot be made", folder.path() + "/file/" + hostile, 1,
         "zelmar-bundlegen: Cannot make the folder ",
         folder.path() + "/file/" + shown + ": Not a directory\n"},
        {"a folder that is made", folder.path() + "/" + hostile, 0, "Wrote ",
         " files into " + folder.path() + "/" + shown + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The quotes carry the line break and control bytes through the shell unchanged; this
        // works because the name holds no single quote. "2>&1" stands after the redirection to the
        // file, so both streams end up there.
        const std::string command = "'" BUNDLEGEN_EXECUTABLE "' --no-sounds '" + c.output + "' > '" +
                                    folder.path() + "/said' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
        const std::string said = bytesOf(folder.path() + "/said");
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // text begins with the expected words.
        EXPECT_EQ(said.rfind(c.start, 0), 0u) << said;
        // Guards the subtraction in the next line, which would wrap round on a text shorter than
        // the expected end.
        ASSERT_GE(said.size(), c.end.size());
        EXPECT_EQ(said.substr(said.size() - c.end.size()), c.end);
        support::expectPrintedLines(said, 1);
    }
}

// A kart goes by one name in all its art: its page's disc reads the colour its island picture and its
// icon show, so that no two karts' pages read alike.
TEST(GeneratedBundleArt, EveryKartsPageDiscNamesItsColour) {
    // Draws with the font the generator's own search finds, so the discs made here can match the
    // bundled ones pixel for pixel.
    bundlegen::Painter paint(bundlegen::BundleGenerator::findFont("DejaVu Sans:style=Bold", "DejaVu Sans"));
    for (const bundlegen::KartContent& kart : bundlegen::Content::karts()) {
        SCOPED_TRACE(kart.id);
        const std::string sheet = GENERATED_BUNDLE + "/data/sheets/pc/KART_" + kart.colourCode + "_1";
        const gltest::Picture picture = gltest::readPng(sheet + ".png");
        util::JSON description;
        // Reads by full path, because this test has no fixture to set the engine's bundle path.
        description.parse(bytesOf(sheet + ".sheet.json"));
        // Stays something other than an object until the driver's entry is found, which is what
        // the assertion after the loop relies on.
        util::JSON frame;
        for (const util::JSON& entry : description.getArray("frames")) {
            if (entry.getString("filename") == "KART_" + kart.colourCode + "_DRIVER") {
                frame = entry.get("frame");
            }
        }
        ASSERT_TRUE(frame.isObject()) << "the sheet has the driver's disc";

        // Makes the expected disc afresh with the colour code as its text; a page whose disc
        // carried another text would differ in the pixels of the letters.
        const bundlegen::Canvas named = paint.disc(200, kart.colour, kart.colourCode);
        // Equal sizes are required before the pixels are compared, so that the loop stays within
        // the sprite's rectangle on the sheet.
        ASSERT_EQ(frame.getInt("w"), named.width());
        ASSERT_EQ(frame.getInt("h"), named.height());
        int differing = 0;
        for (int y = 0; y < named.height(); ++y) {
            for (int x = 0; x < named.width(); ++x) {
                // The frame's x and y move the disc's own coordinates to its place on the sheet.
                // With a frame at (10, 20), pixel (3, 4) of the disc is read at (13, 24).
                const gltest::Bytes drawn = picture.at(frame.getInt("x") + x, frame.getInt("y") + y);
                const bundlegen::Rgba expected = named.at(x, y);
                // Adds 1 for each pixel that differs in any of its four channels, so a wrong disc
                // gives one failure with a count instead of a failure per pixel.
                differing += drawn != gltest::Bytes{expected.r, expected.g, expected.b, expected.a};
            }
        }
        EXPECT_EQ(differing, 0) << "pixels of the disc that do not read \"" << kart.colourCode << "\"";
    }
}

/// Answers the sprites of the loaded sheets; counts the names it does not hold.
class SheetSpriteLookup : public fx::SpriteLookup {
public:
    explicit SheetSpriteLookup(const std::map<std::string, lang::Ptr<game::Sprite>>& sprites)
        : m_sprites(sprites) {}
    // Gives a borrowed pointer that the map goes on holding, or null for an unknown name. The
    // count lets a test demand after init that no name was missing, even where the effect itself
    // raised no error.
    game::Sprite* getSprite(const std::string& name) override {
        const auto found = m_sprites.find(name);
        missing += found == m_sprites.end() ? 1 : 0;
        return found == m_sprites.end() ? nullptr : found->second.get();
    }
    int missing = 0;

private:
    // A reference, not a copy: the map must outlive the lookup. The tests pass the fixture's own
    // map, which does.
    const std::map<std::string, lang::Ptr<game::Sprite>>& m_sprites;
};

/// The generated bundle on a headless GL context, its sheets loaded by the JSON sheet reader.
class GeneratedBundle : public gltest::ContextGLTest {
protected:
    void SetUp() override {
        ContextGLTest::SetUp();
        // Comes after the base class's SetUp and ends in a slash, as the paths given to the engine
        // start with "data/" or "editor/".
        io::detail::setBundlePath(GENERATED_BUNDLE + "/");
    }

    /// Loads every sheet of the bundle, keeping its sprites by name.
    void loadSheets() {
        // This description lies outside the sheet folder walked below, so it is put in by hand.
        std::vector<std::string> sheets = {"data/debugborder.json"};
        for (const std::string& file : filesUnder(GENERATED_BUNDLE + "/data/sheets/pc")) {
            // 11 is the length of ".sheet.json"; the pictures in the same folder are passed over.
            if (file.size() > 11 && file.compare(file.size() - 11, 11, ".sheet.json") == 0) {
                // filesUnder gives names relative to the folder it was asked for, so the folder
                // goes back in front to make a bundle path.
                sheets.push_back("data/sheets/pc/" + file);
            }
        }
        const lang::Ptr<game::SheetLoader> loader = new game::SheetLoaderJSON;
        for (const std::string& sheetFile : sheets) {
            SCOPED_TRACE(sheetFile);
            lang::Ptr<game::SpriteSheet> sheet;
            ASSERT_NO_THROW(sheet = loader->loadSheet(context.get(), sheetFile));
            ASSERT_TRUE(sheet);
            // The debug frame and the cloud client's account screens draw at full scale, the app's art at
            // half.
            const bool fullScale = sheetFile == "data/debugborder.json" ||
                                   sheetFile == "data/sheets/pc/ACCOUNT_SCREENS_1.sheet.json";
            EXPECT_FLOAT_EQ(sheet->getScale(), fullScale ? 1.0f : 0.5f);
            // Takes the names from the description itself and asks the loaded sheet for each, so a
            // frame that the reader dropped is noticed.
            for (const std::string& name : spriteNamesOf(sheetFile)) {
                game::Sprite* sprite = sheet->getSprite(name);
                ASSERT_TRUE(sprite) << name;
                // Must come before the two assignments below, which would make the name known.
                // Names have to be unique over all sheets, because the maps hold one sprite per
                // name and a later sheet would replace an earlier one's.
                EXPECT_EQ(spriteSheets.count(name), 0u) << name << " is on two sheets";
                sprites[name] = sprite;
                spriteSheets[name] = sheetFile;
            }
            loadedSheets[sheetFile] = sheet;
        }
    }

    /// The sprite names the description lists.
    static std::vector<std::string> spriteNamesOf(const std::string& sheetFile) {
        // Keeps the order of the description; the grid test counts on one index meaning the same
        // sprite when it draws and when it counts pixels.
        std::vector<std::string> names;
        const util::JSON description = jsonFile(sheetFile);
        for (const util::JSON& frame : description.getArray("frames")) {
            names.push_back(frame.getString("filename"));
        }
        return names;
    }

    // Keyed by the description's bundle path, for example
    // "data/sheets/pc/KART_ICONS_1.sheet.json".
    std::map<std::string, lang::Ptr<game::SpriteSheet>> loadedSheets;
    std::map<std::string, lang::Ptr<game::Sprite>> sprites;
    // Leads from a sprite's name to the bundle path of its sheet's description, the same path that
    // is the key in loadedSheets.
    std::map<std::string, std::string> spriteSheets;
};

bool endsWith(const std::string& text, const std::string& end) {
    // The size is tested first, since the subtraction would wrap round on a text shorter than the
    // end.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every generated file, read by the engine's reader for its kind; the committed shaders are left to their
// own tests. An animation bundle's document goes through the animation reader; its names are checked below.
TEST_F(GeneratedBundle, EveryFileLoadsThroughTheEngineReadersWithoutAWarning) {
    // Has to run first: the loop looks the sheets up in loadedSheets, and the particle files need
    // the sprites.
    loadSheets();
    // The layouts and the root bundle below are instantiated without a context argument, so it is
    // set on the host for the length of the loop and taken away after it.
    ecs::host::detail::setContext(context.get());
    // The pictures found on disk are gathered here, and those a sheet or font refers to in the
    // next set. Comparing the two finds both a picture nobody uses and a reference to one that is
    // not there.
    std::set<std::string> images;
    std::set<std::string> namedImages;
    for (const std::string& file : filesUnder(GENERATED_BUNDLE)) {
        SCOPED_TRACE(file);
        if (file.rfind("data/shaders/", 0) == 0 || file == "config.lua") {
            continue;
        }
        if (endsWith(file, ".png")) {
            images.insert(file);
        } else if (endsWith(file, ".sheet.json") || file == "data/debugborder.json") {
            EXPECT_TRUE(loadedSheets.count(file));
            // The image is named relative to its description, so the description's folder, slash
            // included, is put in front to match the path from the walk.
            const std::string folder = file.substr(0, file.rfind('/') + 1);
            namedImages.insert(folder + jsonFile(file).get("meta").getString("image"));
        } else if (file == "editor/ANIMATION_TOOL_GUI.dat") {
            // This file also ends in ".dat" but is a sheet, not a font, so its branch has to stand
            // before the general one for that ending.
            const lang::Ptr<game::SheetLoader> loader = new game::SheetLoaderDAT;
            lang::Ptr<game::SpriteSheet> sheet;
            ASSERT_NO_THROW(sheet = loader->loadSheet(context.get(), file));
            ASSERT_TRUE(sheet);
            EXPECT_TRUE(sheet->getSprite("WINDOW_MOUSEOVER_MIDDLE_MIDDLE"));
            namedImages.insert("editor/ANIMATION_TOOL_GUI.png");
        } else if (endsWith(file, ".dat")) {
            lang::Ptr<game::BitmapFont> font;
            ASSERT_NO_THROW(font = new game::BitmapFont(context.get(), file));
            EXPECT_TRUE(font->getSheet());
            // The picture goes by the font's name: "data/fonts/FONT_LABEL.dat" loses its last 4
            // characters and becomes "data/fonts/FONT_LABEL.png".
            namedImages.insert(file.substr(0, file.size() - 4) + ".png");
        } else if (endsWith(file, ".mp3")) {
            const lang::Ptr<audio::AudioReader> reader =
                new audio::AudioReader(new io::BundleInputStream(file), io::FILEFORMAT_MP3);
            std::vector<char> buffer(1 << 16);
            int total = 0;
            // Decodes to the end and keeps only the number of bytes; a result of 0 or less ends
            // the loop. A clip that opens but decodes to nothing then fails the check on the
            // total.
            for (int read = 0; (read = reader->readData(buffer.data(), total, 1 << 16)) > 0;) {
                total += read;
            }
            EXPECT_GT(total, 0);
        } else if (file.rfind("data/particles/", 0) == 0) {
            fx::ParticleSettings settings;
            fx::ParticleEffectImp effect;
            SheetSpriteLookup lookup(sprites);
            ASSERT_NO_THROW(effect.init(settings, jsonFile(file), &lookup));
            // A null sprite need not make init throw, so missing names are checked separately.
            EXPECT_EQ(lookup.missing, 0);
        } else if (file.rfind("data/animations/", 0) == 0) {
            int documents = 0;
            const util::JSON animationBundle = jsonFile(file);
            for (const util::JSON& comp : animationBundle.getArray("comps")) {
                if (comp.getString("type") == "ecs::Animation") {
                    EXPECT_TRUE(ecs::animation::loadAnimationJSON(nullptr, comp.get("data")));
                    ++documents;
                }
            }
            // Exactly one: none would leave the file untested, as the loop above would have passed
            // over it in silence.
            EXPECT_EQ(documents, 1);
        } else if (file.rfind("data/layouts/", 0) == 0) {
            // The committed page layouts, the application's components included: bundles that build without a
            // complaint.
            dmma::registerTypes();
            const lang::Ptr<ecs::resource::Bundle> bundle =
                new ecs::resource::Bundle(lang::Identifier(file), nullptr);
            EXPECT_TRUE(lang::Ptr<ecs::Entity>(bundle->instantiate("", util::JSON())));
        } else if (file == "data/rootresources.json") {
            const lang::Ptr<ecs::resource::Bundle> bundle =
                new ecs::resource::Bundle(lang::Identifier(file), nullptr);
            EXPECT_TRUE(lang::Ptr<ecs::Entity>(bundle->instantiate("app", util::JSON())));
        } else {
            // A new kind of file fails until it gets a branch with its reader or joins the
            // exceptions at the top of the loop, so nothing enters the bundle unread.
            ADD_FAILURE() << "a file of no known kind";
        }
    }
    ecs::host::detail::setContext(nullptr);
    EXPECT_EQ(images, namedImages) << "every picture belongs to a sheet or a font";
    EXPECT_EQ(complaints(*log), "");
}

TEST_F(GeneratedBundle, EverySpriteTheTablesAndScreensNameIsOnASheet) {
    loadSheets();
    // The list gathers fixed names first and then those built from the content tables, and is
    // checked in one go, so one run reports every missing sprite.
    std::vector<std::string> required = {"SPLASH_BACKGROUND", "EVENT_BUTTON_GLIMMET", "EVENT_BUTTON_OK",
                                         "RESULTS_EVENT_ICON_EMPTY", "GARAGE_UI_DAZARIZI_BUTTON"};
    // The cells are numbered from 0 to 8.
    for (int cell = 0; cell < 9; ++cell) {
        required.push_back("DEBUG_BORDER_" + std::to_string(cell));
    }
    for (const bundlegen::KartContent& kart : bundlegen::Content::karts()) {
        for (const std::string& name :
             {"KART_ICON_" + kart.colourCode + "_SCANNED", kart.kartSprite() + "_UNSCANNED",
              kart.kartSprite() + "_SCANNED", "MAIN_GLIMMET_" + kart.colourCode,
              "MAIN_KART_FLAG_" + kart.colourCode, "RESULTS_NAMES_BIG_" + kart.modelCode,
              "RESULTS_NAMES_SMALL_" + kart.modelCode}) {
            required.push_back(name);
        }
        EXPECT_TRUE(loadedSheets.count(kart.sheetFile())) << kart.sheetFile();
    }
    for (const bundlegen::TrackContent& track : bundlegen::Content::tracks()) {
        required.push_back("GARAGE_TRACK_" + track.word);
        required.push_back("MAIN_RACE_TRACK_" + track.word);
        // Uses the results word, which for one track is not the word that its garage and race
        // sprites use.
        required.push_back("RESULTS_RACELOGO_" + track.resultsWord);
    }
    for (const bundlegen::RaceEventContent& event : bundlegen::Content::raceEvents()) {
        // Each event needs its logo and its results icon in two forms, plain and "_DIM".
        for (const std::string& name :
             {"EVENT_LOGO_" + event.code, "EVENT_LOGO_" + event.code + "_DIM",
              "RESULTS_EVENT_ICON_" + event.code, "RESULTS_EVENT_ICON_" + event.code + "_DIM"}) {
            required.push_back(name);
        }
    }
    for (const std::string& name : required) {
        EXPECT_TRUE(sprites.count(name)) << name;
    }
    for (const std::string& sheet : bundlegen::Content::splashSheets()) {
        // The splash table holds bare names, so the folder and ending are added to form the key
        // used in loadedSheets.
        EXPECT_TRUE(loadedSheets.count("data/sheets/pc/" + sheet + ".sheet.json")) << sheet;
    }
    EXPECT_TRUE(loadedSheets.count("data/sheets/pc/GLIMMET_EFFECT_1.sheet.json"));
    // The nine cells of a frame lie on one sheet, as the stretch box draws them from one texture.
    EXPECT_EQ(spriteSheets["DEBUG_BORDER_0"], "data/debugborder.json");
    EXPECT_EQ(spriteSheets["POPUP_FRAME_0"], spriteSheets["POPUP_FRAME_8"]);
    EXPECT_EQ(complaints(*log), "");
}

TEST_F(GeneratedBundle, FontsLoadAsBitmapFontsAndTheRootResourcesFindThemAll) {
    for (const std::string& name : bundlegen::Content::bitmapFonts()) {
        SCOPED_TRACE(name);
        lang::Ptr<game::BitmapFont> font;
        ASSERT_NO_THROW(font = new game::BitmapFont(context.get(), "data/fonts/" + name + ".dat"));
        EXPECT_GT(font->getMaxAscending(), 8);
        EXPECT_GT(font->getMaxDescending(), 0);
        // An unchanged result means that the font kept every character of the sample: letters,
        // digits, space, colon and exclamation mark.
        EXPECT_EQ(font->filter("Score: 120!"), "Score: 120!");
        // Widths must add up over the text; a font whose characters all had width 0 would give
        // equal values and fail.
        EXPECT_GT(font->getStringWidth("Score", 0, 5), font->getStringWidth("S", 0, 1));
    }
    const lang::Ptr<game::BitmapFont> label =
        new game::BitmapFont(context.get(), "data/fonts/FONT_LABEL.dat");
    EXPECT_TRUE(label->isCharacterSupported(0x20AC)) << "the euro sign";

    // The root bundle as the scene root builds it: its resource scope loads every font it lists.
    ecs::host::detail::setContext(context.get());
    const util::JSON root = jsonFile("data/rootresources.json");
    // The same name is passed to instantiate below.
    EXPECT_EQ(root.getString("name"), "app");
    {
        // The inner block releases the bundle and its entity before the context is taken from the
        // host below it.
        const lang::Ptr<ecs::resource::Bundle> bundle =
            new ecs::resource::Bundle(lang::Identifier("data/rootresources.json"), nullptr);
        const lang::Ptr<ecs::Entity> app = bundle->instantiate("app", util::JSON());
        // The cast relies on the type asked for being the type found; the result is null when the
        // entity has no such component, which the next line checks.
        auto* scope = static_cast<ecs::ResourceScope*>(app->findComponent(ecs::ResourceScope::TYPE));
        ASSERT_TRUE(scope);
        // The list is read by position, from the second component of the root document, so putting
        // a component ahead of it breaks this line even if the fonts are unchanged.
        const util::JSON& fonts = root.get("comps")[1].get("data").getArray("fonts");
        std::set<std::string> ids;
        for (const util::JSON& font : fonts.getArray()) {
            ids.insert(font.getString("id"));
            EXPECT_TRUE(scope->getFont(font.getString("id"))) << font.getString("id");
            if (font.getString("type") == "system") {
                // The last entry of a system font's name list must be "DejaVu Sans", whatever
                // names come before it.
                EXPECT_EQ(font.getArray("name").back().getString(), "DejaVu Sans");
            }
        }
        EXPECT_TRUE(ids.count("FONT_SPACE_BASIC"));
    }
    ecs::host::detail::setContext(nullptr);
    EXPECT_EQ(complaints(*log), "");
}

TEST_F(GeneratedBundle, ParticleFilesBuildTheirEmittersFromSheetSprites) {
    loadSheets();
    for (const char* file : {"data/particles/scoreevent.json", "data/particles/scoresplash.json",
                             "data/particles/levelgauge.json"}) {
        SCOPED_TRACE(file);
        fx::ParticleSettings settings;
        fx::ParticleEffectImp effect;
        SheetSpriteLookup lookup(sprites);
        // Building the effect needs the sheets' sprites, hence loadSheets at the top of the test.
        ASSERT_NO_THROW(effect.init(settings, jsonFile(file), &lookup));
        EXPECT_EQ(lookup.missing, 0);
        EXPECT_EQ(effect.sprites.size(), 2u);
        EXPECT_FALSE(effect.emitters.empty());
        EXPECT_EQ(settings.shaderName.get(), "ptc");
        for (const lang::Ptr<game::Sprite>& sprite : effect.sprites) {
            // Asks each sprite for its name and looks up its sheet: the effect may draw from the
            // particle sheet only.
            EXPECT_EQ(spriteSheets[sprite->getName()], "data/sheets/pc/PARTICLE_EFFECTS_1.sheet.json");
        }
    }
    EXPECT_EQ(complaints(*log), "");
}

/// The sheets a screen has loaded when it instantiates each animation bundle.
std::map<std::string, std::vector<std::string>> animationSheets() {
    // The keys are the document names without folder or ending, and the values are sheet names in
    // the same short form.
    std::map<std::string, std::vector<std::string>> sheets = {
        {"MAIN_SCREEN_ANIM", {"MAIN_SCREEN_1", "MAIN_SCREEN_2", "MAIN_SCREEN_3"}},
        {"GREEN_GO_FLAG_ANIM", {"BIG_FLAG_1"}},
        {"GLIMMET_EFFECT", {"GLIMMET_EFFECT_1"}},
    };
    for (const bundlegen::KartContent& kart : bundlegen::Content::karts()) {
        // A kart's animation may use its own sheet and the first two garage sheets; a sprite on
        // "GARAGE_SCREEN_3" would fail.
        sheets[kart.colourCode + "_ANIM"] = {"KART_" + kart.colourCode + "_1", "GARAGE_SCREEN_1",
                                             "GARAGE_SCREEN_2"};
    }
    return sheets;
}

// The animation documents' names: their actions and targets, and every sprite they show on a sheet that the
// screen has loaded by then.
TEST_F(GeneratedBundle, AnimationDocumentsNameTheirActionsTargetsAndSprites) {
    loadSheets();
    const std::set<std::string> timelineTypes = {"CurveFloat",    "CurveFloat2", "LinearFloat",
                                                 "LinearFloat2",  "DiscreteInt", "DiscreteString",
                                                 "DiscreteSprite"};
    std::map<std::string, std::set<std::string>> expectedActions = {
        {"MAIN_SCREEN_ANIM", {"MAINSCREEN_ENTRY"}},
        {"GREEN_GO_FLAG_ANIM", {"GREEN_GO_FLAG_ANIM"}},
        {"GLIMMET_EFFECT", {"GLIMMET_EFFECT"}},
    };
    for (const bundlegen::KartContent& kart : bundlegen::Content::karts()) {
        // Two actions for each kart, one for each state, both beginning with its colour code.
        expectedActions[kart.colourCode + "_ANIM"] = {kart.colourCode + "_SCANNED_ENTRY",
                                                      kart.colourCode + "_UNSCANNED_ENTRY"};
    }
    for (const auto& [name, sheets] : animationSheets()) {
        SCOPED_TRACE(name);
        const util::JSON bundle = jsonFile("data/animations/pc/" + name + ".anim.json");
        EXPECT_EQ(bundle.getString("name"), name);
        std::set<std::string> children;
        for (const util::JSON& child : bundle.getArray("children")) {
            // Gathered before the actions are read, because an animation's targets are the names
            // of these children.
            children.insert(child.getString("name"));
            for (const util::JSON& comp : child.getArray("comps")) {
                if (comp.getString("type") != "ecs::Sprite") {
                    continue;
                }
                const std::string& sprite = comp.get("data").getString("sprite");
                // Must hold before the lookup below, as operator[] on a map adds an empty entry
                // for an unknown name instead of failing.
                ASSERT_TRUE(spriteSheets.count(sprite)) << sprite;
                const std::string sheet = spriteSheets[sprite];
                // Turns each short name into a full path to compare: "BIG_FLAG_1" becomes
                // "data/sheets/pc/BIG_FLAG_1.sheet.json".
                EXPECT_TRUE(std::any_of(sheets.begin(), sheets.end(),
                                        [&](const std::string& loaded) {
                                            return sheet == "data/sheets/pc/" + loaded + ".sheet.json";
                                        }))
                    << sprite << " is on " << sheet;
            }
        }
        // Points into the bundle's JSON once found and stays null if there is no animation
        // component; the bundle has to live as long as the pointer is used.
        const util::JSON* document = nullptr;
        for (const util::JSON& comp : bundle.getArray("comps")) {
            if (comp.getString("type") == "ecs::Animation") {
                document = &comp.get("data");
            }
        }
        ASSERT_TRUE(document);
        EXPECT_EQ(document->getString("version"), "0.8");
        std::set<std::string> actions;
        for (const auto& [action, body] : document->getObject("actions")) {
            actions.insert(action);
            // The levels go from action to clip to target to usage, and each usage holds one
            // timeline with a type and keyframes.
            for (const auto& [clip, clipBody] : body.getObject("clips")) {
                for (const auto& [target, usages] : clipBody.getObject("targets")) {
                    EXPECT_TRUE(children.count(target)) << target;
                    for (const auto& [usage, timeline] : usages.getObject()) {
                        EXPECT_TRUE(timelineTypes.count(timeline.getString("type"))) << usage;
                        EXPECT_FALSE(timeline.getArray("keyframes").empty()) << usage;
                    }
                }
            }
        }
        // Compares whole sets, so an extra action fails as well as a missing one.
        EXPECT_EQ(actions, expectedActions[name]);
    }
    // front() has no meaning on an empty table, hence the condition.
    if (!bundlegen::Content::karts().empty()) {
        const util::JSON kart = jsonFile(bundlegen::Content::karts().front().animationFile());
        std::set<std::string> children;
        for (const util::JSON& child : kart.getArray("children")) {
            children.insert(child.getString("name"));
        }
        // Names with the layer and number written out in full, checked on the first kart's
        // document as a sample.
        for (const char* entity :
             {"UNSCANNED_0.GARAGE_UI_DAZARIZI_BUTTON_L2", "AUDIOBUTTON1_3.GARAGE_AUDIO_ICONS_L0",
              "AUDIOBUTTON2_2.GARAGE_AUDIO_ICONS_L0", "AUDIOBUTTON3_1.GARAGE_AUDIO_ICONS_L0",
              "AUDIOBUTTON4_0.GARAGE_AUDIO_ICONS_L0"}) {
            EXPECT_TRUE(children.count(entity)) << entity;
        }
    }
}

TEST(GeneratedBundleSounds, ClipsDecodeAs44100Hz16BitAndLoopsKeepTheirExactLength) {
    for (const bundlegen::ClipRecipe& recipe : bundlegen::Content::sounds()) {
        SCOPED_TRACE(recipe.name);
        const std::string path = GENERATED_BUNDLE + "/data/audio/" + recipe.name + ".mp3";
        // ASSERT, since the reader below is built straight on this file.
        ASSERT_TRUE(exists(path));
        const lang::Ptr<io::InputStream> file = new io::FileInputStream(path);
        const lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(file, io::FILEFORMAT_MP3);
        EXPECT_EQ(reader->sampleRate(), 44100u);
        EXPECT_EQ(reader->bitsPerSample(), 16);
        const int channels = reader->channels();
        EXPECT_TRUE(channels == 1 || channels == 2) << channels;
        std::vector<char> buffer(65536);
        long long bytes = 0;
        for (int read = 0; (read = reader->readData(buffer.data(), static_cast<int>(bytes), 65536)) > 0;) {
            bytes += read;
        }
        // A frame is one 16-bit sample, 2 bytes, for each channel. A stereo clip of 176400 bytes
        // has 176400 / 4 = 44100 frames, one second at this rate.
        const long long frames = bytes / (2 * channels);
        // Makes the clip again from its recipe, giving the samples as they were before encoding;
        // the channel count and a loop's length are measured against them.
        const bundlegen::Pcm made = bundlegen::synthesise(recipe);
        EXPECT_EQ(channels, made.channels);
        if (recipe.loop) {
            // Whole periods in, the same number of frames out: the loop point stays where it was made.
            EXPECT_EQ(frames, static_cast<long long>(made.samples.size()) / made.channels);
        } else {
            // Other clips only have to be longer than 2205 frames, a twentieth of a second; MP3
            // coding may pad a clip, so its exact length is not tested.
            EXPECT_GT(frames, 44100 / 20);
        }
    }
}

TEST_F(GeneratedBundle, OneSheetDrawnInAGridShowsReadablePlaceholders) {
    open(1024, 768);
    io::detail::setBundlePath(GENERATED_BUNDLE + "/");
    const lang::Ptr<game::SheetLoader> loader = new game::SheetLoaderJSON;
    const std::string sheetFile = "data/sheets/pc/KART_ICONS_1.sheet.json";
    const lang::Ptr<game::SpriteSheet> sheet = loader->loadSheet(context.get(), sheetFile);
    const std::vector<std::string> names = spriteNamesOf(sheetFile);
    // Twenty-six icons fit the grid of 7 columns and 4 rows, which has 28 cells; the last two stay
    // empty.
    ASSERT_EQ(names.size(), 26u);

    // Opaque grey with equal red, green and blue, so it reads back as the same bytes whatever the
    // order of the colour channels.
    const std::uint32_t background = 0xFF808080;
    clearFrame(background);
    const int columns = 7;
    // Whole-number division gives 146, so the columns cover 1022 of the 1024 pixels and a strip of
    // 2 is left at the right edge, which stays background.
    const int cellWidth = 1024 / columns;
    const int cellHeight = 768 / 4;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Gives the middle of the cell. Sprite 8 is in column 1 and row 1, so x is 1.5 * 146 = 219
        // and y is 1.5 * 192 = 288.
        const float x = (static_cast<int>(i) % columns + 0.5f) * cellWidth;
        const float y = (static_cast<int>(i) / columns + 0.5f) * cellHeight;
        sheet->getSprite(names[i])->drawScaled(context.get(), x, y, 1, 1,
                                               game::Anchor(game::Anchor::VCENTER, game::Anchor::HCENTER));
    }
    context->present();
    // The folder may not be there yet, and the picture is written into it two lines further down.
    bundlegen::makeFolders(BUNDLEGEN_ARTEFACT_DIR);
    const std::string artefact = BUNDLEGEN_ARTEFACT_DIR "/KART_ICONS_1-grid.png";
    context->capture(artefact);

    // The check reads the file just written, so the picture kept for people to look at is the very
    // one that was tested.
    const gltest::Picture picture = gltest::readPng(artefact);
    ASSERT_EQ(picture.width, 1024);
    ASSERT_EQ(picture.height, 768);
    const gltest::Bytes grey = {0x80, 0x80, 0x80, 0xFF};
    std::vector<int> drawnPerCell(names.size(), 0);
    int drawn = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Only the exact background colour counts as untouched; the blended edge pixels of a
            // disc count as drawn.
            if (picture.at(x, y) == grey) {
                continue;
            }
            ++drawn;
            // The reverse of the placing above: pixel (219, 288) gives 288 / 192 * 7 + 219 / 146 =
            // 7 + 1 = 8. The row must be divided out before it is multiplied by the columns.
            const std::size_t cell = static_cast<std::size_t>(y / cellHeight * columns + x / cellWidth);
            // Pixels in the two empty cells have no entry in the list and count only towards the
            // total.
            if (cell < drawnPerCell.size()) {
                ++drawnPerCell[cell];
            }
        }
    }
    // The bound is 26 * 16384 / 2 = 212992 pixels, half of 26 squares with a side of 128.
    EXPECT_GT(drawn, 26 * 128 * 128 / 2) << "the discs cover most of their squares";
    for (std::size_t cell = 0; cell < names.size(); ++cell) {
        // Each icon on its own must reach 8192 pixels, so one blank icon cannot hide behind the
        // total. A full disc 128 across covers about 12870, well above the bound.
        EXPECT_GT(drawnPerCell[cell], 128 * 128 / 2) << names[cell];
    }
    EXPECT_EQ(complaints(*log), "");
}

} // namespace
