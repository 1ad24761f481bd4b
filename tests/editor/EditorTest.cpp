// The editor component: the mirror of the scene in its database, kept in step with the subtree, the console
// it adds, and what detaching and attaching again leave behind.

#include "EditorScene.h"

#include <ecs/App.h>
#include <ecs/Camera.h>
#include <ecs/Entity.h>
#include <ecs/EntityEvent.h>
#include <ecs/Sprite.h>
#include <ecs/Transform.h>
#include <editor/ConsoleLogger.h>
#include <editor/Editor.h>
#include <editor/TypeRegistry.h>
#include <editor/console/Console.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <vector>

namespace {

using editortest::EditorScene;

// The result serves only to compare addresses and is never read through. Components must be passed
// as ecs::Component*, since a cast to a base class can shift the address and the mirror is
// compared by that pointer.
unsigned long* dataOf(const void* object) {
    return reinterpret_cast<unsigned long*>(const_cast<void*>(object));
}

/// The names of the children of `table`, in order.
std::vector<std::string> childNames(const editor::Table* table) {
    // A null table gives an empty list, so a missing table fails a comparison with names but looks
    // the same as a childless one.
    std::vector<std::string> names;
    for (std::size_t index = 0; table && index < table->childCount(); ++index)
        names.push_back(table->child(index)->name().text());
    return names;
}

/// The number of children of `entity` named `name`.
int childrenNamed(const ecs::Entity* entity, const std::string& name) {
    // Counts direct children only; a comparison that holds adds 1.
    int count = 0;
    for (const ecs::Entity* child = entity->firstChild(); child; child = child->nextSibling())
        count += child->name() == name;
    return count;
}

using EditorComponentTest = EditorScene;

TEST_F(EditorComponentTest, AttachMirrorsTheAncestorsTheSubtreeAndTheConsole) {
    // Opened before the editor is added, because the paths of the ancestors are logged while it
    // attaches. Each must appear exactly once.
    support::LogCapture log;
    ecs::Entity* debug = addEditor(app);
    ASSERT_NE(editor, nullptr);

    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "", "Path: 'host'\n"), 1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "", "Path: 'host.app'\n"), 1);
    // The top level is compared in full: the meta tables come first, then the scene from its root,
    // although the editor sits two levels lower.
    EXPECT_EQ(childNames(&editor->db()), (std::vector<std::string>{"editor", "host"}));
    const struct {
        const char* path;
        const void* object;
    } mirrored[] = {
        {"host", root.get()},
        {"host.app", app},
        {"host.app.debug", debug},
        {"host.app.debug.ecs::Editor", static_cast<ecs::Component*>(editor)},
        {"host.app.debug.Entity event", debug->findComponent(ecs::EntityEvent::TYPE)},
        {"host.app.debug.console", editor->consoleEntity()},
    };
    for (const auto& expected : mirrored) {
        // The local variable already hides the fixture's `table` function in its own initialiser,
        // so the call needs `this->`.
        const editor::Table* table = this->table(expected.path);
        ASSERT_NE(table, nullptr) << expected.path;
        EXPECT_EQ(table->data(), dataOf(expected.object)) << expected.path;
    }
    EXPECT_TRUE(editor::sameType(table("host.app")->type(), editor::typeID<ecs::Entity>()));

    ecs::Entity* console = editor->consoleEntity();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->parent(), debug);
    EXPECT_EQ(childNames(table("host.app.debug.console")),
              (std::vector<std::string>{"console::Console", "editor::ConsoleLogger", "camera",
                                        "ecs::StateMachine"}));
    auto* camera = static_cast<ecs::Camera*>(console->findComponent(ecs::Camera::TYPE));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->layers(), std::vector<lang::Identifier>{lang::Identifier("editor")});
    auto* theConsole = static_cast<console::Console*>(console->findComponent(console::Console::TYPE));
    ASSERT_NE(theConsole, nullptr);
    // A parser that is set means the console hands its lines to the editor. Later tests check that
    // it is empty once the editor has gone.
    EXPECT_FALSE(theConsole->inputParser().empty());

    // A component the registry knows shows under its short name, with its properties below.
    debug->addComponent(new ecs::Transform);
    // The mirror follows the scene through queued events, so a change is flushed before its tables
    // are looked up.
    ecs::App::flushEvents(0);
    EXPECT_EQ(childNames(table("host.app.debug.transform")), std::vector<std::string>{"local"});
    EXPECT_NE(table("host.app.debug.transform.local"), nullptr);
}

TEST_F(EditorComponentTest, TheMirrorFollowsTheSubtree) {
    ecs::Entity* debug = addEditor(app);
    // These pointers keep the entities alive after they leave the tree, so `first` can still be
    // looked up once it is detached.
    const lang::Ptr<ecs::Entity> first = new ecs::Entity("item");
    const lang::Ptr<ecs::Entity> second = new ecs::Entity("item");
    const lang::Ptr<ecs::Entity> nameless = new ecs::Entity("");
    const lang::Ptr<ecs::Entity> dotted = new ecs::Entity("a.b");
    const lang::Ptr<ecs::Entity> a = new ecs::Entity("a");
    // "a" is added before "a.b" on purpose: if the dotted name were read as a path, its table
    // would land below the existing "a", which the check on the children of "a" would show.
    for (ecs::Entity* entity : {first.get(), second.get(), nameless.get(), a.get(), dotted.get()})
        debug->addChild(entity);
    ecs::App::flushEvents(0);

    // Two children of one name share an array; an empty name shows as "unnamed" in the mirror only; a name
    // that is no single path element still gets one table of its own, beside the tables of the others.
    editor::Table* items = table("host.app.debug.item");
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(items->isArray());
    EXPECT_EQ(childNames(items), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(items->child(1)->data(), dataOf(second.get()));
    ASSERT_NE(table("host.app.debug.unnamed"), nullptr);
    EXPECT_EQ(table("host.app.debug.unnamed")->data(), dataOf(nameless.get()));
    EXPECT_EQ(nameless->name(), "") << "the scene's entity keeps its name";
    // Looked up by entity, because the text "a.b" would be read as two path elements.
    EXPECT_EQ(editor->findTable(dotted.get())->name().text(), "a.b");
    EXPECT_EQ(childNames(table("host.app.debug.a")), std::vector<std::string>{}) << "a.b is not below a";

    // Two components of one type share an array; the one that leaves takes only its own item.
    const lang::Ptr<ecs::Sprite> sprite1 = new ecs::Sprite;
    const lang::Ptr<ecs::Sprite> sprite2 = new ecs::Sprite;
    a->addComponent(sprite1.get());
    a->addComponent(sprite2.get());
    ecs::App::flushEvents(0);
    ASSERT_NE(table("host.app.debug.a.sprite"), nullptr);
    EXPECT_TRUE(table("host.app.debug.a.sprite")->isArray());
    // Removing the first of two items shows the renumbering: sprite2 moves from item 1 to item 0,
    // and the table stays an array even with one item left.
    a->removeComponent(sprite1.get());
    ecs::App::flushEvents(0);
    ASSERT_NE(table("host.app.debug.a.sprite"), nullptr);
    EXPECT_EQ(childNames(table("host.app.debug.a.sprite")), std::vector<std::string>{"0"});
    EXPECT_EQ(table("host.app.debug.a.sprite[0]")->data(),
              dataOf(static_cast<ecs::Component*>(sprite2.get())));

    // The item of a detached entity goes; the one left takes the name "0".
    first->detachFromParent();
    ecs::App::flushEvents(0);
    // `items` was fetched before the detach and is used again here, so the array's table must
    // survive the loss of an item.
    EXPECT_EQ(childNames(items), std::vector<std::string>{"0"});
    EXPECT_EQ(items->child(0)->data(), dataOf(second.get()));
    // The lookup by entity must follow the renumbering too: `second` was item 1 and is now item 0.
    EXPECT_EQ(editor->findTable(second.get()), items->child(0));
    EXPECT_EQ(editor->findTable(first.get()), nullptr);

    // An entity outside the editor's subtree gets no table.
    app->addChild(new ecs::Entity("outside"));
    ecs::App::flushEvents(0);
    EXPECT_EQ(table("host.app.outside"), nullptr);
}

TEST_F(EditorComponentTest, DetachingEmptiesTheDatabaseAndAttachingAgainRebuildsItWithOneConsole) {
    ecs::Entity* debug = addEditor(app);
    // The fixture's `editor` is a plain pointer. This reference keeps the component alive while it
    // belongs to no entity, so that it can be inspected and attached again.
    const lang::Ptr<ecs::Editor> kept = editor;
    debug->addComponent(new ecs::Transform);
    ecs::App::flushEvents(0);

    debug->removeComponent(editor);
    ecs::App::flushEvents(0);
    EXPECT_EQ(editor->db().childCount(), 0u) << "meta tables included";
    EXPECT_EQ(childrenNamed(debug, "console"), 1) << "the console stays";

    debug->addComponent(editor);
    ecs::App::flushEvents(0);
    EXPECT_EQ(childrenNamed(debug, "console"), 1) << "and is used again";
    ASSERT_NE(table("editor.types.ecs::Transform.name"), nullptr);
    for (const char* path : {"host.app.debug.transform", "host.app.debug.Entity event",
                             "host.app.debug.ecs::Editor", "host.app.debug.console.console::Console"}) {
        // A second table under one name would turn the path into an array, so a path that is not
        // an array shows that the rebuild mirrored the object once.
        ASSERT_NE(table(path), nullptr) << path;
        EXPECT_FALSE(table(path)->isArray()) << path;
    }

    // Moved to another entity, the editor makes a console there, and the one left behind stops calling it.
    ecs::Entity* oldConsole = editor->consoleEntity();
    // Fetched while the editor is still on `debug`. The old console stays a child of `debug` after
    // the move, so the pointer remains valid for the check below.
    auto* oldInput = static_cast<console::Console*>(oldConsole->findComponent(console::Console::TYPE));
    debug->removeComponent(editor);
    ecs::Entity* other = app->addChild(new ecs::Entity("other"));
    // Flushed between removing and adding, so that the editor has finished detaching from `debug`
    // before it attaches to `other`.
    ecs::App::flushEvents(0);
    other->addComponent(editor);
    ecs::App::flushEvents(0);
    EXPECT_EQ(childrenNamed(other, "console"), 1);
    // With its parser cleared, the old console can no longer pass lines to an editor that now
    // works elsewhere.
    EXPECT_TRUE(oldInput->inputParser().empty());
    ASSERT_NE(table("host.app.other.ecs::Editor"), nullptr);
}

TEST_F(EditorComponentTest, AnEntityThatHasAnEventComponentAlreadyIsMirroredOnce) {
    ecs::Entity* debug = app->addChild(new ecs::Entity("debug"));
    debug->addComponent(new ecs::EntityEvent);
    debug->addChild(new ecs::Entity("child"))->addComponent(new ecs::Transform);
    // This flush delivers the events of the existing scene before there is an editor, so the
    // editor has to find these entities and components itself when it attaches.
    ecs::App::flushEvents(0);

    const lang::Ptr<ecs::Editor> added = new ecs::Editor;
    debug->addComponent(added.get());
    ecs::App::flushEvents(0);
    // `table` reads the fixture's `editor`, which `addEditor` sets in other tests, so it is set by
    // hand here.
    editor = added.get();
    for (const char* path :
         {"host.app.debug", "host.app.debug.ecs::Editor", "host.app.debug.Entity event",
          "host.app.debug.child", "host.app.debug.child.transform", "host.app.debug.console"}) {
        ASSERT_NE(table(path), nullptr) << path;
        // An object mirrored twice would have become an array. This matters most for "Entity
        // event", since the entity had that component before the editor came.
        EXPECT_FALSE(table(path)->isArray()) << path;
    }
}

// With no ancestors to mirror first, the root's table lies directly below the database and its
// component is found at "host.ecs::Editor".
TEST_F(EditorComponentTest, AnEditorOnTheRootMirrorsItDirectlyBelowTheDatabase) {
    root->addComponent(new ecs::Editor);
    ecs::App::flushEvents(0);
    editor = editorOf(root.get());
    ASSERT_NE(table("host"), nullptr);
    EXPECT_EQ(table("host")->data(), dataOf(root.get()));
    EXPECT_NE(table("host.app"), nullptr);
    EXPECT_NE(table("host.ecs::Editor"), nullptr);
}

TEST_F(EditorComponentTest, DestroyingTheEditorLeavesItsConsoleWithoutParser) {
    ecs::Entity* debug = addEditor(app);
    // Holds the console so that `input` stays valid whatever happens to the editor.
    const lang::Ptr<ecs::Entity> console = editor->consoleEntity();
    auto* input = static_cast<console::Console*>(console->findComponent(console::Console::TYPE));
    // Unlike the test that keeps a lang::Ptr to the editor, this one holds no reference, so
    // `editor` must not be used from here on. Only the console's side is checked.
    debug->removeComponent(editor);
    ecs::App::flushEvents(0);
    EXPECT_TRUE(input->inputParser().empty());
}

/// Scene data that names the editor, in a process where nothing registered it by hand; exits 0 when the
/// editor was made, logging its registration once.
void createTheEditorFromSceneDataInAFreshProcess() {
    // Started before the data is read, since reading it is what triggers the registration that is
    // counted below.
    support::LogCapture log;
    const lang::Ptr<ecs::Entity> entity = new ecs::Entity;
    try {
        entity->deserialize(support::parsed(R"({"name": "debug", "comps": [{"type": "ecs::Editor"}]})"));
    } catch (const std::exception& e) {
        // The reason goes to stderr, and exit code 1 makes the death test fail with that text,
        // where an uncaught exception would end in an abort.
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
    if (entity->findComponent(ecs::Editor::TYPE) == nullptr ||
        log.count(lang::log::PRIORITY_INFO, "", "Loading Component: ecs::Editor") != 1) {
        std::fprintf(stderr, "no editor, or not registered once\n");
        std::exit(1);
    }
    std::fprintf(stderr, "made by name\n");
    // The death test expects the process to end by itself; returning from the function would count
    // as a failure.
    std::exit(0);
}

TEST(EditorRegistrationDeathTest, SceneDataMakesTheEditorByNameWithNothingCalledFirst) {
    // In this style GoogleTest starts the test program anew for the child process and runs just
    // this test there. A plain fork would inherit whatever earlier tests had registered, as
    // EditorScene does in its set-up, and the test would prove nothing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(createTheEditorFromSceneDataInAFreshProcess(), testing::ExitedWithCode(0), "made by name");
}

// The path includes both ends: from `b` up to `a` it is "a.unnamed.b", without "root". An empty
// name is written as "unnamed" in the path only, and the entity keeps its empty name.
TEST(EntityPathTest, JoinsTheNamesFromTheRootDown) {
    const lang::Ptr<ecs::Entity> top = new ecs::Entity("root");
    ecs::Entity* a = top->addChild(new ecs::Entity("a"));
    ecs::Entity* unnamed = a->addChild(new ecs::Entity(""));
    ecs::Entity* b = unnamed->addChild(new ecs::Entity("b"));
    const struct {
        ecs::Entity* entity;
        ecs::Entity* root;
        const char* path;
    } cases[] = {
        {top.get(), top.get(), "root"},
        {b, top.get(), "root.a.unnamed.b"},
        {b, a, "a.unnamed.b"},
        {b, nullptr, "root.a.unnamed.b"}, // no root: up to the top
    };
    for (const auto& entry : cases) {
        // The text already in `out` must survive, which shows that the path is appended and does
        // not replace the string.
        std::string out = "x:";
        ecs::getEntityPath(entry.entity, entry.root, out);
        EXPECT_EQ(out, std::string("x:") + entry.path);
    }
    EXPECT_EQ(unnamed->name(), "");
}

} // namespace
