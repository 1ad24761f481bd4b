/*
 * Pins down when a lang::Property calls its handler and its subscribers, and which previous value
 * they receive. A detached property stores values silently; attach() announces the current value,
 * and from then on a set() that changes the value calls the handler first and then the
 * subscribers. PropertyCalls turns these calls into lines of text, which the tests empty with
 * take() between steps, so the order of steps matters. Later tests cover re-entrant and throwing
 * handlers, equality, destruction, allocations and the registry of value type names.
 */
#include <support/AllocationCount.h>

#include <cmath>
#include <gtest/gtest.h>
#include <lang/Identifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <lang/PropertyType.h>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lang::Property;
using lang::Ptr;
using lang::event::Link;

std::string text(int value) {
    return std::to_string(value);
}
std::string text(const lang::optional<float>& value) {
    return value ? std::to_string(static_cast<int>(*value)) : "absent";
}

// Writes down every call as "who previous->current", in call order.
template <class T>
struct PropertyCalls {
    using Handler = typename Property<T>::Handler;

    void handler(Property<T>& property, const T& previous) { record("handler", property, previous); }
    void subscriber(Property<T>& property, const T& previous) { record("subscriber", property, previous); }
    void other(Property<T>& property, const T& previous) { record("other", property, previous); }

    Handler toHandler() { return Handler(this, &PropertyCalls::handler); }
    Handler toSubscriber() { return Handler(this, &PropertyCalls::subscriber); }
    Handler toOther() { return Handler(this, &PropertyCalls::other); }

    // Reads the current value at the time of the call, not of the set, so a value changed in
    // between shows up after the arrow. T needs a text() overload above.
    void record(const char* who, Property<T>& property, const T& previous) {
        list.push_back(std::string(who) + " " + text(previous) + "->" + text(property.get()));
    }

    // Moves the lines into the returned vector and so leaves list empty; the next take() returns
    // only what was recorded since this one.
    std::vector<std::string> take() { return std::move(list); }

    std::vector<std::string> list;
};

using Strings = std::vector<std::string>;

// An int property with a handler and one subscriber, both recording into calls.
class PropertyTest : public ::testing::Test {
protected:
    PropertyTest() {
        property.setFunction(calls.toHandler());
        link = property.listen(calls.toSubscriber());
    }

    // Declared before property and link, so it is destroyed after them; the handlers registered in
    // the constructor are bound to its address.
    PropertyCalls<int> calls;
    Property<int> property{1};
    Ptr<Link> link;
};

TEST_F(PropertyTest, DetachedSetOnlyStoresAndAttachAnnouncesTheCurrentValue) {
    property.set(2);
    property.set(3);
    EXPECT_EQ(property.get(), 3);
    EXPECT_TRUE(calls.take().empty());

    // Both calls get the current value as the previous one too. The value 2, set and replaced
    // while detached, is never reported.
    property.attach();
    EXPECT_TRUE(property.isAttached());
    EXPECT_EQ(calls.take(), (Strings{"handler 3->3", "subscriber 3->3"}));
}

TEST_F(PropertyTest, AttachedSetNotifiesChangesOnlyWithThePreviousValue) {
    property.attach();
    calls.take();

    // 1 is already the value, so even an attached property stays silent; only the change from 1 to
    // 5 below is announced.
    property.set(1);
    EXPECT_TRUE(calls.take().empty());

    property.set(5);
    EXPECT_EQ(calls.take(), (Strings{"handler 1->5", "subscriber 1->5"}));
}

TEST_F(PropertyTest, AttachingAgainNotifiesAgain) {
    property.attach();
    property.attach();
    EXPECT_EQ(calls.take(), (Strings{"handler 1->1", "subscriber 1->1", "handler 1->1", "subscriber 1->1"}));
}

TEST_F(PropertyTest, DetachCallsNobodyAndKeepsSubscriptions) {
    property.attach();
    property.detach();
    property.set(4);
    EXPECT_FALSE(property.isAttached());
    calls.take();

    property.attach();
    EXPECT_EQ(calls.take(), (Strings{"handler 4->4", "subscriber 4->4"}));
}

TEST_F(PropertyTest, ListenCallsOnlyTheNewSubscriberWhenAttached) {
    // Declared before the two links, so they are dropped while it still exists; the property
    // belongs to the fixture and outlives this body.
    PropertyCalls<int> later;
    const Ptr<Link> detachedLink = property.listen(later.toOther());
    EXPECT_TRUE(later.take().empty());

    property.attach();
    later.take();
    calls.take();
    const Ptr<Link> attachedLink = property.listen(later.toSubscriber());
    EXPECT_EQ(later.take(), (Strings{"subscriber 1->1"}));
    EXPECT_TRUE(calls.take().empty());

    property.set(2);
    EXPECT_EQ(calls.take(), (Strings{"handler 1->2", "subscriber 1->2"}));
    // Subscribers are called in the order they subscribed: toOther() was registered before
    // attach(), toSubscriber() after it.
    EXPECT_EQ(later.take(), (Strings{"other 1->2", "subscriber 1->2"}));
}

TEST_F(PropertyTest, SetFunctionCallsOnlyTheNewHandlerWhenAttached) {
    property.setFunction(calls.toOther());
    EXPECT_TRUE(calls.take().empty());

    property.attach();
    calls.take();
    property.setFunction(calls.toHandler());
    EXPECT_EQ(calls.take(), (Strings{"handler 1->1"}));
    EXPECT_EQ(property.getFunction(), calls.toHandler());
}

TEST_F(PropertyTest, EmptyHandlersAndSubscribersAreNeverCalled) {
    property.setFunction({});
    const Ptr<Link> emptyLink = property.listen({});
    property.attach();
    property.set(2);
    EXPECT_EQ(calls.take(), (Strings{"subscriber 1->1", "subscriber 1->2"}));
}

TEST_F(PropertyTest, DroppingTheLinkEndsTheSubscription) {
    link = nullptr;
    property.attach();
    EXPECT_EQ(calls.take(), (Strings{"handler 1->1"}));
}

// A handler that sets its own property while the property attaches.
struct Reentrant {
    void handler(Property<int>& property, const int& previous) {
        calls.record("handler", property, previous);
        // Sets only while the value is 1, so the nested call, which sees 2, ends the recursion.
        if (property.get() == 1) {
            property.set(2);
        }
    }
    PropertyCalls<int> calls;
};

TEST(PropertyReentryTest, ASetInsideTheAttachHandlerRunsCompletelyFirst) {
    Reentrant reentrant;
    Property<int> property(1);
    property.setFunction(Property<int>::Handler(&reentrant, &Reentrant::handler));
    const Ptr<Link> link = property.listen(reentrant.calls.toSubscriber());

    // attach() calls the handler with 1->1, and its set(2) runs a whole notification, handler and
    // subscriber with 1->2, before returning. attach() then goes on to the subscriber with its own
    // previous value 1, while get() already gives 2, hence the second "subscriber 1->2".
    property.attach();
    EXPECT_EQ(reentrant.calls.take(),
              (Strings{"handler 1->1", "handler 1->2", "subscriber 1->2", "subscriber 1->2"}));
}

// Throws from the handler.
struct Throwing {
    void handler(Property<int>&, const int&) { throw std::runtime_error("handler"); }
};

TEST(PropertyFailureTest, AThrowingHandlerKeepsTheValueAndSkipsTheSubscribers) {
    Throwing throwing;
    PropertyCalls<int> calls;
    Property<int> property(1);
    const Ptr<Link> link = property.listen(calls.toSubscriber());
    property.setFunction(Property<int>::Handler(&throwing, &Throwing::handler));

    // The attached state and, below, the new value are in place before the handler runs, so an
    // exception passes to the caller without undoing them.
    EXPECT_THROW(property.attach(), std::runtime_error);
    EXPECT_TRUE(property.isAttached());
    EXPECT_THROW(property.set(2), std::runtime_error);
    EXPECT_EQ(property.get(), 2);
    EXPECT_TRUE(calls.take().empty());
}

TEST(PropertySourceTest, SubscribersHearOnlyTheirOwnProperty) {
    PropertyCalls<int> calls;
    Property<int> first(1);
    Property<int> second(1);
    const Ptr<Link> link = first.listen(calls.toSubscriber());
    first.attach();
    // Both properties raise the same event for the same value type; if the source were not
    // compared, 1->1 and 1->7 of the second would be recorded too.
    second.attach();
    second.set(7);
    EXPECT_EQ(calls.take(), (Strings{"subscriber 1->1"}));
}

// Counts the calls of the subscriber and the handler of a float property.
struct FloatCount {
    void count(Property<float>&, const float&) { ++calls; }
    int calls = 0;
};

TEST(PropertyEqualityTest, NaNNotifiesEveryTime) {
    FloatCount count;
    Property<float> property(std::numeric_limits<float>::quiet_NaN());
    property.setFunction(Property<float>::Handler(&count, &FloatCount::count));
    // One call comes from attach() and one from each set(): NaN is unequal to itself, so setting
    // it again counts as a change.
    property.attach();
    property.set(std::numeric_limits<float>::quiet_NaN());
    property.set(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(count.calls, 3);

    property.set(0.0f);
    // -0.0f equals 0.0f, so only the step from NaN to 0.0f is counted, which makes four.
    property.set(-0.0f);
    EXPECT_EQ(count.calls, 4);
}

TEST(PropertyEqualityTest, OptionalNotifiesWhenPresenceOrValueChanges) {
    using Optional = lang::optional<float>;
    PropertyCalls<Optional> calls;
    Property<Optional> property;
    const Ptr<Link> link = property.listen(calls.toSubscriber());
    property.attach();
    calls.take();

    // The property starts out absent, so this set changes nothing; neither does the second 3.0f.
    // Five sets therefore leave three lines.
    property.set(Optional());
    property.set(Optional(3.0f));
    property.set(Optional(3.0f));
    property.set(Optional(4.0f));
    property.set(Optional());
    EXPECT_EQ(calls.take(), (Strings{"subscriber absent->3", "subscriber 3->4", "subscriber 4->absent"}));
}

TEST(PropertyEqualityTest, ContainersCompareByContent) {
    using Names = std::vector<lang::Identifier>;
    Property<Names> property(Names{"a", "b"});
    int calls = 0;
    const auto link = lang::event::listen(
        lang::event::SourcedEvent<Property<Names>::Signature>(Property<Names>::CHANGED, &property),
        [&calls](Property<Names>&, const Names&) { ++calls; });
    property.attach();
    property.set(Names{"a", "b"});
    EXPECT_EQ(calls, 1);
    property.set(Names{"b", "a"});
    EXPECT_EQ(calls, 2);
}

TEST(PropertyLifetimeTest, DestroyingAPropertyEndsAndReleasesItsSubscriptions) {
    // Raw storage lets a second property be built at the address of the first, where a
    // subscription that went by the address alone would reach the wrong object. Properties placed
    // here need an explicit destructor call.
    alignas(Property<int>) unsigned char place[sizeof(Property<int>)];
    PropertyCalls<int> calls;
    auto* first = new (place) Property<int>(1);
    const Ptr<Link> link = first->listen(calls.toSubscriber());
    const auto token = std::make_shared<int>(); // copied into the subscriber's record and its link
    const Ptr<Link> held = lang::event::listen(
        lang::event::SourcedEvent<Property<int>::Signature>(Property<int>::CHANGED, first),
        [token](Property<int>&, const int&) {});
    const long withRecord = token.use_count();
    first->~Property();
    EXPECT_EQ(link->status(), Link::RECORD_GONE);
    EXPECT_EQ(held->status(), Link::RECORD_GONE);
    // Destruction frees the record's copy of the token at once, one less than before; the link
    // held here still keeps its own.
    EXPECT_EQ(token.use_count(), withRecord - 1);

    auto* second = new (place) Property<int>(2);
    second->attach();
    second->set(3);
    EXPECT_TRUE(calls.take().empty());
    // A link whose record is gone cannot be connected again, even though a live property now sits
    // at the same address.
    EXPECT_EQ(link->connect(), Link::RECORD_GONE);
    second->~Property();
}

// Destroys the property that is being delivered.
struct Destroyer {
    // Called from inside the property's own attach(), which must not touch the property again
    // after this returns.
    void destroy(Property<int>&, const int&) { owned.reset(); }
    std::unique_ptr<Property<int>> owned;
};

TEST(PropertyLifetimeTest, APropertyDestroyedDuringItsDeliveryReachesNoFurtherSubscriber) {
    Destroyer destroyer;
    destroyer.owned = std::make_unique<Property<int>>(1);
    PropertyCalls<int> calls;
    const Ptr<Link> first = destroyer.owned->listen(Property<int>::Handler(&destroyer, &Destroyer::destroy));
    const Ptr<Link> second = destroyer.owned->listen(calls.toSubscriber());

    destroyer.owned->attach();
    EXPECT_EQ(destroyer.owned, nullptr);
    EXPECT_TRUE(calls.take().empty());
}

TEST(PropertyCostTest, QuietSetsAllocateNothing) {
    Property<float> property(1.0f);
    std::size_t before = test::allocationCount();
    property.set(2.0f);
    EXPECT_EQ(test::allocationCount(), before);

    property.attach();
    // Counts anew, which leaves attach() itself out of the measure. Nobody listens to this
    // property, and that is the case covered here.
    before = test::allocationCount();
    property.set(3.0f);
    EXPECT_EQ(test::allocationCount(), before);
}

// A value type named only here.
struct Point {
    int x = 0;
};

} // namespace

// An explicit specialisation cannot stand inside the unnamed namespace, which is why that is
// closed above and reopened below. It must also come before the first use of PropertyType<Point>.
template <>
struct lang::PropertyType<Point> {
    static const char* name() { return "test::Point"; }
};

namespace {

TEST(PropertyTypeTest, EveryValueTypeHasOneText) {
    // The names are copied into std::string, so the check compares text and not pointers. An
    // optional type takes the name of its value type plus "?", which is how Point, named only
    // above, gives "test::Point?".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {lang::PropertyType<bool>::name(), "bool"},
        {lang::PropertyType<int>::name(), "int"},
        {lang::PropertyType<unsigned int>::name(), "unsigned int"},
        {lang::PropertyType<float>::name(), "float"},
        {lang::PropertyType<lang::optional<float>>::name(), "float?"},
        {lang::PropertyType<std::string>::name(), "std::string"},
        {lang::PropertyType<lang::optional<std::string>>::name(), "std::string?"},
        {lang::PropertyType<lang::Identifier>::name(), "lang::Identifier"},
        {lang::PropertyType<std::vector<lang::Identifier>>::name(), "std::vector<lang::Identifier>"},
        {lang::PropertyType<std::map<std::string, math::float2>>::name(),
         "std::map<std::string, math::float2>"},
        {lang::PropertyType<math::float2>::name(), "math::float2"},
        {lang::PropertyType<math::float4x4>::name(), "math::float4x4"},
        {lang::PropertyType<math::Transform>::name(), "math::Transform"},
        {lang::PropertyType<gr::Rect>::name(), "gr::Rect"},
        {lang::PropertyType<lang::optional<Point>>::name(), "test::Point?"},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
    EXPECT_EQ(lang::PropertyType<lang::optional<float>>::name(),
              lang::PropertyType<lang::optional<float>>::name());
}

TEST(PropertyTypeTest, TheTypesLangNamesAreRegisteredBeforeAnyUse) {
    for (const char* name :
         {"bool", "int", "unsigned int", "float", "float?", "std::string", "std::string?", "lang::Identifier",
          "std::vector<lang::Identifier>", "std::map<std::string, math::float2>", "math::float2",
          "math::float4x4", "math::Transform", "gr::Rect"}) {
        EXPECT_NE(lang::detail::findPropertyType(name), nullptr) << name;
    }
}

TEST(PropertyTypeTest, OtherTypesRegisterWhenAPropertyOfTheTypeIsFirstRecorded) {
    // Holds only as long as nothing in the process has recorded a Point property; asking for the
    // type's name, as the table above does, must not register it.
    EXPECT_EQ(lang::detail::findPropertyType("test::Point"), nullptr);
    lang::PropertyObject object;
    object.registerProperty("point", Point{3});
    EXPECT_NE(lang::detail::findPropertyType("test::Point"), nullptr);
}

} // namespace
