/*
 * Exercises the two kinds of property an object can have: class properties, which are members
 * entered in a table shared by the instances of a class, and dynamic ones, which are added to a
 * single object by name. Small classes with recording handlers show what runs on construction,
 * attach and detach. CountedValue goes further: its type name leads to walk handlers that log to
 * g_walks before doing the real work, and its live count shows whether values are destroyed. The
 * type names are specialised between two halves of the unnamed namespace, after the types and
 * before their first use.
 */
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/PropertyObject.h>
#include <stdexcept>
#include <string>
#include <support/ExceptionMessage.h>
#include <vector>

namespace {

using lang::Property;
using lang::PropertyObject;
using lang::Ptr;
using lang::event::Link;
using Strings = std::vector<std::string>;
using support::messageOf;

// A value that counts its living copies and whose properties go through the walk handlers below.
struct CountedValue {
    CountedValue() { ++live; }
    // Declaring this leaves the type without a move constructor, so a moved value is copied and
    // counted too.
    CountedValue(const CountedValue&) { ++live; }
    CountedValue& operator=(const CountedValue&) = default;
    ~CountedValue() { --live; }
    // Any two values compare equal, as they hold no data.
    friend bool operator==(const CountedValue&, const CountedValue&) { return true; }

    static inline int live = 0;
};

// A value over-aligned for its size.
struct alignas(64) Wide {
    // The alignment pads this one byte to a size of 64.
    std::uint8_t byte = 0;
    friend bool operator==(const Wide& a, const Wide& b) { return a.byte == b.byte; }
};

} // namespace

template <>
struct lang::PropertyType<CountedValue> {
    // Walk handlers are registered under this string, so it must match the one given to
    // registerPropertyType() exactly.
    static const char* name() { return "test::Tracked"; }
};

template <>
struct lang::PropertyType<Wide> {
    static const char* name() { return "test::Wide"; }
};

namespace {

// What the handlers of "test::Tracked" were asked to do, in order.
Strings g_walks;

// Logs the step, then forwards it, so the property really is attached and the log stays a mere
// witness.
void attachTracked(PropertyObject& object, const std::string& name) {
    g_walks.push_back("attach " + name);
    lang::detail::attachProperty<CountedValue>(object, name);
}
void detachTracked(PropertyObject& object, const std::string& name) {
    g_walks.push_back("detach " + name);
    lang::detail::detachProperty<CountedValue>(object, name);
}
// The forwarded call is what ends the property's value; with the log alone the live count would
// stay up.
void destroyTracked(PropertyObject& object, const std::string& name) {
    g_walks.push_back("destroy " + name);
    lang::detail::deleteProperty<CountedValue>(object, name);
}

// Counts change handler calls.
struct Changes {
    template <class T>
    typename Property<T>::Handler as() {
        // Picks the onChange for T, so one counter can serve properties of different types.
        return typename Property<T>::Handler(this, &Changes::onChange<T>);
    }

    template <class T>
    void onChange(Property<T>&, const T&) {
        ++calls;
    }

    int calls = 0;
};

class Base : public PropertyObject {
    ZELMAR_PROPERTY_TABLE(PropertyObject)

public:
    Base() {
        registerProperty("b", speed);
        // Sets 5 and the handler but does not call it: countChanges stays empty until the object
        // is attached.
        registerProperty("n", count, 5, Property<int>::Handler(this, &Base::onCount));
    }

    void onCount(Property<int>&, const int& previous) { countChanges.push_back(previous); }

    Property<float> speed;
    Property<int> count;
    std::vector<int> countChanges;
};

class DerivedObject : public Base {
    ZELMAR_PROPERTY_TABLE(Base)

public:
    DerivedObject() {
        // Registered as "c" and then "a", yet the table lists "a" first, since it is ordered by
        // name.
        registerProperty("c", label);
        registerProperty("a", flag);
    }

    Property<std::string> label;
    Property<bool> flag;
};

// Declares no table, so it shares DerivedObject's.
class Plain : public DerivedObject {};

// Reuses the inherited name "b" for a member of its own.
class Clash : public Base {
    ZELMAR_PROPERTY_TABLE(Base)

public:
    // Throws, because Base's constructor has run by now and "b" is already taken by speed.
    Clash() { registerProperty("b", other, 1, Property<int>::Handler(this, &Clash::onOther)); }

    void onOther(Property<int>&, const int&) {}

    Property<int> other;
};

TEST(PropertyObjectTest, AClassTableHoldsItsBaseEntriesAndItsOwn) {
    const DerivedObject derived;
    const PropertyObject::Table& table = derived.getProperties();
    Strings names;
    for (const auto& entry : table) {
        names.push_back(entry.first + ":" + entry.second.typeName);
    }
    EXPECT_EQ(names, (Strings{"a:bool", "b:float", "c:std::string", "n:int"}));

    const Base base;
    // What DerivedObject adds goes into its own table and leaves Base's at two entries.
    EXPECT_EQ(base.getProperties().size(), 2u);
    EXPECT_EQ(table.at("b").offset, base.getProperties().at("b").offset);
    EXPECT_EQ(&derived.getProperty<float>("b"), &derived.speed);
    EXPECT_EQ(&derived.getProperty<bool>("a"), &derived.flag);
    // Compares addresses: Plain uses the very same table, not an equal one.
    EXPECT_EQ(&Plain().getProperties(), &table);
    EXPECT_TRUE(PropertyObject().getProperties().empty());
}

TEST(PropertyObjectTest, EveryConstructionAppliesHandlerAndInitialValueButFillsTheTableOnce) {
    auto first = std::make_unique<DerivedObject>();
    // A copy rather than a reference, so that entries added by a second construction would show as
    // a difference in size.
    const PropertyObject::Table before = first->getProperties();

    DerivedObject second;
    EXPECT_EQ(second.getProperties().size(), before.size());
    EXPECT_EQ(second.count.get(), 5);
    second.attach();
    // Attaching reports the current value as the previous one: 5, not the 0 of a default int.
    EXPECT_EQ(second.countChanges, (std::vector<int>{5}));
    EXPECT_TRUE(first->countChanges.empty());
}

TEST(PropertyObjectTest, ADerivedClassCannotReuseAnInheritedName) {
    EXPECT_EQ(messageOf<lang::Exception>([] { Clash clash; }), "Property \"b\" already registered");
    // Built a second time to show that the first failure left nothing behind that changes the
    // outcome.
    EXPECT_EQ(messageOf<lang::Exception>([] { Clash clash; }), "Property \"b\" already registered");
    EXPECT_EQ(Base().getProperties().count("b"), 1u);
}

TEST(PropertyObjectTest, LookupErrorsNameTheProperty) {
    Base base;
    // A dynamic "n" may be added beside the class property, but lookup finds the class one. That
    // is why asking for a float below fails with actual "int".
    base.registerProperty("n", 1.0f);
    base.registerProperty("d", 2);
    // The actions run in order on the same object, and each must throw without changing it, as the
    // checks after the loop confirm.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { base.getProperty<float>("n"); },
         "Property \"n\" type mismatch. Requested \"float\", actual \"int\""},
        {[&] { base.getProperty<std::string>("d"); },
         "Property \"d\" type mismatch. Requested \"std::string\", actual \"int\""},
        {[&] { base.getProperty<int>("q"); }, "Property \"q\" not found"},
        {[&] { base.registerProperty("d", 3); }, "Property \"d\" already registered"},
        {[&] { base.registerProperty<int>("d", 3, {}, false); }, "Property \"d\" already registered"},
        {[&] { base.registerProperty<float>("d", 3, {}, true); },
         "Property \"d\" type mismatch. Requested \"float\", actual \"int\""},
    };
    for (const auto& [action, message] : cases) {
        EXPECT_EQ(messageOf<lang::Exception>(action), message);
    }
    EXPECT_EQ(base.getProperty<int>("d").get(), 2);
    // These are the dynamic "n" and "d": class properties are not counted here, and the failed
    // registrations added nothing.
    EXPECT_EQ(base.getDynamicProperties().size(), 2u);
}

TEST(PropertyObjectTest, AClassPropertyHidesADynamicOneOfTheSameName) {
    const int before = CountedValue::live;
    {
        DerivedObject derived;
        derived.registerProperty("b", CountedValue());
        EXPECT_EQ(&derived.getProperty<float>("b"), &derived.speed);
        // The temporary passed in is gone, so the one extra value is the property's own. It must
        // be destroyed with the object although lookup never reaches it.
        EXPECT_EQ(CountedValue::live, before + 1);
    }
    EXPECT_EQ(CountedValue::live, before);
}

TEST(PropertyObjectTest, ADynamicPropertyWithoutHandlerOnlyAnnouncesItsChanges) {
    PropertyObject object;
    Property<int>& property = object.registerProperty("x", 4);
    EXPECT_TRUE(property.getFunction().empty());
    std::vector<int> heard;
    const Ptr<Link> link = lang::event::listen(
        lang::event::SourcedEvent<Property<int>::Signature>(Property<int>::CHANGED, &property),
        [&heard](Property<int>& changed, const int&) { heard.push_back(changed.get()); });

    object.attach();
    // Attaching announces the initial value even though nobody has set it since.
    EXPECT_EQ(heard, (std::vector<int>{4}));
}

TEST(PropertyObjectTest, ADynamicPropertyAddedToAnAttachedObjectAttachesAtOnce) {
    PropertyObject object;
    object.attach();
    Changes changes;
    Property<int>& property = object.registerProperty<int>("x", 4, changes.as<int>(), false);
    EXPECT_TRUE(property.isAttached());
    // The object was attached already, so registering made the first call without another
    // attach().
    EXPECT_EQ(changes.calls, 1);

    object.detach();
    EXPECT_FALSE(object.isAttached());
    EXPECT_FALSE(property.isAttached());
}

TEST(PropertyObjectTest, DynamicPropertiesNeverMove) {
    PropertyObject object;
    Property<std::string>& first = object.registerProperty<std::string>("first", "kept");
    Changes changes;
    const Ptr<Link> link = first.listen(changes.as<std::string>());
    // Enough additions to make a container that stores its elements in one block move them, which
    // would leave first dangling.
    for (int i = 0; i < 1000; ++i) {
        object.registerProperty("p" + std::to_string(i), std::to_string(i));
    }

    EXPECT_EQ(&object.getProperty<std::string>("first"), &first);
    EXPECT_EQ(first.get(), "kept");
    object.attach();
    first.set("changed");
    // One call comes from attach() and one from set().
    EXPECT_EQ(changes.calls, 2);
    EXPECT_EQ(object.getProperty<std::string>("p999").get(), "999");
}

TEST(PropertyObjectTest, DynamicPropertiesAreAlignedForTheirType) {
    PropertyObject object;
    // One address could be a multiple of the alignment by chance; four in a row are less likely to
    // be.
    for (int i = 0; i < 4; ++i) {
        const Property<Wide>& property = object.registerProperty("w" + std::to_string(i), Wide{});
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&property) % alignof(Property<Wide>), 0u);
    }
}

// Counts the calls of one handler, and can be told to throw.
struct Handler {
    void onChange(Property<int>&, const int&) {
        ++calls;
        if (fail) {
            throw std::runtime_error("handler");
        }
    }
    // Each call gives an equal delegate, bound to the same object and method, so the test can pass
    // it twice and compare it with getFunction().
    Property<int>::Handler delegate() { return Property<int>::Handler(this, &Handler::onChange); }

    int calls = 0;
    bool fail = false;
};

TEST(PropertyObjectTest, AllowExistingGivesAHandlerToAPropertyWithout) {
    PropertyObject object;
    object.registerProperty("x", 1);
    object.attach();
    object.getProperty<int>("x").set(2);

    Handler first;
    // The property exists, so 7 is ignored and the value stays 2. It had no handler, so it takes
    // this one and, being attached, calls it at once.
    Property<int>& property = object.registerProperty<int>("x", 7, first.delegate(), true);
    EXPECT_EQ(&property, &object.getProperty<int>("x"));
    EXPECT_EQ(property.get(), 2);
    EXPECT_EQ(first.calls, 1);

    // The handler already in place is accepted again and called again; a different one, as below,
    // is refused.
    object.registerProperty<int>("x", 7, first.delegate(), true);
    EXPECT_EQ(first.calls, 2);

    Handler second;
    EXPECT_EQ(
        messageOf<lang::Exception>([&] { object.registerProperty<int>("x", 7, second.delegate(), true); }),
        "Property \"x\" already have set function");
    // The refused registration left the first handler in place.
    EXPECT_EQ(property.getFunction(), first.delegate());
}

// An object whose class properties "z" and "m" and dynamic "a" record their attachment.
class Ordered : public PropertyObject {
    ZELMAR_PROPERTY_TABLE(PropertyObject)

public:
    Ordered() {
        registerProperty("z", z, 0, Property<int>::Handler(this, &Ordered::onZ));
        registerProperty("m", m, 0, Property<int>::Handler(this, &Ordered::onM));
    }
    void onM(Property<int>&, const int&) {
        // Recorded before the throw, so order shows the call even when it fails.
        order.push_back("m");
        if (failOnM) {
            throw std::runtime_error("m");
        }
    }
    void onZ(Property<int>&, const int&) { order.push_back("z"); }
    void onA(Property<int>&, const int&) { order.push_back("a"); }

    Property<int> z;
    Property<int> m;
    Strings order;
    bool failOnM = false;
};

TEST(PropertyObjectTest, AttachRunsClassPropertiesThenDynamicOnesInNameOrder) {
    Ordered object;
    object.registerProperty<int>("a", 0, Property<int>::Handler(&object, &Ordered::onA), false);
    object.attach();
    // "a" sorts first but is dynamic, so it waits for the class properties; of those, "m" precedes
    // "z" although "z" was registered first.
    EXPECT_EQ(object.order, (Strings{"m", "z", "a"}));
}

TEST(PropertyObjectTest, AThrowingHandlerEndsTheWalkAndLeavesTheObjectAttached) {
    Ordered object;
    object.failOnM = true;
    EXPECT_THROW(object.attach(), std::runtime_error);
    EXPECT_TRUE(object.isAttached());
    EXPECT_TRUE(object.m.isAttached());
    // "m" comes before "z", so the throw ended the walk before "z" was reached. What had been
    // attached by then is not undone.
    EXPECT_FALSE(object.z.isAttached());
}

class TrackedWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Repeated before each test because the registration belongs to no object: the handlers
        // one test swaps in would otherwise still be there for the next.
        lang::detail::registerPropertyType("test::Tracked",
                                           {&attachTracked, &detachTracked, &destroyTracked});
        g_walks.clear();
    }
};

TEST_F(TrackedWalkTest, DynamicPropertiesWalkInAscendingByteOrderAndAreDestroyedOnce) {
    const int before = CountedValue::live;
    {
        PropertyObject object;
        // Added out of order. The two-byte name starts with 0xC3 and must come last; compared as
        // signed chars it would be negative and come first.
        for (const char* name : {"b", "a", "\xC3\xA9", "ab", "B"}) {
            object.registerProperty(name, CountedValue());
        }
        EXPECT_EQ(CountedValue::live, before + 5);
        object.attach();
        object.detach();
    }
    EXPECT_EQ(CountedValue::live, before);
    // The detach lines come from the explicit call and the destroy lines from the end of the
    // block, both in the same ascending order as attach.
    EXPECT_EQ(g_walks, (Strings{"attach B", "attach a", "attach ab", "attach b", "attach \xC3\xA9",
                                "detach B", "detach a", "detach ab", "detach b", "detach \xC3\xA9",
                                "destroy B", "destroy a", "destroy ab", "destroy b", "destroy \xC3\xA9"}));
}

// Only records the call and attaches nothing, unlike attachTracked.
void attachReplaced(PropertyObject&, const std::string& name) {
    g_walks.push_back("replaced " + name);
}

TEST_F(TrackedWalkTest, TheLaterRegistrationOfATypeWins) {
    const int before = CountedValue::live;
    {
        PropertyObject object;
        object.registerProperty("t", CountedValue());
        // The property exists already, so the new handler is used only because the walk looks
        // handlers up by type name when it runs.
        lang::detail::registerPropertyType("test::Tracked",
                                           {&attachReplaced, &detachTracked, &destroyTracked});
        object.attach();
    }
    // The destroy handler still runs for a property that was never really attached, so its value
    // is not lost.
    EXPECT_EQ(g_walks, (Strings{"replaced t", "destroy t"}));
    EXPECT_EQ(CountedValue::live, before);
}

} // namespace
