/*
 * Builds the editor's meta tables in a fresh database and reads them back by path. The fixture's
 * constructor runs the whole list of initialisation operations, after which the tests only look:
 * `at` finds a table, and `textAt` and `childNames` turn it into text that can be compared. Below
 * "editor", the branch "meta" holds a table per type with rows and their columns, and "types"
 * holds display names. The last test fills a database of its own and counts the attach events
 * instead.
 */
#include "TablePaths.h"

#include <ecs/Camera.h>
#include <editor/EditorMetaInfo.h>
#include <editor/EditorMetaInit.h>
#include <editor/Table.h>
#include <editor/TypeRegistry.h>
#include <gtest/gtest.h>
#include <lang/Event.h>
#include <string>
#include <vector>

namespace {

using editor::Table;

/// A root "db" on which every meta initialisation operation ran, as an editor does when it starts.
class EditorMetaInfoTest : public testing::Test {
protected:
    EditorMetaInfoTest() {
        // The operations run in list order, and that order shows in the children of "editor.meta",
        // which one test compares in full.
        for (const hack::EditorMetaInit& init : hack::getEditorMetaInitList())
            init(db);
    }

    const Table* at(const std::string& text) { return editortest::findTableAt(db, text); }

    /// The text of the string table at `text`, or "<none>".
    std::string textAt(const std::string& text) {
        const Table* table = at(text);
        if (table == nullptr || table->data() == nullptr)
            return "<none>";
        return *reinterpret_cast<const std::string*>(table->data());
    }

    // Null gives an empty list, the same as a table without children. A test that expects no
    // children must first check that the table exists.
    static std::vector<std::string> childNames(const Table* table) {
        std::vector<std::string> names;
        for (std::size_t index = 0; table != nullptr && index < table->childCount(); ++index)
            names.push_back(table->child(index)->name().text());
        return names;
    }

    Table db{"db"};
};

// The bounds are stored as text, so they are compared with "63" and "1", not with numbers.
TEST_F(EditorMetaInfoTest, TheEntityNameHasLengthBoundsAndNoValueKind) {
    EXPECT_EQ(textAt("editor.meta.ecs::Entity.name.maxlength"), "63");
    EXPECT_EQ(textAt("editor.meta.ecs::Entity.name.minlength"), "1");
    EXPECT_EQ(textAt("editor.meta.ecs::Entity.name.prettyname"), "Entity");
    EXPECT_EQ(at("editor.meta.ecs::Entity.name.datatype"), nullptr);
    EXPECT_EQ(textAt("editor.types.ecs::Entity.name"), "entity");
    EXPECT_EQ(textAt("editor.types.ecs::EntityEvent.name"), "Entity event");
}

TEST_F(EditorMetaInfoTest, RowsFollowTheirTypesInOrder) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(childNames(at("editor.meta.ecs::Label")), (Names{"layer", "shader", "text", "font"}));
    EXPECT_EQ(childNames(at("editor.meta.ecs::Sprite")), (Names{"layer", "shader", "sprite"}));
    EXPECT_EQ(childNames(at("editor.meta.ecs::Camera")), (Names{"layer", "shader"}));
    EXPECT_EQ(childNames(at("editor.meta.ecs::Transform")),
              (Names{"local", "translation", "rotation", "scale"}));
    EXPECT_EQ(childNames(at("editor.meta.ecs::Label.font")), (Names{"prettyname", "type", "datatype"}));
    EXPECT_EQ(textAt("editor.meta.ecs::Label.font.type"), "Font");
    EXPECT_EQ(textAt("editor.meta.ecs::Label.font.datatype"), "String");
    // Checked for null first, because a type without rows still has its own table.
    ASSERT_NE(at("editor.meta.ecs::Clickable"), nullptr);
    EXPECT_EQ(at("editor.meta.ecs::Clickable")->childCount(), 0u);
}

TEST_F(EditorMetaInfoTest, TheDatabaseStartsWithTheEditorTablesInRegistrationOrder) {
    using Names = std::vector<std::string>;
    ASSERT_GE(db.childCount(), 1u);
    EXPECT_EQ(db.child(0)->name().text(), "editor");
    EXPECT_EQ(childNames(at("editor")), (Names{"meta", "types"}));
    EXPECT_EQ(childNames(at("editor.meta")),
              (Names{"lang::Property<bool>", "lang::Property<int>", "lang::Property<float>",
                     "lang::Property<std::string>", "lang::Property<lang::Identifier>",
                     "lang::Property<math::Transform>", "lang::Property<math::float2>", "ecs::Entity",
                     "ecs::Sprite", "ecs::Label", "ecs::Transform", "ecs::Camera", "ecs::EntityEvent",
                     "ecs::Clickable", "ecs::Layer", "ecs::Bundle"}));
    // These two have a table under "editor.types" although the complete list above has none for
    // them under "editor.meta".
    EXPECT_NE(at("editor.types.ecs::Tag"), nullptr);
    EXPECT_NE(at("editor.types.ecs::ResourceScope"), nullptr);
    EXPECT_EQ(textAt("editor.meta.lang::Property<float>.a"), "test");
}

TEST(EditorMetaInfoEventsTest, OnlyValueTablesAreAnnounced) {
    Table db("db");
    int attaches = 0;
    const auto link = lang::event::listen(Table::ATTACH, [&attaches](int) { ++attaches; });
    hack::addEditorMetaInfo<ecs::Camera>(db);
    // The tables for the type and its rows carry no value and raise no event; only the column
    // tables of "layer" and "shader" count.
    EXPECT_EQ(attaches, 6); // two rows of three columns
}

} // namespace
