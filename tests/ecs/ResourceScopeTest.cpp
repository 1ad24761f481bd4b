#include "ResourceSupport.h"

#include <ecs/AudioSystem.h>
#include <ecs/LayoutSystem.h>
#include <ecs/TagSystem.h>
#include <gtest/gtest.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>

namespace {

using ecs::ResourceScope;
using lang::Ptr;
using support::parsed;
using Journal = std::vector<std::string>;

const auto WARNING = lang::log::PRIORITY_WARNING;

/// The instances stopped by the outputs of the audio systems, by clip description.
Journal& stopped() {
    static Journal clips;
    return clips;
}

class StopRecordingOutput : public ecs::AudioSystem::Output {
public:
    void startOutput() override {}
    void stopOutput() override {}
    void stopClip(lang::Object* clip) override { stopped().push_back(test::describe(clip)); }
};

class Scope : public test::ResourceTest {};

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

TEST_F(Scope, AnUnknownSystemTypeStopsTheDocument) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"systems": [{"type": "test::NoSystem"}], "audioclips": [{"id": "a", "stream": true, "filename": "a"}]})",
         "Failed to find system: \"test::NoSystem\""},
        {R"({"systems": [{"type": "ecs::Tag"}]})", "Failed to find system: \"ecs::Tag\""},
    };
    for (const auto& [document, message] : cases) {
        try {
            m_scope->deserialize(parsed(document));
            ADD_FAILURE() << document;
        } catch (const lang::Exception& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    EXPECT_EQ(m_scope->getAudioClip("a"), nullptr);
}

TEST_F(Scope, SystemFontsTakeTheirColourAndTheFirstOfferedName) {
    test::offeredFonts() = {"Sans", "Serif"};
    m_scope->deserialize(parsed(R"({"fonts": [
        {"type": "system", "id": "red", "size": 12, "color": [255, 0, 0], "name": "Sans"},
        {"type": "system", "id": "argb", "size": 12, "color": [128, 255, 0, 0], "name": ["Fancy", "Serif", "Sans"]},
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
        EXPECT_EQ(test::describe(m_scope->getFont(id)), made) << id;
    }
}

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
    EXPECT_EQ(m_scope->serialize().get("fonts").getArray().size(), 2u); // no record added

    const Ptr<ResourceScope> fresh = new ResourceScope;
    EXPECT_EQ(test::describe(fresh->createBitmapFont("fonts/big.dat")), "bitmap fonts/big.dat");
    EXPECT_EQ(fresh->serialize(),
              parsed(R"({"fonts": [{"id": "big", "type": "bitmap", "filename": "fonts/big.dat"}]})"));
}

TEST_F(Scope, LookupsNeverClimbButTheNearestScopeIsFoundUpTheTree) {
    test::offeredFonts() = {"Sans"};
    m_scope->deserialize(
        parsed(R"({"fonts": [{"type": "system", "id": "body", "size": 1, "name": "Sans"}]})"));
    const Ptr<ecs::Entity> page = new ecs::Entity("page");
    const Ptr<ResourceScope> inner = new ResourceScope;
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

TEST_F(Scope, ClipsReadFromTheDocumentAreListedOnceWhenWrittenBack) {
    const util::JSON document =
        parsed(R"({"audioclips": [{"id": "click", "stream": false, "filename": "click.wav"},
                                                          {"id": "music", "stream": true, "filename": "m.mp3"}],
                                           "custom": {"kept": true}})");
    m_scope->deserialize(document);
    EXPECT_EQ(test::describe(m_scope->getAudioClip("click")), "clip click.wav whole");
    EXPECT_EQ(test::describe(m_scope->getAudioClip("music")), "clip m.mp3 stream");
    EXPECT_EQ(m_scope->serialize(), document);

    support::LogCapture log;
    const Ptr<ResourceScope> reread = new ResourceScope;
    reread->deserialize(m_scope->serialize());
    EXPECT_TRUE(log.records.empty());
    EXPECT_EQ(reread->serialize(), document);
}

TEST_F(Scope, AReplacedClipStopsPlayingAndEveryCreationIsRecorded) {
    ecs::AudioSystem::setOutputFactory([](const ecs::AudioSystem::Configuration&) {
        return lang::Ptr<ecs::AudioSystem::Output>(new StopRecordingOutput);
    });
    stopped().clear();
    m_scope->deserialize(parsed(R"({"systems": [{"type": "ecs::AudioSystem"}],
                                    "audioclips": [{"id": "click", "stream": false, "filename": "a.wav"},
                                                   {"id": "click", "stream": true, "filename": "b.wav"}]})"));
    EXPECT_EQ(test::describe(m_scope->getAudioClip("click")), "clip a.wav whole");
    m_scope->createAudioClip("c.wav", "click", true);
    m_scope->createAudioClip("d.wav", "click", false);
    EXPECT_EQ(stopped(), (Journal{"clip a.wav whole", "clip c.wav stream"}));
    EXPECT_EQ(test::describe(m_scope->getAudioClip("click")), "clip d.wav whole");
    EXPECT_EQ(m_scope->serialize().get("audioclips").getArray().size(), 4u);
    EXPECT_EQ(m_scope->serialize().get("audioclips")[3],
              parsed(R"({"filename": "d.wav", "id": "click", "stream": false})"));
    ecs::AudioSystem::setOutputFactory({});
}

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
    m_scope->deserialize(parsed(R"({"compos": ["hero.json", "empty.json", "none.json", "hero.png"]})"));
    ASSERT_NE(m_scope->getCompositeInfo("hero.json"), nullptr);
    EXPECT_TRUE(m_scope->getCompositeInfo("hero.json")->has("hero"));
    for (const char* file : {"empty.json", "none.json", "hero.png"}) {
        EXPECT_EQ(m_scope->getCompositeInfo(file), nullptr) << file;
    }
}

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

TEST_F(Scope, WithoutLoadersFontsAndClipsFailByName) {
    ResourceScope::setMediaLoaders({});
    EXPECT_THROW(m_scope->createAudioClip("a.wav", "a", true), lang::Exception);
    try {
        m_scope->createBitmapFont("f.dat");
        ADD_FAILURE();
    } catch (const lang::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "No bitmap font loader is set to load \"f.dat\"");
    }
    EXPECT_EQ(m_scope->serialize(), util::JSON());
}

} // namespace
