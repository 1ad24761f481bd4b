/*
 * Exercises a resource scope as it turns a JSON document into systems, fonts, audio clips and
 * composite info, and writes the document back. Where files matter a test puts them in the
 * fixture's bundle folder, calls deserialize() or a create function, then checks lookups by id and
 * the records from serialize(). Fonts come from describingLoaders() and only tell their loader's
 * arguments, while clips are decoded from WAV bytes. Systems live in the shared host and media
 * loaders are static, so both outlast a scope and the fixture resets them around each test.
 */
#include "ResourceSupport.h"
#include "support/SoundFiles.h"

#include <audio/AudioClipCursor.h>
#include <audio/AudioOutput.h>
#include <ecs/AudioSystem.h>
#include <ecs/LayoutSystem.h>
#include <ecs/TagSystem.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>

namespace {

using ecs::ResourceScope;
using lang::Ptr;
using support::parsed;
using Journal = std::vector<std::string>;

const auto WARNING = lang::log::PRIORITY_WARNING;

class Scope : public test::ResourceTest {
protected:
    /// Writes the bundle file `name`: a 16-bit WAV of `frames` frames of noise.
    void writeWav(const std::string& name, int channels, unsigned rate, int frames = 2000) {
        // A fatal assertion leaves only this helper, so after a failed write the calling test runs
        // on without the file. The 16 must agree with the samples of noise16(): 2000 mono frames
        // make 4000 bytes of PCM.
        ASSERT_TRUE(support::writeBytes(
            m_folder / name, support::wavFile(channels, rate, 16, support::noise16(channels, frames))));
    }
};

/// Every byte of PCM `clip` delivers from the start.
support::Bytes readAll(audio::AudioClip& clip) {
    support::Bytes pcm;
    audio::AudioClipCursor cursor;
    unsigned char buffer[1024];
    // Only the `read` bytes delivered are appended, and zero or a negative result ends the loop. A
    // clip of 12000 bytes takes at least 12 reads: 11 of 1024 bytes and one of 736.
    for (int read; (read = clip.getData(buffer, sizeof buffer, cursor)) > 0;) {
        pcm.insert(pcm.end(), buffer, buffer + read);
    }
    return pcm;
}

// An entry without a name is stored under its type, so the second layout system needs its "name"
// to exist beside the first. The tag system entry collides with the one the fixture has already
// added, which gives the single warning.
TEST_F(Scope, SystemsAreMadeByTypeAndKeyedByNameOrType) {
    support::LogCapture log;
    m_scope->deserialize(parsed(R"({"systems": [
        {"type": "ecs::LayoutSystem", "data": {"sizeScaling": true}},
        {"type": "ecs::LayoutSystem", "name": "second"},
        {"type": "ecs::TagSystem"}]})"));
    EXPECT_NE(dynamic_cast<ecs::LayoutSystem*>(ecs::host::getSystem(ecs::LayoutSystem::TYPE)), nullptr);
    EXPECT_NE(dynamic_cast<ecs::LayoutSystem*>(ecs::host::getSystem(lang::Identifier("second"))), nullptr);
    EXPECT_EQ(ecs::host::getSystem(ecs::TagSystem::TYPE), m_tagSystem.get()); // the host keeps the first
    EXPECT_EQ(
        log.count(WARNING, "",
                  "System with a same name already exists, returning without modifying the existing system"),
        1);
}

// The exception leaves deserialize() before the clips are reached: "a" was never written, so
// opening it would have failed with another message. The second document shows that part of a
// type's name, "ecs::Tag" for ecs::TagSystem, does not match.
TEST_F(Scope, AnUnknownSystemTypeStopsTheDocument) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"systems": [{"type": "test::NoSystem"}], "audioclips": [{"id": "a", "stream": true, )"
         R"("filename": "a"}]})",
         "Failed to find system: \"test::NoSystem\""},
        {R"({"systems": [{"type": "ecs::Tag"}]})", "Failed to find system: \"ecs::Tag\""},
    };
    for (const auto& [document, message] : cases) {
        try {
            m_scope->deserialize(parsed(document));
            // Reached only when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << document;
        } catch (const lang::Exception& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    EXPECT_EQ(m_scope->getAudioClip("a"), nullptr);
}

// Three colour numbers are red, green and blue at full alpha. Four put alpha first, so [128, 255,
// 0, 0] becomes 80FF0000. The list of two, like a missing colour, gives opaque white.
TEST_F(Scope, SystemFontsTakeTheirColourAndTheFirstOfferedName) {
    // The document's order of names decides, not this one: "argb" passes over "Fancy", which is
    // not offered, and takes "Serif" although "Sans" stands first here. When no name is offered
    // the font is still made, with an empty name.
    test::offeredFonts() = {"Sans", "Serif"};
    m_scope->deserialize(parsed(R"({"fonts": [
        {"type": "system", "id": "red", "size": 12, "color": [255, 0, 0], "name": "Sans"},
        {"type": "system", "id": "argb", "size": 12, "color": [128, 255, 0, 0], "name": ["Fancy", "Serif", )"
        R"("Sans"]},
        {"type": "system", "id": "short", "size": 12, "color": [1, 2], "name": ["Fancy"]},
        {"type": "system", "id": "plain", "size": 9},
        {"type": "vector", "id": "other"}]})"));
    const std::pair<const char*, const char*> cases[] = {
        {"red", "system Sans/12/FFFF0000"},
        {"argb", "system Serif/12/80FF0000"},
        {"short", "system /12/FFFFFFFF"},
        {"plain", "system /9/FFFFFFFF"},
        {"other", "null"},
    };
    for (const auto& [id, made] : cases) {
        // describe() casts without a check, so it may be given only fonts made by
        // describingLoaders(), or null.
        EXPECT_EQ(test::describe(m_scope->getFont(id)), made) << id;
    }
}

TEST_F(Scope, ABitmapFontIsLoadedWhenItIsFirstAskedFor) {
    ::mkdir((m_folder / "fonts").c_str(), 0700);
    write("fonts/late.dat", "font");
    int loads = 0;
    ResourceScope::MediaLoaders counting = test::describingLoaders();
    // The capture copies the old loader before the assignment replaces it, so the lambda calls
    // that loader and not itself.
    counting.bitmapFont = [&loads, describing = counting.bitmapFont](gr::Context* context,
                                                                    const std::string& file) {
        ++loads;
        return describing(context, file);
    };
    ResourceScope::setMediaLoaders(counting);
    m_scope->deserialize(
        parsed(R"({"fonts": [{"type": "bitmap", "id": "late", "filename": "fonts/late.dat"}]})"));
    EXPECT_EQ(loads, 0) << "a scene's start does not wait for its fonts";
    EXPECT_EQ(test::describe(m_scope->getFont("late")), "bitmap fonts/late.dat");
    // The base name of the file is "late", an id already registered, so the cached font is
    // returned.
    EXPECT_EQ(m_scope->createBitmapFont("fonts/late.dat"), m_scope->getFont("late"));
    EXPECT_EQ(loads, 1) << "loaded once";
    // The count stays at 1 afterwards, so the missing file is noticed without calling the loader.
    EXPECT_THROW(m_scope->deserialize(parsed(R"({"fonts": [{"type": "bitmap", "id": "gone",
                                                            "filename": "fonts/gone.dat"}]})")),
                 io::IOException)
        << "a missing file fails the scene at once";
    EXPECT_EQ(loads, 1);
    // The counting loader refers to the local `loads`, so it is taken out before that variable
    // ends.
    ResourceScope::setMediaLoaders(test::describingLoaders());
}

// createBitmapFont() drops folder and extension to get the id: "fonts/big.dat" and "other/big.fnt"
// both become "big", and the font registered first answers for both. Bitmap and system fonts share
// one set of ids.
TEST_F(Scope, BitmapFontsAreKeyedByBaseNameAndDuplicatesAreSkipped) {
    ::mkdir((m_folder / "fonts").c_str(), 0700);
    ::mkdir((m_folder / "other").c_str(), 0700);
    write("fonts/big.dat", "font");
    write("other/big.fnt", "font");
    support::LogCapture log;
    m_scope->deserialize(parsed(R"({"fonts": [{"type": "bitmap", "id": "big", "filename": "fonts/big.dat"},
                                             {"type": "system", "id": "big", "size": 3}]})"));
    EXPECT_EQ(log.count(WARNING, "", "Font with same ID already exists, preventing overwrite"), 1);
    EXPECT_EQ(test::describe(m_scope->getFont("big")), "bitmap fonts/big.dat");

    ResourceScope::Font* const made = m_scope->createBitmapFont("fonts/big.dat");
    EXPECT_EQ(m_scope->createBitmapFont("other/big.fnt"), made);
    // The two records are the document's own entries, the skipped system font included. Getting an
    // existing font adds none.
    EXPECT_EQ(m_scope->serialize().get("fonts").getArray().size(), 2u); // no record added

    // This scope is on no entity and has read no document, so the record it writes comes from
    // createBitmapFont() alone, with the id taken from the file name.
    const Ptr<ResourceScope> fresh = new ResourceScope;
    EXPECT_EQ(test::describe(fresh->createBitmapFont("fonts/big.dat")), "bitmap fonts/big.dat");
    EXPECT_EQ(fresh->serialize(),
              parsed(R"({"fonts": [{"id": "big", "type": "bitmap", "filename": "fonts/big.dat"}]})"));
}

// getFont() looks only in its own scope, so `inner` does not see the root's "body". findNearest()
// starts at the entity itself and then goes through its parents: `label` has no scope and gets the
// one of `page`.
TEST_F(Scope, LookupsNeverClimbButTheNearestScopeIsFoundUpTheTree) {
    test::offeredFonts() = {"Sans"};
    m_scope->deserialize(
        parsed(R"({"fonts": [{"type": "system", "id": "body", "size": 1, "name": "Sans"}]})"));
    const Ptr<ecs::Entity> page = new ecs::Entity("page");
    const Ptr<ResourceScope> inner = new ResourceScope;
    // A plain component ahead of the scope makes the search look past the first component.
    page->addComponent(new ecs::Component);
    page->addComponent(inner.get());
    const Ptr<ecs::Entity> label = new ecs::Entity("label");
    label->setParent(page.get());
    m_root->addChild(page.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(ResourceScope::findNearest(label.get()), inner.get());
    EXPECT_EQ(ResourceScope::findNearest(page.get()), inner.get());
    EXPECT_EQ(ResourceScope::findNearest(m_root.get()), m_scope.get());
    EXPECT_EQ(inner->getFont("body"), nullptr);
    EXPECT_NE(m_scope->getFont("body"), nullptr);
    EXPECT_EQ(inner->getResourceSystem(), resourceSystem());
}

// Loading the clips must not add a second record for each, and the unrelated member "custom" has
// to survive the round trip.
TEST_F(Scope, ClipsReadFromTheDocumentAreListedOnceWhenWrittenBack) {
    writeWav("click.wav", 1, 22050);
    writeWav("m.wav", 2, 11025);
    const util::JSON document =
        parsed(R"({"audioclips": [{"id": "click", "stream": false, "filename": "click.wav"},
                                                          {"id": "music", "stream": true, )"
                                                          R"("filename": "m.wav"}],
                                           "custom": {"kept": true}})");
    m_scope->deserialize(document);
    ASSERT_NE(m_scope->getAudioClip("click"), nullptr);
    ASSERT_NE(m_scope->getAudioClip("music"), nullptr);
    EXPECT_EQ(m_scope->getAudioClip("click")->sampleRate(), 22050u);
    EXPECT_EQ(m_scope->getAudioClip("music")->channels(), 2);
    EXPECT_EQ(m_scope->serialize(), document);

    support::LogCapture log;
    const Ptr<ResourceScope> reread = new ResourceScope;
    reread->deserialize(m_scope->serialize());
    EXPECT_TRUE(log.records.empty());
    EXPECT_EQ(reread->serialize(), document);
}

// Within a document the first clip of an id stays, while createAudioClip() replaces the registered
// one and stops it. The files used for "click" have different sample rates, so the rate tells
// which one is in place.
TEST_F(Scope, AReplacedClipStopsPlayingAndEveryCreationIsRecorded) {
    writeWav("a.wav", 1, 8000);
    writeWav("b.wav", 1, 12000);
    writeWav("c.wav", 1, 16000);
    writeWav("d.wav", 1, 24000);
    writeWav("other.wav", 2, 16000);
    m_scope->deserialize(parsed(R"({"systems": [{"type": "ecs::AudioSystem"}],
                                    "audioclips": [{"id": "click", "stream": false, "filename": "a.wav"},
                                                   {"id": "click", "stream": true, "filename": "b.wav"},
                                                   {"id": "other", "stream": true, )"
                                                   R"("filename": "other.wav"}]})"));
    auto* const system = dynamic_cast<ecs::AudioSystem*>(ecs::host::getSystem(ecs::AudioSystem::TYPE));
    ASSERT_NE(system, nullptr);
    system->activateAudio(true);
    audio::AudioOutput* const output = system->getAudioOutput();
    // Holding the clips here keeps the pointers valid for isClipPlaying() after the scope has
    // replaced them.
    const Ptr<audio::AudioClip> first = m_scope->getAudioClip("click");
    const Ptr<audio::AudioClip> other = m_scope->getAudioClip("other");
    EXPECT_EQ(first->sampleRate(), 8000u) << "the first registration of an id stays";
    ASSERT_GE(output->playClip(first, 1.0f, true, 0), 0);
    ASSERT_GE(output->playClip(other, 1.0f, true, 1), 0);

    const Ptr<audio::AudioClip> second = m_scope->createAudioClip("c.wav", "click", true);
    EXPECT_FALSE(output->isClipPlaying(first.get()));
    ASSERT_GE(output->playClip(second, 1.0f, true, 0), 0);
    m_scope->createAudioClip("d.wav", "click", false);
    EXPECT_FALSE(output->isClipPlaying(second.get()));
    EXPECT_TRUE(output->isClipPlaying(other.get())) << "only the replaced clip stops";
    EXPECT_EQ(m_scope->getAudioClip("click")->sampleRate(), 24000u);
    // Three document entries, the duplicate included, plus two creations: a replaced clip keeps
    // its record, and the newest stands last, at index 4.
    EXPECT_EQ(m_scope->serialize().get("audioclips").getArray().size(), 5u);
    EXPECT_EQ(m_scope->serialize().get("audioclips")[4],
              parsed(R"({"filename": "d.wav", "id": "click", "stream": false})"));
}

TEST_F(Scope, TheDefaultClipLoaderDecodesBundleFilesStreamedOrWhole) {
    // 3000 frames of two 16-bit channels are 3000 x 2 x 2 = 12000 bytes, which dataSize() must
    // report for both ways of loading.
    const support::Bytes pcm = support::noise16(2, 3000);
    ASSERT_TRUE(support::writeBytes(m_folder / "tone.wav", support::wavFile(2, 22050, 16, pcm)));
    ResourceScope::setMediaLoaders({});
    audio::AudioClip* const streamed = m_scope->createAudioClip("tone.wav", "streamed", true);
    audio::AudioClip* const whole = m_scope->createAudioClip("tone.wav", "whole", false);
    for (audio::AudioClip* clip : {streamed, whole}) {
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->channels(), 2);
        EXPECT_EQ(clip->bitsPerSample(), 16);
        EXPECT_EQ(clip->sampleRate(), 22050u);
        EXPECT_EQ(clip->dataSize(), int(pcm.size()));
        EXPECT_EQ(readAll(*clip), pcm);
    }
    // Only the whole clip is read again after the file is emptied, since a streamed one may still
    // depend on it.
    write("tone.wav", "");
    EXPECT_EQ(readAll(*whole), pcm) << "a clip decoded whole no longer needs its file";
}

// A missing file raises io::IOException and unreadable contents a lang::Exception, streamed or
// not. The scope must be unchanged after each attempt, as all of them use the id "x".
TEST_F(Scope, AClipThatCannotBeLoadedIsNeitherRegisteredNorRecorded) {
    write("bad.wav", "RIFF, but not a wave file");
    write("empty.wav", "");
    const struct {
        const char* file;
        bool stream;
        bool missing;
    } cases[] = {
        {"missing.wav", true, true}, {"missing.wav", false, true}, {"bad.wav", true, false},
        {"bad.wav", false, false},   {"empty.wav", true, false},   {"empty.wav", false, false},
    };
    for (const auto& c : cases) {
        if (c.missing) {
            EXPECT_THROW(m_scope->createAudioClip(c.file, "x", c.stream), io::IOException) << c.file;
        } else {
            EXPECT_THROW(m_scope->createAudioClip(c.file, "x", c.stream), lang::Exception) << c.file;
        }
        EXPECT_EQ(m_scope->getAudioClip("x"), nullptr) << c.file;
    }
    EXPECT_EQ(m_scope->serialize(), util::JSON());
}

// A system already in the host is returned without a record. An unknown type gives null here,
// whereas deserialize() throws for it.
TEST_F(Scope, CreateSystemRecordsOnlyWhatItMakes) {
    EXPECT_EQ(m_scope->createSystem("ecs::TagSystem"), m_tagSystem.get());
    EXPECT_EQ(m_scope->createSystem("test::NoSystem"), nullptr);
    ecs::System* const layout = m_scope->createSystem("ecs::LayoutSystem");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(ecs::host::getSystem(ecs::LayoutSystem::TYPE), layout);
    EXPECT_EQ(m_scope->createSystem("ecs::LayoutSystem"), layout);
    EXPECT_EQ(m_scope->serialize(), parsed(R"({"systems": [{"type": "ecs::LayoutSystem"}]})"));
}

TEST_F(Scope, CompositeInfoIsKeptForNonEmptyObjectsOfSheetFiles) {
    write("hero.json", R"({"compos": {"hero": {"items": [], "sheet": "hero.png"}}})");
    write("empty.json", R"({"compos": {}})");
    write("none.json", R"({})");
    // "hero.png" was never written, yet reading the document raises no error. It ends up without
    // info, like the files whose "compos" is empty or absent.
    m_scope->deserialize(parsed(R"({"compos": ["hero.json", "empty.json", "none.json", "hero.png"]})"));
    ASSERT_NE(m_scope->getCompositeInfo("hero.json"), nullptr);
    EXPECT_TRUE(m_scope->getCompositeInfo("hero.json")->has("hero"));
    for (const char* file : {"empty.json", "none.json", "hero.png"}) {
        EXPECT_EQ(m_scope->getCompositeInfo(file), nullptr) << file;
    }
}

// An absent member raises KeyNotFound and one of the wrong type BadType; the flag in the table
// picks between them. The text "yes" is not converted to a bool, and as "f" does not exist, the
// type must be checked before the file is opened.
TEST_F(Scope, RequiredMembersAndStringListsAreChecked) {
    const std::pair<const char*, bool> cases[] = {
        {R"({"systems": [{"name": "x"}]})", true},
        {R"({"sheets": [1]})", false},
        {R"({"compos": [true]})", false},
        {R"({"fonts": [{"type": "system", "id": "x"}]})", true},
        {R"({"fonts": [{"type": "bitmap", "id": "x"}]})", true},
        {R"({"audioclips": [{"id": "x", "stream": "yes", "filename": "f"}]})", false},
        {R"({"audioclips": [{"id": "x", "stream": true}]})", true},
    };
    for (const auto& [document, missing] : cases) {
        if (missing) {
            EXPECT_THROW(m_scope->deserialize(parsed(document)), util::JSON::KeyNotFound) << document;
        } else {
            EXPECT_THROW(m_scope->deserialize(parsed(document)), util::JSON::BadType) << document;
        }
    }
}

// "f.dat" was never written either, so the absent loader is reported ahead of the absent file, and
// no record is left behind.
TEST_F(Scope, WithoutLoadersFontsFailByName) {
    ResourceScope::setMediaLoaders({});
    try {
        m_scope->createBitmapFont("f.dat");
        ADD_FAILURE();
    } catch (const lang::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "No bitmap font loader is set to load \"f.dat\"");
    }
    EXPECT_EQ(m_scope->serialize(), util::JSON());
}

} // namespace
