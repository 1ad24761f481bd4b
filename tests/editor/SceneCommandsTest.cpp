// The console commands that change the scene, typed into an editor on host.app.debug: createEntity,
// addComponent, remove and move, and the printing of what the mirror shows.

#include "EditorScene.h"

#include <ecs/App.h>
#include <ecs/Component.h>
#include <ecs/Entity.h>
#include <ecs/Sprite.h>
#include <ecs/Transform.h>
#include <editor/Editor.h>
#include <editor/Table.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <string>
#include <support/LogCapture.h>
#include <vector>

namespace {

class SceneCommandsTest : public editortest::EditorScene {
protected:
    // The base set-up has to run first, because `app`, which addEditor() is given here, comes from
    // the base class.
    void SetUp() override {
        EditorScene::SetUp();
        debug = addEditor(app);
    }

    /// The id of the table at `path`, or -1.
    int idAt(const std::string& path) const {
        // The value -1 is also what a refused command gives as its result. A test that compares a
        // result with idAt() should therefore compare the replies or the table too, or a missing
        // table and a failed command would agree with each other.
        const editor::Table* found = table(path);
        return found ? found->id() : -1;
    }

    // The entity that the editor was started on, as addEditor() returned it. The fixture does not
    // delete it.
    ecs::Entity* debug = nullptr;
};

// The last name in the path is the entity to make and the part before it names the parent. The
// command's result is the id of the new entity's table, or -1 when it fails.
TEST_F(SceneCommandsTest, CreateEntityAddsANamedChildAndReportsItsTable) {
    int result = 0;
    std::vector<std::string> lines = reply("createEntity \"host.app.debug.child\"", &result);
    // The id has to be read before the second creation. From then on this path names the array,
    // and the first entity's table is found at child[0] under the same id.
    const int first = idAt("host.app.debug.child");
    EXPECT_EQ(lines, (std::vector<std::string>{"host.app.debug.<child> entity created.\n",
                                               "Entity db.host.app.debug.child attached. " +
                                                   std::to_string(first) + "\n"}));
    EXPECT_EQ(result, first);
    ecs::Entity* child = debug->findEntityByName("child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent(), debug);
    EXPECT_TRUE(child->isAttached());

    // The name is taken now, so the new table becomes item 1 of an array, and the reply gives the
    // path with its subscript.
    lines = reply("createEntity \"host.app.debug.child\"", &result);
    const int second = idAt("host.app.debug.child[1]");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Entity db.host.app.debug.child[1] attached. " + std::to_string(second) + "\n");
    EXPECT_EQ(result, second);
    EXPECT_EQ(idAt("host.app.debug.child[0]"), first) << "the first keeps its table";

    // In the first three lines the part before the last name leads to no entity's table: "child"
    // has no such part, and neither "host.app.debug.transform" nor "nowhere" exists here. The
    // fourth lacks the double quotes that make a path.
    const struct {
        const char* line;
        std::vector<std::string> replies;
    } refused[] = {
        {"createEntity \"child\"", {" <= ecs::Entity must be created under table of same type.\n"}},
        {"createEntity \"host.app.debug.transform.x\"",
         {" <= ecs::Entity must be created under table of same type.\n"}},
        {"createEntity \"nowhere.x\"", {" <= ecs::Entity must be created under table of same type.\n"}},
        {"createEntity child", {" <= Invalid path.\n"}},
        // Outside the editor's subtree: the entity is made, its table is not.
        {"createEntity \"host.app.outside\"",
         {"host.app.<outside> entity created.\n", "Failed to create entity host.app.<outside>.\n"}},
    };
    for (const auto& entry : refused) {
        EXPECT_EQ(reply(entry.line, &result), entry.replies) << entry.line;
        EXPECT_EQ(result, -1) << entry.line;
    }
    // The result -1 of the last line does not mean that nothing happened: the entity was made and
    // stays in the scene.
    EXPECT_NE(app->findEntityByName("outside"), nullptr);
}

// A component type can be typed in full, as ecs::Sprite, or by a short name, as transform. The
// path in the replies ends in the lower-case short name in both cases.
TEST_F(SceneCommandsTest, AddComponentCreatesAndAttachesByType) {
    int result = 0;
    EXPECT_EQ(reply("addComponent ecs::Sprite \"host.app.debug\"", &result),
              (std::vector<std::string>{"Component host.app.debug.sprite created.\n",
                                        "Component host.app.debug.sprite attached.\n"}));
    EXPECT_EQ(result, idAt("host.app.debug.sprite"));
    ecs::Component* sprite = debug->findComponent(ecs::Sprite::TYPE);
    ASSERT_NE(sprite, nullptr);
    // The table points at the component that the entity holds, not at a copy, so the two addresses
    // must be equal.
    EXPECT_EQ(table("host.app.debug.sprite")->data(), reinterpret_cast<unsigned long*>(sprite));

    EXPECT_EQ(reply("addComponent transform \"host.app.debug\"", &result),
              (std::vector<std::string>{"Component host.app.debug.transform created.\n",
                                        "Component host.app.debug.transform attached.\n"}));
    EXPECT_NE(table("host.app.debug.transform.local"), nullptr);

    // The order of these lines counts in one place: the line that aims at "host.app.debug.sprite"
    // needs the sprite added above, so that its path leads to a table that is no entity. The line
    // with 3 for a type gives two messages, the first without a line break, and the comparison is
    // exact.
    const struct {
        const char* line;
        std::vector<std::string> replies;
    } refused[] = {
        {"addComponent float \"host.app\"", {" <= Type should be derived from ecs::Component.\n"}},
        {"addComponent nothing \"host.app\"", {" <= Expected component type.\n"}},
        {"addComponent 3 \"host.app\"", {"Expected type.", " <= Expected component type.\n"}},
        {"addComponent ecs::Renderable \"host.app.debug\"",
         {" <= Component type ecs::Renderable is abstract and can't be created.\n"}},
        {"addComponent ecs::Sprite \"host.app.debug.sprite\"",
         {" <= Component ecs::Sprite must be created under ecs::Entity.\n"}},
        {"addComponent ecs::Sprite host", {" <= Invalid path.\n"}},
        // A camera without layers refuses to attach: the command fails, and the program goes on.
        {"addComponent ecs::Camera \"host.app.debug\"",
         {"Component host.app.debug.camera created.\n",
          " <= Failed to create component of type ecs::Camera.\n"}},
    };
    for (const auto& entry : refused) {
        EXPECT_EQ(reply(entry.line, &result), entry.replies) << entry.line;
        EXPECT_EQ(result, -1) << entry.line;
    }
    // Delivers what is still pending after the failed camera, which must not stop the program
    // either.
    ecs::App::flushEvents(0);
}

// Removal works in two ways. Entities and components stay in the scene and in the mirror until
// ecs::App::flushEvents() runs, while a table with no scene object behind it goes during the
// command. The checks before and after the flush keep the two apart.
TEST_F(SceneCommandsTest, RemoveTakesEntitiesComponentsAndTablesOut) {
    reply("createEntity \"host.app.debug.gone\"");
    // Creating the same name twice makes "item" an array of two entities, which the removal by the
    // plain path below has to take out together.
    reply("createEntity \"host.app.debug.item\"");
    reply("createEntity \"host.app.debug.item\"");
    reply("addComponent ecs::Sprite \"host.app.debug\"");
    // The pointer serves only for the parent check before the flush. It must not be used after
    // that, when the entity has left the scene.
    ecs::Entity* gone = debug->findEntityByName("gone");

    // Starts at -1 so that the 0 expected below can only come from the command.
    int result = -1;
    EXPECT_EQ(reply("remove \"host.app.debug.gone\"", &result), std::vector<std::string>{});
    EXPECT_EQ(result, 0);
    EXPECT_NE(table("host.app.debug.gone"), nullptr) << "listed until the next flush";
    EXPECT_EQ(reply("remove \"host.app.debug.item\""), std::vector<std::string>{});
    EXPECT_EQ(reply("remove \"host.app.debug.sprite\""), std::vector<std::string>{});
    EXPECT_EQ(reply("remove \"host.app.debug.transform\""),
              std::vector<std::string>{" <= Path not found.\n"});
    EXPECT_EQ(reply("remove \"nowhere.x\""), std::vector<std::string>{" <= Path not found.\n"});
    // The command has been accepted, yet the entity still hangs below its parent: nothing has been
    // detached so far.
    EXPECT_EQ(gone->parent(), debug);
    ecs::App::flushEvents(0);

    EXPECT_EQ(table("host.app.debug.gone"), nullptr);
    EXPECT_EQ(debug->findEntityByName("gone"), nullptr);
    EXPECT_EQ(debug->findEntityByName("item"), nullptr) << "the entities of an array leave with it";
    // The array's own table may stay behind or go; both are accepted as long as no item is left in
    // it.
    EXPECT_EQ(table("host.app.debug.item") ? table("host.app.debug.item")->childCount() : 0u, 0u);
    EXPECT_EQ(debug->findComponent(ecs::Sprite::TYPE), nullptr);
    EXPECT_EQ(table("host.app.debug.sprite"), nullptr);

    // A table that refers to nothing of the scene goes at once.
    debug->addComponent(new ecs::Transform);
    // The new component's tables are looked up only after the pending events have been delivered.
    ecs::App::flushEvents(0);
    ASSERT_NE(table("host.app.debug.transform.local"), nullptr);
    EXPECT_EQ(reply("remove \"host.app.debug.transform.local\""), std::vector<std::string>{});
    EXPECT_EQ(table("host.app.debug.transform.local"), nullptr);
    // Only the table went. The component that it showed a part of stays on the entity.
    EXPECT_NE(debug->findComponent(ecs::Transform::TYPE), nullptr);
    EXPECT_EQ(reply("remove \"editor\""), std::vector<std::string>{});
    EXPECT_EQ(table("editor"), nullptr);
}

// A move takes the whole subtree along and shows in the scene and in the mirror without a flush.
// The result is the id of the table at the new path.
TEST_F(SceneCommandsTest, MoveReparentsAnEntityBelowAnotherMirroredOne) {
    reply("createEntity \"host.app.debug.a\"");
    reply("createEntity \"host.app.debug.b\"");
    reply("createEntity \"host.app.debug.a.inner\"");
    ecs::Entity* a = debug->findEntityByName("a");
    ecs::Entity* b = debug->findEntityByName("b");

    // The trace of the command is looked for in a capture of its own, since reply() returns an
    // empty list for a move that succeeds.
    support::LogCapture log;
    int result = 0;
    EXPECT_EQ(reply("move \"host.app.debug.a\" \"host.app.debug.b\"", &result), std::vector<std::string>{});
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "",
                        "Command: MOVE from 'host.app.debug.a' to 'host.app.debug.b'\n"),
              1);
    EXPECT_EQ(a->parent(), b);
    EXPECT_EQ(result, idAt("host.app.debug.b.a"));
    EXPECT_NE(table("host.app.debug.b.a.inner"), nullptr);
    EXPECT_EQ(table("host.app.debug.a"), nullptr);

    // These lines rely on the move above: `a` is below `b` now and `inner` below `a`, so moving
    // `b` to "host.app.debug.b.a.inner" would close a loop. "editor" and
    // "host.app.debug.ecs::Editor" are found but are no entities, which gives other messages than
    // the missing path "host.app.debug.x".
    const struct {
        const char* line;
        std::vector<std::string> replies;
    } refused[] = {
        {"move \"host.app.debug.b\" \"host.app.debug.b.a.inner\"",
         {" <= Can't move an entity under itself or its own children.\n"}},
        {"move \"host.app.debug.b\" \"host.app.debug.b\"",
         {" <= Can't move an entity under itself or its own children.\n"}},
        {"move \"host.app.debug.x\" \"host.app.debug.b\"", {" <= Source path not found.\n"}},
        {"move \"host.app.debug.b\" \"host.app.debug.x\"", {" <= Targets path not found.\n"}},
        {"move \"editor\" \"host.app.debug.b\"", {" <= Move supports tables of type ecs::Entity.\n"}},
        {"move \"host.app.debug.b\" \"host.app.debug.ecs::Editor\"",
         {" <= Move target must be of type ecs::Entity.\n"}},
        {"move b \"host.app\"",
         {" <= Invalid source path, expected path inside double quotes (\"<path>\").\n"}},
        {"move \"host.app.debug.b\" app",
         {" <= Invalid target path, expected path inside double quotes (\"<path>\").\n"}},
    };
    for (const auto& entry : refused) {
        EXPECT_EQ(reply(entry.line, &result), entry.replies) << entry.line;
        EXPECT_EQ(result, -1) << entry.line;
    }
    // The parent is checked before and after the flush, so that a refused move can neither act at
    // once nor leave something pending that acts later.
    EXPECT_EQ(b->parent(), debug) << "no change after a refusal";
    ecs::App::flushEvents(0);
    EXPECT_EQ(b->parent(), debug);

    // An item of an array is found below its new parent by the entity's name.
    reply("createEntity \"host.app.debug.item\"");
    reply("createEntity \"host.app.debug.item\"");
    EXPECT_EQ(reply("move \"host.app.debug.item[1]\" \"host.app.debug.b\"", &result),
              std::vector<std::string>{});
    // The new path has no subscript: `b` holds a single entity of that name, although it was item
    // 1 of the array it came from.
    EXPECT_EQ(result, idAt("host.app.debug.b.item"));
}

TEST_F(SceneCommandsTest, PrintAndListShowComponentTables) {
    debug->addComponent(new ecs::Transform);
    ecs::App::flushEvents(0);
    // Covers a component, a part of it and an entity, the last with both commands. Each line gets
    // its own capture, so a failure is counted for the line that caused it.
    for (const char* line : {"print \"host.app.debug.transform\"", "print \"host.app.debug.transform.local\"",
                             "print \"host.app.debug\"", "list \"host.app.debug\""}) {
        support::LogCapture log;
        EXPECT_EQ(editor->parse(line), 0) << line;
        EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "console", " <= Path not found.\n"), 0) << line;
    }
    support::LogCapture log;
    editor->parse("print \"host.app.debug.transform\"");
    // The component was added without setting anything, so the expected text consists of the
    // values a new ecs::Transform starts with.
    EXPECT_EQ(messages(log, "editor"), std::vector<std::string>{" == (ecs::Transform)( 0, 0 ),( 1, 1 ),0\n"});
}

} // namespace
