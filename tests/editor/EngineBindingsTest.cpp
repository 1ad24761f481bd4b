/*
 * Checks what the editor's type registry holds for engine types: how a sprite and a transform are
 * printed, and which parents and callbacks a label has. The printing tests look up the TypeInfo of
 * the value's type and hand the object's address to its print callback, which writes into a
 * string. The table test reaches the same kind of text through Table::print and reads it back from
 * a captured log.
 */
#include "TablePaths.h"

#include <ecs/Component.h>
#include <ecs/Entity.h>
#include <ecs/Renderable.h>
#include <ecs/Sprite.h>
#include <ecs/Transform.h>
#include <ecs/ui/Label.h>
#include <editor/Table.h>
#include <editor/TypeRegistry.h>
#include <gtest/gtest.h>
#include <lang/Identifier.h>
#include <math/Transform.h>
#include <string>
#include <support/LogCapture.h>

namespace {

using editor::typeID;

template <class T>
std::string printedBinding(T& value) {
    const editor::TypeInfo& info = editor::typeInfo(typeID<T>());
    // EXPECT_TRUE records a failure but carries on, so the if below keeps an unset print from
    // being called; the caller then gets an empty string.
    EXPECT_TRUE(info.print);
    std::string text;
    if (info.print)
        info.print(reinterpret_cast<unsigned long*>(&value), text);
    return text;
}

TEST(EngineBindingsTest, ASpriteShowsItsSpriteName) {
    ecs::Sprite sprite;
    EXPECT_EQ(printedBinding(sprite), "{  }");
    sprite.getProperty<std::string>("sprite").set("button");
    EXPECT_EQ(printedBinding(sprite), "{ button }");
}

TEST(EngineBindingsTest, ATransformShowsItsLocalTransform) {
    ecs::Transform transform;
    EXPECT_EQ(printedBinding(transform), "( 0, 0 ),( 1, 1 ),0");
    math::Transform local;
    local.setRotation(0.5f);
    local.setScale({2, 3});
    local.setTranslation({3, -4});
    transform.setLocal(local);
    EXPECT_EQ(printedBinding(transform), "( 3, -4 ),( 2, 3 ),0.5");
}

TEST(EngineBindingsTest, PrintingATransformTableWritesItsValue) {
    // Declared before root, so it outlives the table that is given its address.
    ecs::Transform transform;
    editor::Table root("db");
    root.create(editortest::tablePath("t"), typeID<ecs::Transform>(), &transform);
    support::LogCapture log;
    editortest::findTableAt(root, "t")->print();
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "editor", " == (ecs::Transform)( 0, 0 ),( 1, 1 ),0\n"), 1);
}

TEST(EngineBindingsTest, ALabelIsARenderableComponent) {
    const editor::TypeInfo& label = editor::typeInfo(typeID<ecs::Label>());
    EXPECT_EQ(label.shortName.text(), "label");
    EXPECT_TRUE(label.hasParent(typeID<ecs::Renderable>()));
    EXPECT_TRUE(label.hasParent(typeID<ecs::Component>()));
    EXPECT_TRUE(label.instantiate);
    EXPECT_FALSE(label.print);
    EXPECT_FALSE(editor::typeInfo(typeID<ecs::Entity>()).hasParent(typeID<ecs::Component>()));
}

} // namespace
