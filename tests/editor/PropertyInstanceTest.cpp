/*
 * Tests how a component's properties appear as child tables in the editor and stay in step with
 * it. Creating a table over a component gives a child table to each property of a bound type, and
 * each child holds a property instance that passes values both ways. Setting the table goes
 * through the property, and changing the property sends a table event. The tests record those
 * events in a journal and use the size of a process-wide registry to see that instances end with
 * their tables. Events may be staged in a batch, in which case they wait for a flush.
 */
#include "TablePaths.h"

#include <ecs/Component.h>
#include <ecs/Tag.h>
#include <ecs/Transform.h>
#include <editor/Manager.h>
#include <editor/PropertyInstance.h>
#include <editor/PropertyInstanceMemoryTest.h>
#include <editor/Table.h>
#include <editor/TypeRegistry.h>
#include <gtest/gtest.h>
#include <lang/Event.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <math/float2.h>
#include <string>
#include <support/LogCapture.h>
#include <utility>
#include <vector>

namespace {

using editor::Table;

using editortest::tablePath;

/// A component with a float "a", an int "b" and a string "c"; counts the runs of a's change handler.
class ThreePropertyComponent : public ecs::Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    ThreePropertyComponent() {
        // Of the three properties only "a" has a default and a change handler, which lets a test
        // see whether a write went through the property's setter.
        registerProperty("a", m_a, 1.0f, lang::Property<float>::Handler(this, &ThreePropertyComponent::onA));
        registerProperty("b", m_b);
        registerProperty("c", m_c);
    }

    lang::Property<float>& a() { return m_a; }
    lang::Property<std::string>& c() { return m_c; }
    int aChanges = 0;

private:
    void onA(lang::Property<float>& /*property*/, const float& /*previous*/) { ++aChanges; }

    lang::Property<float> m_a;
    // Registered like the others but given no child table, which is why the tests expect two
    // children rather than three.
    lang::Property<int> m_b;
    lang::Property<std::string> m_c;
};

/// Every table event delivered while it lives, as (event name, table id).
class PropertyTableJournal {
public:
    // The handlers capture this, so a journal must stay where it was built. The links are declared
    // after events and so are destroyed first, while the vector they append to still exists.
    PropertyTableJournal()
        : m_links{
              lang::event::listen(Table::ATTACH, [this](int id) { events.emplace_back("attach", id); }),
              lang::event::listen(Table::CHANGED, [this](int id) { events.emplace_back("changed", id); })} {}

    std::vector<std::pair<std::string, int>> events;

private:
    std::vector<lang::Ptr<lang::event::Link>> m_links;
};

/// The component's table "c" under `root`, mirroring `component`.
Table* mirror(Table& root, ecs::Component& component, editor::TypeID type) {
    // The table is given the component's address. In each test the component is declared before
    // the root, so it outlives the table.
    root.create(tablePath("c"), type, &component);
    return editortest::findTableAt(root, "c");
}

TEST(PropertyInstanceTest, BindsTheFloatAndStringPropertiesEachAnnouncedOnItsOwn) {
    for (const bool attached : {false, true}) {
        ThreePropertyComponent component;
        if (attached)
            component.attachProperties();
        Table root("db");
        PropertyTableJournal journal;
        // The table is typed as the base class, yet it shows the properties that the derived class
        // registered.
        Table* table = mirror(root, component, editor::typeID<ecs::Component>());
        ASSERT_EQ(table->childCount(), 2u) << attached;
        const Table* a = table->child(0);
        const Table* c = table->child(1);
        EXPECT_EQ(a->name().text(), "a");
        EXPECT_EQ(c->name().text(), "c");
        EXPECT_TRUE(editor::sameType(a->type(), editor::typeID<lang::Property<float>>()));
        EXPECT_TRUE(editor::sameType(c->type(), editor::typeID<lang::Property<std::string>>()));
        // The component's own attach goes out with the first property's batch.
        std::vector<std::pair<std::string, int>> expected{{"attach", table->id()}, {"attach", a->id()}};
        // With attached properties a "changed" for the same table follows each property's
        // "attach"; without them only the attaches go out.
        if (attached)
            expected.emplace_back("changed", a->id());
        expected.emplace_back("attach", c->id());
        if (attached)
            expected.emplace_back("changed", c->id());
        EXPECT_EQ(journal.events, expected) << attached;
        EXPECT_NE(a->instance(), 0);
        // The owner text starts with the table's full path: the root "db", the component's table
        // "c" and the property "a".
        const std::string owner = editor::manager::instance(a->instance()).owner;
        EXPECT_EQ(owner, "db.c.a from onPropertyIntantiate<float>");
    }
}

TEST(PropertyInstanceTest, SetGoesThroughThePropertysOwnSetter) {
    ThreePropertyComponent component;
    component.attachProperties();
    Table root("db");
    Table* a = mirror(root, component, editor::typeID<ecs::Component>())->child(0);
    // Taken after attaching and mirroring, so that only runs caused by the set below are compared.
    const int handlerRuns = component.aChanges;
    PropertyTableJournal journal;

    float value = 2.5f;
    a->set(editor::typeID<float>(), reinterpret_cast<unsigned long*>(&value));
    EXPECT_EQ(component.a().get(), 2.5f);
    EXPECT_EQ(component.aChanges, handlerRuns + 1);
    EXPECT_EQ(journal.events, (std::vector<std::pair<std::string, int>>{{"changed", a->id()}}));

    // Neither of these two calls may have an effect: the first repeats the current value, and the
    // second passes an int to a float property. The value stays 2.5 and the journal keeps its
    // single event.
    a->set(editor::typeID<float>(), reinterpret_cast<unsigned long*>(&value));
    int whole = 7;
    a->set(editor::typeID<int>(), reinterpret_cast<unsigned long*>(&whole));
    EXPECT_EQ(component.a().get(), 2.5f);
    EXPECT_EQ(journal.events.size(), 1u);

    std::string printed;
    editor::typeInfo(a->type()).print(a->data(), printed);
    EXPECT_EQ(printed, "2.5");
}

TEST(PropertyInstanceTest, AChangeDuringABatchComesAfterItsAttaches) {
    ThreePropertyComponent component;
    component.attachProperties();
    Table root("db");
    Table* a = mirror(root, component, editor::typeID<ecs::Component>())->child(0);
    Table* other = root.createTable(tablePath("other"));
    PropertyTableJournal journal;
    // Staging an event by hand opens a batch. The change below is then held back until the flush,
    // which delivers the attach first.
    Table::stageEvent(Table::TABLE_ATTACH, other->id());
    component.a().set(3.0f);
    EXPECT_TRUE(journal.events.empty());
    Table::flushTableEvents();
    EXPECT_EQ(journal.events,
              (std::vector<std::pair<std::string, int>>{{"attach", other->id()}, {"changed", a->id()}}));
}

TEST(PropertyInstanceTest, RemovingTheComponentTableEndsItsInstances) {
    ThreePropertyComponent component;
    component.attachProperties();
    support::LogCapture log;
    // The registry is shared by the whole process, so the test compares with its size at the start
    // instead of with zero.
    const std::size_t before = hack::PropertyInstanceMemoryTest::instance().size();
    {
        Table root("db");
        mirror(root, component, editor::typeID<ecs::Component>());
        EXPECT_EQ(hack::PropertyInstanceMemoryTest::instance().size(), before + 2);
        root.removeTable(lang::Identifier("c"));
        EXPECT_EQ(hack::PropertyInstanceMemoryTest::instance().size(), before);
        PropertyTableJournal journal;
        // The component is still alive after its table has gone, so these writes would reach any
        // handler that had stayed connected.
        component.a().set(9.0f);
        component.c().set("gone");
        EXPECT_TRUE(journal.events.empty());
    }
    // The capture was opened before the root, so it also covers messages logged while the root was
    // destroyed.
    for (const lang::log::Event& record : log.records)
        EXPECT_NE(record.tag, "PropertyStub memory test") << record.message;
}

TEST(PropertyInstanceTest, ComponentsWithoutInstantiateOrEntitiesGetNoPropertyTables) {
    ecs::Tag tag;
    Table root("db");
    EXPECT_EQ(mirror(root, tag, editor::typeID<ecs::Tag>())->childCount(), 0u);
}

TEST(PropertyInstanceTest, ATransformShowsItsLocalTransform) {
    ecs::Transform transform;
    Table root("db");
    Table* table = mirror(root, transform, editor::typeID<ecs::Transform>());
    ASSERT_EQ(table->childCount(), 1u);
    const Table* local = table->child(0);
    EXPECT_EQ(local->name().text(), "local");
    std::string printed;
    editor::typeInfo(local->type()).print(local->data(), printed);
    EXPECT_EQ(printed, "( 0, 0 ),( 1, 1 ),0");
}

/// The property types print through their instance, whatever made the table.
TEST(PropertyInstanceTest, ATableCreatedWithAPropertyTypeHoldsAnInstanceOfItsOwn) {
    support::LogCapture log;
    const std::size_t before = hack::PropertyInstanceMemoryTest::instance().size();
    {
        Table root("db");
        // No address is passed, so the table makes a property instance of its own, and the
        // registry grows by one.
        Table* pair = root.create(tablePath("pair"), editor::typeID<lang::Property<math::float2>>());
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(hack::PropertyInstanceMemoryTest::instance().size(), before + 1);
        math::float2 value{1234567, 0.5f};
        pair->set(editor::typeID<math::float2>(), reinterpret_cast<unsigned long*>(&value));
        std::string printed;
        editor::typeInfo(pair->type()).print(pair->data(), printed);
        // Floats print with six significant digits, so 1234567 becomes 1.23457e+06 while 0.5 stays
        // short.
        EXPECT_EQ(printed, "( 1.23457e+06, 0.5 )");

        Table* flag = root.create(tablePath("flag"), editor::typeID<lang::Property<bool>>());
        bool on = true;
        flag->set(editor::typeID<bool>(), reinterpret_cast<unsigned long*>(&on));
        printed.clear();
        editor::typeInfo(flag->type()).print(flag->data(), printed);
        EXPECT_EQ(printed, "true");
        flag->release();
        // Releasing the flag ends only its own instance. The one held by the pair remains until
        // the root is destroyed at the end of the block.
        EXPECT_EQ(hack::PropertyInstanceMemoryTest::instance().size(), before + 1);
    }
    EXPECT_EQ(hack::PropertyInstanceMemoryTest::instance().size(), before);
    for (const lang::log::Event& record : log.records)
        EXPECT_NE(record.tag, "PropertyStub memory test") << record.message;
}

} // namespace
