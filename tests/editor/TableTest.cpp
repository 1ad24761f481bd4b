/*
 * Checks the tree of named tables: how a path creates, finds and removes tables, and who owns the
 * value that a table shows. A managed value is held through editor::manager, and the table keeps
 * its address and a slot number, the instance; a referenced value has instance 0 and is never
 * freed by the table. Creating a value on an occupied path turns that table into an array and
 * moves the old value into item 0. Attach, detach and change events are not tied to one root, so a
 * test starts its TableEventJournal only after the set-up whose events it does not want to see.
 */
#include "TablePaths.h"

#include <editor/Manager.h>
#include <editor/Table.h>
#include <editor/TypeRegistry.h>
#include <gtest/gtest.h>
#include <lang/Event.h>
#include <lang/PropertyBase.h>
#include <math/Transform.h>
#include <string>
#include <support/LogCapture.h>
#include <utility>
#include <vector>

namespace {

using editor::Path;
using editor::Table;

using editortest::tablePath;

// The path is relative to `root` and leaves out its name: "a.b", not "db.a.b". The result is null
// if there is no such table.
Table* find(Table& root, const std::string& text) {
    return editortest::findTableAt(root, text);
}

// The table must exist and hold an int. Neither is checked, and an array's own table has null
// data, so this must be called on its items.
int intAt(const Table* table) {
    return *reinterpret_cast<const int*>(table->data());
}

/// A managed int at `text` below `root`, set to `value`.
Table* createInt(Table& root, const std::string& text, int value) {
    // On an occupied path create() returns the new array item, so the value goes there and not
    // into the table found at `text`. The write goes straight to the data and sends no change
    // event.
    Table* table = root.create(tablePath(text), editor::typeID<int>());
    *reinterpret_cast<int*>(table->data()) = value;
    return table;
}

/// Every table event delivered while it lives, as (event name, table id).
class TableEventJournal {
public:
    // The listeners capture `this`, so a copied or moved journal would still have its events
    // written to the first object.
    TableEventJournal()
        : m_links{
              lang::event::listen(Table::ATTACH, [this](int id) { events.emplace_back("attach", id); }),
              lang::event::listen(Table::DETACH, [this](int id) { events.emplace_back("detach", id); }),
              lang::event::listen(Table::CHANGED, [this](int id) { events.emplace_back("changed", id); })} {}

    // In the order of delivery, which the tests compare as well as the contents.
    std::vector<std::pair<std::string, int>> events;

private:
    // Declared after `events`, so the links are made when the vector exists and are released
    // before it is destroyed.
    std::vector<lang::Ptr<lang::event::Link>> m_links;
};

/// The messages of the records under `tag`.
std::vector<std::string> messages(const support::LogCapture& log, const std::string& tag) {
    // The tag has to match exactly, while the priority is ignored, so warnings and errors are
    // found as well.
    std::vector<std::string> found;
    for (const lang::log::Event& record : log.records) {
        if (record.tag == tag)
            found.push_back(record.message);
    }
    return found;
}

// Missing tables on the way are created too: "a.b" makes `a` and then `b` below it. With no value
// at the path, a second call finds the table instead of starting an array.
TEST(TableTest, CreatingAPlainPathTwiceReturnsTheSameTable) {
    Table root("db");
    Table* b = root.createTable(tablePath("a.b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name().text(), "b");
    EXPECT_EQ(b->parentPath().toString(), "db.a");
    EXPECT_EQ(root.createTable(tablePath("a.b")), b);
    ASSERT_EQ(root.childCount(), 1u);
    EXPECT_EQ(root.child(0)->childCount(), 1u);
}

TEST(TableTest, CreatingAnOccupiedPathTurnsItIntoAnArrayThatKeepsTheOldValue) {
    Table root("db");
    Table* b = createInt(root, "a.b", 7);
    const int oldID = b->id();
    const int oldInstance = b->instance();
    // Gives the table a child before it becomes an array, to show that children move into item 0
    // along with the value.
    b->createTable(tablePath("below"));

    Table* second = createInt(root, "a.b", 8);
    // The table object at the path stays the same and keeps its type, but its value, instance and
    // id move to item 0, and it gets a new id. Whoever kept the old id therefore still reaches the
    // value 7.
    EXPECT_EQ(find(root, "a.b"), b);
    EXPECT_TRUE(b->isArray());
    EXPECT_TRUE(editor::sameType(b->type(), editor::typeID<int>()));
    EXPECT_EQ(b->data(), nullptr);
    EXPECT_EQ(b->instance(), 0);
    EXPECT_NE(b->id(), oldID);
    EXPECT_EQ(Table::findByID(b->id()), b);

    ASSERT_EQ(b->childCount(), 2u);
    Table* first = b->child(0);
    EXPECT_EQ(first->id(), oldID);
    EXPECT_EQ(Table::findByID(oldID), first);
    EXPECT_EQ(first->instance(), oldInstance);
    EXPECT_EQ(intAt(first), 7);
    EXPECT_EQ(first->path().toString(), "db.a.b[0]");
    ASSERT_EQ(first->childCount(), 1u);
    EXPECT_EQ(first->child(0)->path().toString(), "db.a.b[0].below");
    EXPECT_EQ(second, b->child(1));
    EXPECT_EQ(intAt(second), 8);

    Table* third = createInt(root, "a.b", 9);
    // The path is an array already, so the value is simply added: with items 0 and 1 present it
    // becomes item 2.
    EXPECT_EQ(third->path().toString(), "db.a.b[2]");

    support::LogCapture log;
    // Six lines are expected, parents before children: a, a.b, its item 0 with `below`, then items
    // 1 and 2. The root has no line, and the paths leave out its name.
    root.printHierarchy(0);
    const std::vector<std::string> lines = messages(log, "console");
    ASSERT_EQ(lines.size(), 6u);
    // Comparing rfind(text, 0) with 0 asks whether the line starts with the text. The address
    // after the bracket differs from run to run, so the comparison stops in front of it.
    EXPECT_EQ(lines[0].rfind("a (editor::Table) [", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("a.b (int) [(nil)] == <nil>\n", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("a.b[0] (int) [", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("] == 7\n"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].rfind("a.b[0].below (editor::Table) [(nil)] == <nil>\n", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("a.b[1] (int) [", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5].rfind("a.b[2] (int) [", 0), 0u) << lines[5];
}

/// An array "list" under `root` with the int items 10, 11, 12, each with a child "x".
Table* threeItems(Table& root) {
    // The first round makes a plain table with 10 and a child "x". The second round turns it into
    // an array, which moves both into item 0, and adds 11; the third adds 12.
    for (int value : {10, 11, 12})
        createInt(root, "list", value)->createTable(tablePath("x"));
    return find(root, "list");
}

TEST(TableTest, RemovingAnItemByValueRenumbersTheItemsAndTheirPaths) {
    Table root("db");
    Table* list = threeItems(root);
    TableEventJournal journal;
    // The id has to be read first, since the table is gone after the removal.
    const int removedID = list->child(0)->id();
    // Removal by address closes the gap: with 10 gone, 11 becomes item 0 and 12 becomes item 1.
    // Only the removed table sends an event; the renumbering sends none.
    list->removeTable(list->child(0)->data());

    EXPECT_EQ(journal.events, (std::vector<std::pair<std::string, int>>{{"detach", removedID}}));
    ASSERT_EQ(list->childCount(), 2u);
    EXPECT_EQ(list->child(0)->name().text(), "0");
    EXPECT_EQ(intAt(list->child(0)), 11);
    EXPECT_EQ(list->child(1)->name().text(), "1");
    // The paths of tables below an item follow its new number.
    EXPECT_EQ(list->child(1)->child(0)->path().toString(), "db.list[1].x");
    EXPECT_EQ(find(root, "list[1]"), list->child(1));
}

TEST(TableTest, RemovingAnItemByNameKeepsTheNamesAndTheNextItemIsNew) {
    Table root("db");
    Table* list = threeItems(root);
    Table* last = list->child(2);
    // Unlike removal by address, removal by name leaves the gap: items 0 and 2 remain under their
    // old names.
    list->removeTable(lang::Identifier("1"));
    ASSERT_EQ(list->childCount(), 2u);
    EXPECT_EQ(list->child(1)->name().text(), "2");

    // The item count, 2, names an item already: the new one takes the next free number and item 2 stays.
    Table* added = createInt(root, "list", 13);
    EXPECT_EQ(added->path().toString(), "db.list[3]");
    // Had the new value been given the name 2, this item would have become an array and lost its
    // own value.
    EXPECT_FALSE(last->isArray());
    EXPECT_EQ(intAt(last), 12);
    EXPECT_EQ(list->childCount(), 3u);
}

// The position is read and written: the search starts at that part of the path and leaves it where
// it stopped. It has to be set back to 0 before a new search.
TEST(TableTest, FindTableWalksThePathByName) {
    Table root("db");
    Table* c = root.createTable(tablePath("a.b.c"));
    unsigned long position = 0;
    EXPECT_EQ(root.findTable(Path(), position), nullptr);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(root.findTable(tablePath("a.b.c"), position), c);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(root.findTable(tablePath("a.b.c"), position), &root); // already at the end
    position = 0;
    EXPECT_EQ(root.findTable(tablePath("a.x.c"), position), nullptr);
    // A failed search counts the part that did not match: `a` is part 0 and `x` is part 1, so the
    // position ends at 2.
    EXPECT_EQ(position, 2u);
    position = 0;
    EXPECT_EQ(root.findTable(tablePath("a[b].c"), position), c); // subscript or identifier alike

    position = 0;
    // Here the position is the index of the first part that did not match: 0 for "x.b", and 2 for
    // "a.b.y", where `a` and `b` were found.
    EXPECT_EQ(root.findClosestTable(tablePath("x.b"), position), &root);
    EXPECT_EQ(position, 0u);
    position = 0;
    EXPECT_EQ(root.findClosestTable(tablePath("a.b.y"), position), find(root, "a.b"));
    EXPECT_EQ(position, 2u);
}

TEST(TableTest, ClearRemovesEveryChildWithADetachEachInOrder) {
    Table root("db");
    std::vector<std::pair<std::string, int>> expected;
    for (const char* name : {"a", "b", "c", "d"})
        expected.emplace_back("detach", root.createTable(tablePath(name))->id());
    // Starts after the tables are made, so the journal holds the detach events alone.
    TableEventJournal journal;
    root.clear();
    EXPECT_EQ(root.childCount(), 0u);
    EXPECT_EQ(journal.events, expected);
    EXPECT_EQ(Table::findByID(expected[0].second), nullptr);
}

TEST(TableTest, RemovingAMissingChildByNameWarns) {
    Table root("db");
    root.createTable(tablePath("a"));
    support::LogCapture log;
    root.removeTable(lang::Identifier("nope"));
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "editor", "Failed table DETACH nope from db\n"), 1);
    EXPECT_EQ(root.childCount(), 1u);
}

// A value can have several holders. Creating it again from the same address returns the same slot
// and adds a holder, so the table's release() only lets go of its own share.
TEST(TableTest, ReleaseLeavesAValueThatOthersHoldAndFreesTheLast) {
    Table root("db");
    Table* a = createInt(root, "a", 5);
    unsigned long* data = a->data();
    int index = a->instance();
    EXPECT_EQ(editor::manager::create(data, "elsewhere"), index);

    a->release();
    EXPECT_EQ(a->data(), nullptr);
    EXPECT_EQ(a->instance(), 0);
    // Without a value the table falls back to the type of a plain table.
    EXPECT_TRUE(editor::sameType(a->type(), editor::typeID<Table>()));
    EXPECT_EQ(editor::manager::instance(index).data, data);
    EXPECT_EQ(*reinterpret_cast<int*>(data), 5);

    // True tells the caller that it was the last holder and now has to delete the value itself, as
    // the next line does.
    EXPECT_TRUE(editor::manager::release(data, index));
    delete reinterpret_cast<int*>(data);
}

TEST(TableTest, DestroyingATableGivesBackItsValue) {
    int index = 0;
    {
        // The root ends with this block, and the value two levels below it has to go as well. The
        // slot number is kept outside to look at afterwards.
        Table root("db");
        index = createInt(root, "a.b", 1)->instance();
    }
    EXPECT_EQ(editor::manager::instance(index).data, nullptr);
    EXPECT_EQ(editor::manager::instance(index).references, 0);
}

TEST(TableTest, ManageGivesBackTheValueItReplaces) {
    Table table("t");
    table.manage(std::string("first"));
    const int first = table.instance();
    std::string* second = table.manage(std::string("second"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, "second");
    // The two slots have to differ, or the check of `first` below would look at the new value's
    // slot.
    EXPECT_NE(table.instance(), first);
    EXPECT_EQ(editor::manager::instance(first).data, nullptr);
    EXPECT_EQ(editor::manager::instance(table.instance()).owner, "t");

    const int secondInstance = table.instance();
    int referenced = 3;
    table.reference(&referenced); // a referenced value replaces a managed one the same way
    // Instance 0 marks a value that the table does not own, so the local variable is never given
    // to the manager to free.
    EXPECT_EQ(table.instance(), 0);
    EXPECT_EQ(table.data(), reinterpret_cast<unsigned long*>(&referenced));
    EXPECT_EQ(editor::manager::instance(secondInstance).data, nullptr);
}

TEST(TableTest, CreatingATypeThatCannotBeAllocatedFailsWithAnError) {
    Table root("db");
    for (const editor::TypeID type : {editor::typeID<lang::PropertyBase>(), editor::INVALID_TYPE_ID}) {
        // A new capture for each type, so that exactly one record has to come from each attempt.
        support::LogCapture log;
        EXPECT_EQ(root.create(tablePath("p"), type), nullptr);
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_ERROR);
        EXPECT_EQ(log.records[0].tag, "console");
        EXPECT_NE(log.records[0].message.find("Cannot allocate type"), std::string::npos);
    }
    // A refused type leaves no empty table behind at the path.
    EXPECT_EQ(root.childCount(), 0u);
}

// The type Table itself stands for a table without a value, hence the null data. A float is
// allocated and starts at zero. The events arrive without a flush because no batch is open.
TEST(TableTest, CreateWithAValueTypeFiresAttachAtOnce) {
    Table root("db");
    TableEventJournal journal;
    Table* plain = root.create(tablePath("plain"), editor::typeID<Table>());
    Table* value = root.create(tablePath("value"), editor::typeID<float>());
    EXPECT_EQ(plain->data(), nullptr);
    EXPECT_EQ(*reinterpret_cast<float*>(value->data()), 0.0f);
    EXPECT_EQ(editor::manager::instance(value->instance()).owner, "value");
    EXPECT_EQ(journal.events,
              (std::vector<std::pair<std::string, int>>{{"attach", plain->id()}, {"attach", value->id()}}));
}

// The form with a text allocates a managed string and returns it. The form with an address only
// refers to the caller's object and returns that same address, with instance 0.
TEST(TableTest, CreateStringAndReferenceHoldTheirValues) {
    Table root("db");
    TableEventJournal journal;
    std::string* text = root.create<std::string>(tablePath("s"), "hello");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, "hello");
    Table* s = find(root, "s");
    EXPECT_GT(s->instance(), 0);

    int object = 4;
    EXPECT_EQ(root.create(tablePath("o"), editor::typeID<int>(), &object), &object);
    Table* o = find(root, "o");
    EXPECT_EQ(o->instance(), 0);
    EXPECT_EQ(journal.events,
              (std::vector<std::pair<std::string, int>>{{"attach", s->id()}, {"attach", o->id()}}));
    root.removeTable(o->data());
    EXPECT_EQ(object, 4); // a referenced value is never freed
}

// The numbers are plain ids with no tables behind them. The first stageEvent() opens a batch,
// after which the change of 3 waits too. The flush delivers the attaches of 2 and 5 and then that
// change; the staged detach of 4 does not appear in the journal.
TEST(TableTest, AStagedBatchDeliversEveryAttachBeforeAnyChange) {
    TableEventJournal journal;
    Table::notifyChanged(1); // no batch open: at once
    Table::stageEvent(Table::TABLE_ATTACH, 2);
    Table::notifyChanged(3);
    Table::stageEvent(Table::TABLE_DETACH, 4);
    Table::stageEvent(Table::TABLE_ATTACH, 5);
    EXPECT_EQ(journal.events.size(), 1u);
    Table::flushTableEvents();
    EXPECT_EQ(journal.events, (std::vector<std::pair<std::string, int>>{
                                  {"changed", 1}, {"attach", 2}, {"attach", 5}, {"changed", 3}}));
    // The first flush emptied the batch, so a second one delivers nothing.
    Table::flushTableEvents();
    EXPECT_EQ(journal.events.size(), 4u);
}

TEST(TableTest, PrintWritesTheOwnValue) {
    struct PrintCase {
        std::string what;
        int priority;
        std::string message;
    };
    Table root("db");
    root.create(tablePath("flag"), editor::typeID<bool>());
    *reinterpret_cast<float*>(root.create(tablePath("ratio"), editor::typeID<float>())->data()) = 0.5f;
    createInt(root, "count", 42);
    *root.create<std::string>(tablePath("name"), "x") = "abc";
    // Two values on one path make an array whose own table holds no value. That is why "ints" and
    // "texts" are expected to print <nil> with a warning.
    createInt(root, "ints", 1);
    createInt(root, "ints", 2);
    root.create<std::string>(tablePath("texts"), "a");
    root.create<std::string>(tablePath("texts"), "b");
    root.create(tablePath("m"), editor::typeID<math::Transform>());
    const std::vector<PrintCase> cases{{"flag", lang::log::PRIORITY_INFO, " == false\n"},
                                       {"ratio", lang::log::PRIORITY_INFO, " == 0.500000\n"},
                                       {"count", lang::log::PRIORITY_INFO, " == 42\n"},
                                       {"name", lang::log::PRIORITY_INFO, " == (std::string)abc\n"},
                                       {"ints", lang::log::PRIORITY_WARNING, " == (int)<nil>\n"},
                                       {"texts", lang::log::PRIORITY_WARNING, " == (std::string)<nil>\n"},
                                       {"m", lang::log::PRIORITY_ERROR,
                                        " <= Don't know how to print type 'math::Transform'.\n"}};
    // Every case must give exactly one record. An unprintable type such as math::Transform is
    // reported as an error and does not print an empty value.
    for (const PrintCase& example : cases) {
        support::LogCapture log;
        find(root, example.what)->print();
        ASSERT_EQ(log.records.size(), 1u) << example.what;
        EXPECT_EQ(log.records[0].tag, "editor");
        EXPECT_EQ(log.records[0].priority, example.priority) << example.what;
        EXPECT_EQ(log.records[0].message, example.message);
    }
}

TEST(TableTest, SetWithoutASetOperationChangesNothing) {
    Table root("db");
    Table* count = createInt(root, "count", 3);
    int source = 9;
    support::LogCapture log;
    // An int table has no set operation, so the call reports an error and leaves the 3 in place,
    // even though the source has the same type.
    count->set(editor::typeID<int>(), reinterpret_cast<unsigned long*>(&source));
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "console", "Table::set() - Unsupported target type."), 1);
    EXPECT_EQ(intAt(count), 3);
}

} // namespace
