/*
 * Checks the process-wide entity host: swapping the root entity, adding and visiting systems,
 * resetting, and registering the library's component types on first use. Scene tests put probe
 * components on entities; the probes write attach, start, stop and detach entries into one shared
 * journal, which is compared with the expected order. Because the host, its factory and the
 * journal outlive a single test, tests reset or clear them around their own work. The registration
 * check needs a process where no type has been used yet, so it runs as a death test and reports
 * through its exit code and stderr.
 */
#include "SceneSupport.h"

#include <cstdio>
#include <cstdlib>
#include <ecs/EntityEvent.h>
#include <ecs/Tag.h>
#include <ecs/Transform.h>
#include <ecs/layout/CanvasLayout.h>
#include <fx/ParticleEffectSystem.h>
#include <lang/WeakPtr.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>

namespace {

using ecs::Entity;
using lang::Ptr;
using test::journal;
using Journal = std::vector<std::string>;

TEST(HostRoot, InstallingASecondRootDropsTheFirstBeforeTheSecondAttaches) {
    ecs::host::reset();
    ecs::host::getComponentFactory().registerCreator("test::Probe", &test::createProbe);
    journal().clear();
    lang::WeakPtr<Entity> first;
    {
        // This reference ends with the block, so afterwards the host is what keeps the first tree
        // alive and the weak pointer can show when it lets go.
        const Ptr<Entity> root = new Entity("first");
        root->addComponent(new test::Probe);
        root->addChild(new Entity("firstChild"))->addComponent(new test::Probe);
        first = root;
        ecs::host::detail::setRootEntity(root.get());
    }
    EXPECT_EQ(ecs::host::getEntityRoot(), first.lock().get());
    // The whole tree attaches before any entity starts, and in both passes a parent comes before
    // its child.
    EXPECT_EQ(journal(), (Journal{"attach first", "attach firstChild", "start first", "start firstChild"}));

    journal().clear();
    const Ptr<Entity> second = new Entity("second");
    // The components are named by type here, so the creator registered above under "test::Probe"
    // must be in place before this call. The two raw strings join into one JSON text, and the line
    // break inside the first is plain JSON whitespace.
    second->deserialize(support::parsed(R"({"comps": [{"type": "test::Probe"}],
                                         "children": [{"name": "child", )"
                                         R"("comps": [{"type": "test::Probe"}]}]})"));
    ecs::host::detail::setRootEntity(second.get());

    // Teardown runs children first, again in two full passes, stop and then detach. The old tree
    // finishes both before the new one attaches, so the two are never active together.
    EXPECT_EQ(journal(), (Journal{"stop firstChild", "stop first", "detach firstChild", "detach first",
                                  "attach second", "attach child", "start second", "start child"}));
    EXPECT_EQ(first.lock(), nullptr) << "the first tree is dropped";
    EXPECT_EQ(ecs::host::getEntityRoot(), second.get());
    EXPECT_EQ(second->firstChild()->state(), Entity::STARTED);

    // The local pointer still owns the second tree, so its state can be read after the host has
    // dropped it.
    ecs::host::detail::setRootEntity(nullptr);
    EXPECT_EQ(ecs::host::getEntityRoot(), nullptr);
    EXPECT_EQ(second->state(), Entity::DETACHED);
    journal().clear();
}

TEST(HostSystems, SecondSystemOfATypeIsRefusedWithAWarning) {
    ecs::host::reset();
    support::LogCapture log;
    const Ptr<ecs::TagSystem> first = new ecs::TagSystem;
    const Ptr<ecs::TagSystem> second = new ecs::TagSystem;
    ecs::host::addSystem(ecs::TagSystem::TYPE, first.get());
    // The first system registered for a type wins; a second one leaves the entry as it was.
    ecs::host::addSystem(ecs::TagSystem::TYPE, second.get());

    EXPECT_EQ(ecs::host::getSystem(ecs::TagSystem::TYPE), first.get());
    // The count of 1 is the local pointer's own reference.
    EXPECT_EQ(second->referenceCount(), 1) << "the host keeps no reference to the refused one";
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "",
                        "System with a same name already exists, returning without modifying the existing "
                        "system"),
              1);
    ecs::host::reset();
    EXPECT_EQ(ecs::host::getSystem(ecs::TagSystem::TYPE), nullptr);
}

TEST(HostSystems, AreVisitedInTheOrderTheirTypesWereFirstInterned) {
    ecs::host::reset();
    // Constructing the identifiers interns their names, so these three declarations fix the order
    // first, second, third. The systems are then added as third, first, tag, second, so a host
    // that visited in order of insertion would fail the comparison.
    const lang::Identifier first("test::FirstSystem");
    const lang::Identifier second("test::SecondSystem");
    const lang::Identifier third("test::ThirdSystem");
    // The array owns the systems, which keeps the raw pointers compared below valid. Index 3 is
    // the tag system, expected ahead of indexes 0, 1 and 2.
    const Ptr<ecs::System> systems[] = {new ecs::System, new ecs::System, new ecs::System,
                                        new ecs::TagSystem};
    ecs::host::addSystem(third, systems[2].get());
    ecs::host::addSystem(first, systems[0].get());
    ecs::host::addSystem(ecs::TagSystem::TYPE, systems[3].get());
    ecs::host::addSystem(second, systems[1].get());

    std::vector<ecs::System*> order;
    for (const auto& [type, system] : ecs::host::getSystems()) {
        order.push_back(system.get());
    }
    EXPECT_EQ(order, (std::vector<ecs::System*>{systems[3].get(), systems[0].get(), systems[1].get(),
                                                systems[2].get()}))
        << "the library's types come first, then in order of interning";
    ecs::host::reset();
}

class HostResetTest : public test::SceneTest {};

TEST_F(HostResetTest, ResetDetachesTheSceneBeforeDroppingTheSystems) {
    const Ptr<Entity> tagged = probed("tagged");
    tagged->addComponent(new ecs::Tag("t"));
    m_root->addChild(tagged.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(m_tagSystem->components().size(), 1u);
    // Drops the attach and start entries so that the journal holds just what the reset causes.
    journal().clear();

    support::LogCapture log;
    const lang::WeakPtr<ecs::TagSystem> system = m_tagSystem;
    // Gives up the fixture's reference; while it was held, the weak pointer could not expire and
    // the check after the reset would fail.
    m_tagSystem = nullptr;
    ecs::host::reset();

    EXPECT_EQ(journal(), (Journal{"stop tagged", "detach tagged"}));
    EXPECT_EQ(system.lock(), nullptr);
    EXPECT_TRUE(ecs::host::getSystems().empty());
    EXPECT_EQ(ecs::host::getEntityRoot(), nullptr);
    EXPECT_TRUE(log.records.empty()) << "the systems are destroyed empty";
    EXPECT_TRUE(ecs::host::getEntityHierarchyManager().entities().empty());
}

TEST(HostRegistry, KeepsTheContextAndHasNoScriptBindings) {
    // A made-up address that is only stored and compared here, never dereferenced. It is cleared
    // below so that it does not stay in the host after this test.
    auto* context = reinterpret_cast<gr::Context*>(0x10);
    ecs::host::detail::setContext(context);
    ecs::host::reset();
    EXPECT_EQ(ecs::host::getContext(), context);
    ecs::host::detail::setContext(nullptr);
    EXPECT_EQ(ecs::host::getContext(), nullptr);
    EXPECT_TRUE(ecs::host::getSwigInitFunctions().empty());
}

TEST(HostRegistry, FactoryCreatesTheLibraryTypesByName) {
    for (const char* name : {"ecs::Tag", "ecs::Transform", "ecs::EntityEvent", "ecs::TagSystem"}) {
        const Ptr<ecs::Component> component = ecs::host::getComponentFactory().create(name);
        // A fatal assertion, because the next line dereferences the component.
        ASSERT_NE(component, nullptr) << name;
        EXPECT_EQ(component->type().text(), name);
    }
    EXPECT_EQ(ecs::host::getComponentFactory().create("ecs::Nothing"), nullptr);
}

/// Runs in a process of its own, where nothing has used the ecs library yet; exits with 0 when the first
/// use registered the library's types in their order, with their log lines.
[[noreturn]] void registerInAFreshProcess() {
    // Runs in the child process, where the parent sees just the exit code and stderr, so a failure
    // prints its reason and exits at once. Code after a call to it can rely on the checked
    // condition.
    const auto fail = [](const std::string& what) {
        std::fprintf(stderr, "%s\n", what.c_str());
        std::exit(1);
    };
    // Capturing must begin before the first use, since registration writes the log lines checked
    // below.
    support::LogCapture log;
    // Its handle is the starting point from which the library's handles are counted.
    const lang::Identifier earlier("test::InternedBeforeTheLibrary");
    ecs::host::getSystems(); // the first use

    // Every type in the order its name is interned; bases that cannot be created by name log nothing.
    struct Type {
        const char* name;
        // A type with false here still takes a handle, so it counts in the handle check but not
        // among the expected log lines: 43 types give 42 lines.
        bool created;
    };
    const std::vector<Type> types{{"ecs::Animation", true},
                                  {"ecs::AudioListener", true},
                                  {"ecs::AudioSource", true},
                                  {"ecs::Bundle", true},
                                  {"ecs::Camera", true},
                                  {"ecs::Clickable", true},
                                  {"ecs::Draggable", true},
                                  {"ecs::ImageButton", true},
                                  {"ecs::Input", true},
                                  {"ecs::Label", true},
                                  {"ecs::Layer", true},
                                  {"ecs::Lua", true},
                                  {"ecs::OBB2D", true},
                                  {"ecs::Renderable", false},
                                  {"ecs::ResourceScope", true},
                                  {"ecs::ScaleButton", true},
                                  {"ecs::Scrollable", true},
                                  {"ecs::Sprite", true},
                                  {"ecs::StateMachine", true},
                                  {"ecs::StretchBox", true},
                                  {"ecs::Tag", true},
                                  {"ecs::Transform", true},
                                  {"ecs::EntityEvent", true},
                                  {"ecs::AnimationSystem", true},
                                  {"ecs::AudioSystem", true},
                                  {"ecs::BundleSystem", true},
                                  {"ecs::GraphicsSystem", true},
                                  {"ecs::InputSystem", true},
                                  {"ecs::LayerSystem", true},
                                  {"ecs::LayoutSystem", true},
                                  {"ecs::LuaSystem", true},
                                  {"ecs::ResourceSystem", true},
                                  {"ecs::StateMachineSystem", true},
                                  {"ecs::TagSystem", true},
                                  {"fx::ParticleEffect", true},
                                  {"fx::ParticleEffectSystem", true},
                                  {"ecs::Layout", true},
                                  {"ecs::Align", true},
                                  {"ecs::PaddingLayout", true},
                                  {"ecs::PivotLayout", true},
                                  {"ecs::StackLayout", true},
                                  {"ecs::Grid", true},
                                  {"ecs::CanvasLayout", true}};
    Journal lines;
    Journal functions;
    for (std::size_t i = 0; i < log.records.size(); ++i) {
        if (log.records[i].priority == lang::log::PRIORITY_INFO && log.records[i].tag.empty()) {
            lines.push_back(log.records[i].message);
            // Functions and records share an index, so both lists stay in step under the same
            // filter.
            functions.push_back(log.functions[i]);
        }
    }
    Journal expected;
    for (const Type& type : types) {
        if (type.created) {
            expected.push_back(std::string("Loading Component: ") + type.name);
        }
    }
    // Comparing whole lists catches missing, extra and misplaced lines. Passing it also means the
    // list is not empty, which front() and back() below need.
    if (lines != expected) {
        fail("log lines out of order");
    }
    // The expected name is a fixed prefix plus the type name without its colons, so
    // "ecs::Animation" ends in "ecsAnimation".
    if (functions.front() != "registerComponentType_implecsAnimation" ||
        functions.back() != "registerComponentType_implecsCanvasLayout") {
        fail("function fields: " + functions.front() + ", " + functions.back());
    }
    // Interned before the lookups below. A listed name that registration had missed would be
    // interned by its own lookup and get a handle after this one, which breaks the chain instead
    // of passing unnoticed.
    const lang::Identifier later("test::InternedAfterTheLibrary");
    std::uint32_t previous = earlier.handle();
    for (const Type& type : types) {
        const std::uint32_t handle = lang::Identifier(type.name).handle();
        // Handles must be consecutive: if the earlier identifier has handle 10, "ecs::Animation"
        // has 11 and "ecs::CanvasLayout" 53.
        if (handle != previous + 1) {
            fail(std::string("handle of ") + type.name + " does not follow its predecessor's");
        }
        previous = handle;
    }
    // The asset managers' types come last: bundles, then sprites, then animation clips.
    if (ecs::CanvasLayout::TYPE.get().handle() != previous ||
        lang::Identifier("ecs::resource::Bundle").handle() != previous + 1 ||
        lang::Identifier("game::Sprite").handle() != previous + 2 ||
        lang::Identifier("animation::Clip").handle() != previous + 3 || later.handle() != previous + 4) {
        fail("type identifiers out of order");
    }
    std::fprintf(stderr, "registered in order\n");
    std::exit(0);
}

TEST(RegistrationDeathTest, FirstUseRegistersTheTypesInOrder) {
    // The threadsafe style starts the test binary anew for the child, where a plain fork would
    // inherit whatever types earlier tests had already registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both the exit code and the stderr text must match, so a child that exits with 0 before
    // reaching the final message fails too.
    EXPECT_EXIT(registerInAFreshProcess(), testing::ExitedWithCode(0), "registered in order");
}

} // namespace
