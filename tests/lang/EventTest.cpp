/*
 * Tests subscription and delivery in lang::event. listen() stores a callable under an event's id,
 * and for a SourcedEvent also under its source, and returns a Link whose lifetime is that of the
 * subscription, so the tests keep the links in variables. call() runs the stored callables in
 * order, while endSubscriptions() removes a whole entry and leaves its links with RECORD_GONE.
 * Several tests look into the storage through detail::getStorage, passing false so that the lookup
 * creates nothing. Storage and filters outlive a single test, so each test makes its own events
 * and takes back any filter it sets.
 */
#include <support/AllocationCount.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <lang/Event.h>
#include <lang/FastDelegate.h>
#include <lang/SourcedEvent.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lang::Ptr;
using lang::event::Event;
using lang::event::Link;
using lang::event::SourcedEvent;

// Records the order in which subscribers are called.
struct Calls {
    std::vector<std::string> names;
    std::function<void()> record(const std::string& name) {
        // The name is copied, but the list is reached through this, so the Calls object must stay
        // in place for as long as the function is subscribed.
        return [this, name] { names.push_back(name); };
    }
};

TEST(EventTest, EventsDrawConsecutiveIdsAndCopiesShareThem) {
    const Event<void()> first;
    const Event<void()> second;
    EXPECT_GT(first.id(), 0);
    // Holds only while no other event is created between the two declarations.
    EXPECT_EQ(second.id(), first.id() + 1);

    const Event<void()> copy = first;
    EXPECT_EQ(copy.id(), first.id());
    int calls = 0;
    // Subscribes through the original and delivers through the copy: the id alone decides who is
    // reached.
    const Ptr<Link> link = lang::event::listen(first, [&calls] { ++calls; });
    lang::event::call(copy);
    EXPECT_EQ(calls, 1);
}

TEST(EventTest, SubscribersAreCalledOncePerDeliveryInSubscriptionOrder) {
    const Event<void()> event;
    Calls calls;
    const Ptr<Link> a = lang::event::listen(event, calls.record("a"));
    const Ptr<Link> b = lang::event::listen(event, calls.record("b"));
    const Ptr<Link> c = lang::event::listen(event, calls.record("c"));

    lang::event::call(event);
    lang::event::call(event);
    EXPECT_EQ(calls.names, (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));
}

TEST(EventTest, TheSameCallableSubscribedTwiceIsCalledTwice) {
    const Event<void()> event;
    int calls = 0;
    // One callable object is handed to listen twice. Subscriptions are not merged by callable, and
    // each link stands for its own record.
    const auto count = [&calls] { ++calls; };
    const Ptr<Link> first = lang::event::listen(event, count);
    const Ptr<Link> second = lang::event::listen(event, count);
    lang::event::call(event);
    EXPECT_EQ(calls, 2);
}

TEST(EventTest, DroppingALinkEndsTheSubscriptionAtOnce) {
    const Event<void()> event;
    int calls = 0;
    Ptr<Link> link = lang::event::listen(event, [&calls] { ++calls; });
    EXPECT_EQ(link->status(), Link::CONNECTED);
    // The pointer is kept across the drop to show that the same list stays in place and is merely
    // emptied.
    const auto* subscribers = lang::event::detail::getStorage(event, false);
    ASSERT_NE(subscribers, nullptr);
    ASSERT_EQ(subscribers->size(), 1u);

    // This is the only owner, so the Link is destroyed here and takes its record out of the list
    // before the next delivery.
    link = nullptr;
    lang::event::call(event);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(lang::event::detail::getStorage(event, false), subscribers); // the entry stays
    EXPECT_TRUE(subscribers->empty());
}

TEST(EventTest, ConnectingAConnectedLinkChangesNothing) {
    const Event<void()> event;
    int calls = 0;
    const Ptr<Link> link = lang::event::listen(event, [&calls] { ++calls; });
    // A second record would make the delivery below count 2.
    EXPECT_EQ(link->connect(), Link::CONNECTED);
    lang::event::call(event);
    EXPECT_EQ(calls, 1);
}

// What a subscriber does to the subscriptions during a delivery, and whom each delivery reaches.
struct SnapshotCase {
    const char* name;
    std::vector<std::string> firstDelivery;
    std::vector<std::string> secondDelivery;
};

// The name of the case selects what b does in the middle of a delivery. The links are members so
// that b's callable can reset them, its own included.
class EventSnapshotTest : public ::testing::TestWithParam<SnapshotCase> {
protected:
    // Subscribes a, b and c; b acts according to the case.
    void subscribe() {
        a = lang::event::listen(event, calls.record("a"));
        b = lang::event::listen(event, [this] {
            calls.names.push_back("b");
            const std::string action = GetParam().name;
            if (action == "drops itself") {
                // Resets the link whose callable is running right now. c must still be reached,
                // and b is missing only from the next delivery.
                b = nullptr;
            } else if (action == "drops a later subscriber") {
                c = nullptr;
            } else if (action == "drops an earlier subscriber") {
                a = nullptr;
            } else if (action == "adds a subscriber" && !added) {
                // The link also serves as the guard: once it is set, the second delivery does not
                // subscribe d again. d is not part of the delivery that added it.
                added = lang::event::listen(event, calls.record("d"));
            } else if (action == "delivers again" && !redelivered) {
                // Set before the nested call; otherwise b would start another delivery each time
                // it is reached and never return.
                redelivered = true;
                lang::event::call(event);
            } else if (action == "drops a later subscriber in a nested delivery") {
                if (!redelivered) {
                    redelivered = true;
                    lang::event::call(event);
                } else {
                    // Reached only in the inner delivery. c must then be skipped by the inner
                    // delivery and also by the outer one, whose snapshot was taken while c was
                    // still linked.
                    c = nullptr;
                }
            }
        });
        c = lang::event::listen(event, calls.record("c"));
    }

    const Event<void()> event;
    // Declared before the links, so it is destroyed after them and the recording callables never
    // outlive the list they write to.
    Calls calls;
    Ptr<Link> a, b, c, added;
    bool redelivered = false;
};

TEST_P(EventSnapshotTest, DeliveryWorksOnASnapshot) {
    subscribe();
    lang::event::call(event);
    EXPECT_EQ(calls.names, GetParam().firstDelivery);

    // The second delivery shows the lasting effect of what b did during the first.
    calls.names.clear();
    lang::event::call(event);
    EXPECT_EQ(calls.names, GetParam().secondDelivery);
}

// A drop takes effect at once, an addition from the next delivery on. In "delivers again" the
// outer call records a and b, the nested one a, b and c, and then the outer one goes on with c,
// which gives a, b, a, b, c, c.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventSnapshotTest,
    ::testing::Values(SnapshotCase{"drops itself", {"a", "b", "c"}, {"a", "c"}},
                      SnapshotCase{"drops a later subscriber", {"a", "b"}, {"a", "b"}},
                      SnapshotCase{"drops an earlier subscriber", {"a", "b", "c"}, {"b", "c"}},
                      SnapshotCase{"adds a subscriber", {"a", "b", "c"}, {"a", "b", "c", "d"}},
                      SnapshotCase{"delivers again", {"a", "b", "a", "b", "c", "c"}, {"a", "b", "c"}},
                      SnapshotCase{
                          "drops a later subscriber in a nested delivery", {"a", "b", "a", "b"}, {"a", "b"}}),
    [](const ::testing::TestParamInfo<SnapshotCase>& caseInfo) {
        // GoogleTest does not accept spaces in parameter names, so "drops itself" becomes
        // "drops_itself".
        std::string name = caseInfo.param.name;
        for (char& character : name) {
            if (character == ' ') {
                character = '_';
            }
        }
        return name;
    });

TEST(EventTest, ASubscriberThatThrowsStopsTheDeliveryAndReachesTheCaller) {
    const Event<void()> event;
    Calls calls;
    // Captured by reference, so the same subscription can fail in the first delivery and succeed
    // in the second.
    bool fail = true;
    const Ptr<Link> a = lang::event::listen(event, calls.record("a"));
    const Ptr<Link> b = lang::event::listen(event, [&] {
        calls.names.push_back("b");
        if (fail) {
            throw std::runtime_error("b failed");
        }
    });
    const Ptr<Link> c = lang::event::listen(event, calls.record("c"));

    EXPECT_THROW(lang::event::call(event), std::runtime_error);
    // b records itself before it throws, and c is not reached because the exception leaves the
    // delivery at that point.
    EXPECT_EQ(calls.names, (std::vector<std::string>{"a", "b"}));

    // A complete second delivery proves that the exception removed nobody from the list.
    fail = false;
    calls.names.clear();
    lang::event::call(event);
    EXPECT_EQ(calls.names, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(EventTest, ASubscriberWithoutACallableThrowsBadFunctionCall) {
    const Event<void()> event;
    // An empty function is accepted when subscribing; the error appears only when a delivery tries
    // to run it.
    const Ptr<Link> link = lang::event::listen(event, std::function<void()>());
    EXPECT_THROW(lang::event::call(event), std::bad_function_call);
}

TEST(EventTest, ArgumentsAreCopiedPerSubscriberAndReferencesReachTheCaller) {
    const Event<void(std::string, int&)> event;
    // Changes its own copy of the text: "query" plus "!" has 6 characters, so the caller's answer
    // becomes 6.
    const Ptr<Link> first = lang::event::listen(event, [](std::string text, int& answer) {
        text += "!";
        answer = static_cast<int>(text.size());
    });
    std::string seen;
    const Ptr<Link> second = lang::event::listen(event, [&seen](std::string text, int& answer) {
        // Must see "query" without the "!" of the first subscriber. It then multiplies the same
        // answer, and 6 * 10 gives the 60 checked below.
        seen = text;
        answer *= 10;
    });

    int answer = 0;
    lang::event::call(event, "query", answer);
    EXPECT_EQ(seen, "query");
    EXPECT_EQ(answer, 60);
}

class Accumulator {
public:
    void add(int amount) { total += amount; }
    int total = 0;
};

TEST(EventTest, ADelegateSubscribes) {
    const Event<void(int)> event;
    // Declared before the link, so the object the delegate points to is still there for as long as
    // the delegate is subscribed.
    Accumulator counter;
    const Ptr<Link> link =
        lang::event::listen(event, lang::FastDelegate<void(int)>(&counter, &Accumulator::add));
    lang::event::call(event, 5);
    EXPECT_EQ(counter.total, 5);
}

TEST(EventTest, SourcedEventsOfOneIdWithDifferentSourcesNeverCross) {
    const SourcedEvent<void(int)> changed;
    // Each int plays two parts: its address is the source that tells the events apart, and its
    // value shows what its subscriber received.
    int first = 0;
    int second = 0;
    const Ptr<Link> firstLink =
        lang::event::listen(SourcedEvent<void(int)>(changed, &first), [&first](int value) { first = value; });
    const Ptr<Link> secondLink = lang::event::listen(SourcedEvent<void(int)>(changed, &second),
                                                     [&second](int value) { second = value; });

    lang::event::call(SourcedEvent<void(int)>(changed, &first), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    lang::event::call(SourcedEvent<void(int)>(changed, &second), 2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    // The declared event without a source is a third, separate event.
    lang::event::call(changed, 3);
    // Neither value became 3, so a delivery without a source does not spread to the subscribers of
    // particular sources.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

// Each subscriber's callable holds a copy of `token`, so its use count drops by one per released record
// (a link keeps a copy of its own, to subscribe again).
TEST(EventEndSubscriptionsTest, CutsEveryLinkOfTheSourceAndReleasesTheSubscribers) {
    const SourcedEvent<void()> changed;
    // Only the addresses of the two ints matter; their values are not read.
    int source = 0;
    int other = 0;
    const SourcedEvent<void()> event(changed, &source);
    const auto token = std::make_shared<int>();
    const Ptr<Link> first = lang::event::listen(event, [token] {});
    const Ptr<Link> second = lang::event::listen(event, [token] {});
    int otherCalls = 0;
    const Ptr<Link> otherLink =
        lang::event::listen(SourcedEvent<void()>(changed, &other), [&otherCalls] { ++otherCalls; });
    // Measured instead of computed, with both records and both links holding copies. Ending the
    // subscriptions must take away exactly the two record copies, since the links stay alive.
    const long withRecords = token.use_count();

    lang::event::endSubscriptions(event);
    EXPECT_EQ(token.use_count(), withRecords - 2);
    // The whole entry is gone, unlike after dropping a link, which leaves an empty list behind.
    EXPECT_EQ(lang::event::detail::getStorage(event, false), nullptr);
    for (const Ptr<Link>& link : {first, second}) {
        EXPECT_EQ(link->status(), Link::RECORD_GONE);
        // connect() does not bring a cut link back. Whoever wants to hear the event again has to
        // call listen() for a new link.
        EXPECT_EQ(link->connect(), Link::RECORD_GONE);
    }

    // A new subscriber of the same source starts afresh; the other source keeps its own.
    int calls = 0;
    const Ptr<Link> fresh = lang::event::listen(event, [&calls] { ++calls; });
    lang::event::call(event);
    lang::event::call(SourcedEvent<void()>(changed, &other));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(otherCalls, 1);
    EXPECT_EQ(otherLink->status(), Link::CONNECTED);
}

TEST(EventEndSubscriptionsTest, ASourceWithoutSubscribersIsLeftAsItIs) {
    const SourcedEvent<void()> event;
    // Must do nothing, and in particular must not create an entry just to remove it.
    lang::event::endSubscriptions(event);
    EXPECT_EQ(lang::event::detail::getStorage(event, false), nullptr);
}

// Drops `*target` when a copy of it is destroyed while `*armed`.
struct DropOnRelease {
    Ptr<Link>* target;
    // Subscribing may copy the callable and destroy temporaries. The shared flag keeps those from
    // acting, so only a release after arming drops the target.
    const bool* armed;
    ~DropOnRelease() {
        if (*armed) {
            *target = nullptr;
        }
    }
    void operator()() const {}
};

TEST(EventEndSubscriptionsTest, ASubscriberReleasedByItMayDropTheLinkOfAnother) {
    int source = 0;
    const SourcedEvent<void()> event(SourcedEvent<void()>(), &source);
    // Declared before holder, so it still exists whenever a copy held by holder's subscription is
    // destroyed.
    Ptr<Link> other;
    bool armed = false;
    const Ptr<Link> holder = lang::event::listen(event, DropOnRelease{&other, &armed});
    other = lang::event::listen(event, [] {});

    // Armed only once both subscriptions stand, so that the release inside endSubscriptions is
    // what drops the other link. The removal must cope with a link that vanishes while it is still
    // working through the records.
    armed = true;
    lang::event::endSubscriptions(event); // releasing the first record destroys the second's link
    // The copy kept by holder is destroyed at the end of the test and must do nothing then.
    armed = false;
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(holder->status(), Link::RECORD_GONE);
}

// b ends the subscriptions of its own event, in the delivery itself or in one nested in it.
class EventEndDuringDeliveryTest : public ::testing::TestWithParam<bool> {
protected:
    // Subscribes a, b and c; the callables of a and b hold copies of `token`.
    EventEndDuringDeliveryTest() {
        // The captured copy of token does no work; it makes the lifetime of the stored callable
        // visible in the use count.
        a = lang::event::listen(event, [record = calls.record("a"), copy = token] { record(); });
        b = lang::event::listen(event, [this, record = calls.record("b"), copy = token] {
            if (GetParam() && !redelivered) {
                // Set before the nested call, so that the inner run of b takes the other branch
                // and ends the subscriptions instead of nesting further.
                redelivered = true;
                lang::event::call(event);
            } else {
                lang::event::endSubscriptions(event);
                // Read while b is still running. It must equal the full count, because releasing
                // the callables now would destroy the one being executed.
                ownersDuringDelivery = token.use_count();
            }
            record(); // reads b's own callable, which must outlive its call
        });
        c = lang::event::listen(event, calls.record("c"));
    }

    int source = 0;
    // The temporary event supplies a fresh id and the address of source completes the key, so each
    // test instance has an entry of its own.
    const SourcedEvent<void()> event{SourcedEvent<void()>(), &source};
    const std::shared_ptr<int> token = std::make_shared<int>();
    Calls calls;
    Ptr<Link> a, b, c;
    bool redelivered = false;
    // Zero can never match the expected count, as token itself is one owner, so the test also
    // fails if b never gets this far.
    long ownersDuringDelivery = 0;
};

TEST_P(EventEndDuringDeliveryTest, CallsNoFurtherSubscriberAndReleasesThemAfterTheDelivery) {
    const long withRecords = token.use_count();
    // Direct: a records, b ends the subscriptions and still records itself, and c is skipped.
    // Nested: the outer a is followed by the inner a and the inner b, then the outer b finishes,
    // which gives a, a, b, b. c is reached by neither delivery.
    lang::event::call(event);
    const bool nested = GetParam();
    EXPECT_EQ(calls.names,
              nested ? (std::vector<std::string>{"a", "a", "b", "b"}) : (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ownersDuringDelivery, withRecords); // kept while the delivery may still reach them
    // Once the outermost delivery has returned, the record copies of a and b are gone while their
    // links keep theirs.
    EXPECT_EQ(token.use_count(), withRecords - 2);
    for (const Ptr<Link>& link : {a, b, c}) {
        EXPECT_EQ(link->status(), Link::RECORD_GONE);
    }

    calls.names.clear();
    lang::event::call(event);
    EXPECT_TRUE(calls.names.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EventEndDuringDeliveryTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& caseInfo) {
                             return std::string(caseInfo.param ? "Nested" : "Direct");
                         });

TEST(EventTest, ASourcedEventMadeFromAPlainEventKeepsItsIdButNotItsSubscribers) {
    const Event<void()> plain;
    // Id and signature match and the source is null, yet a sourced event is looked up apart from
    // plain ones, so the subscriber of plain is not reached.
    const SourcedEvent<void()> sourced(plain, nullptr);
    EXPECT_EQ(sourced.id(), plain.id());

    int calls = 0;
    const Ptr<Link> link = lang::event::listen(plain, [&calls] { ++calls; });
    lang::event::call(sourced);
    EXPECT_EQ(calls, 0);
}

TEST(EventTest, CallingAnEventNobodySubscribedAllocatesAndCreatesNothing) {
    const Event<void(int, const std::string&)> event;
    const SourcedEvent<void(int)> sourced;
    const std::string text = "a text long enough to live on the heap if it were copied";
    lang::event::call(event, 1, text); // builds the storage map itself on first use

    // Only the two deliveries lie between the readings. Copying the text, or creating an entry for
    // an event without subscribers, would raise the count.
    const std::size_t before = test::allocationCount();
    lang::event::call(event, 1, text);
    lang::event::call(sourced, 1);
    EXPECT_EQ(test::allocationCount(), before);
    EXPECT_EQ(lang::event::detail::getStorage(event, false), nullptr);
    EXPECT_EQ(lang::event::detail::getStorage(sourced, false), nullptr);
}

TEST(EventTest, RepeatedDeliveriesAllocateNothing) {
    const Event<void(int)> event;
    int sum = 0;
    const Ptr<Link> first = lang::event::listen(event, [&sum](int value) { sum += value; });
    const Ptr<Link> second = lang::event::listen(event, [&sum](int value) { sum += value; });
    lang::event::call(event, 1); // the first delivery makes room for its snapshot

    const std::size_t before = test::allocationCount();
    lang::event::call(event, 1);
    EXPECT_EQ(test::allocationCount(), before);
    // Two subscribers add 1 in each of two deliveries, which shows that the measured delivery
    // really ran.
    EXPECT_EQ(sum, 4);
}

TEST(EventTest, AFreshIdLeavesTheOldSubscribersBehind) {
    Event<void()> timeout;
    int calls = 0;
    const Ptr<Link> link = lang::event::listen(timeout, [&calls] { ++calls; });
    const std::int32_t oldId = timeout.id();

    // Assignment replaces the id. The link still belongs to the record under the old id, so a
    // delivery of the new one finds nobody.
    timeout = Event<void()>();
    EXPECT_NE(timeout.id(), oldId);
    lang::event::call(timeout);
    EXPECT_EQ(calls, 0);
}

TEST(EventTest, AFilterDropsTheDeliveriesItClaims) {
    const Event<void()> dropped;
    const Event<void()> kept;
    int calls = 0;
    const Ptr<Link> first = lang::event::listen(dropped, [&calls] { ++calls; });
    const Ptr<Link> second = lang::event::listen(kept, [&calls] { ++calls; });
    // With no filter set, nothing is claimed. This relies on no other test leaving a filter
    // behind.
    EXPECT_FALSE(lang::event::filter(nullptr, dropped.id(), nullptr));

    const int id = dropped.id();
    // A plain event reaches the filter with source 0 and no type name. Comparing the id as well
    // lets the event named kept through.
    lang::event::setFilter(7, [id](std::uint64_t source, std::int32_t eventId, const char* typeName) {
        return source == 0 && eventId == id && typeName == nullptr;
    });
    lang::event::call(dropped);
    lang::event::call(kept);
    EXPECT_EQ(calls, 1);

    // Filters are kept under their number outside the test, so this one has to go or it would stay
    // active for later tests. The next delivery raises the count from 1 to 2.
    lang::event::removeFilter(7);
    lang::event::call(dropped);
    EXPECT_EQ(calls, 2);
}

// Twelve subscribers, each recording its number; some links are dropped, then the others one by one. After
// every drop, a delivery must reach exactly the subscribers still linked, in subscription order, however
// the list was closed up meanwhile.
struct DropCase {
    // Used unchanged as part of the test name, so it may hold letters and digits only.
    const char* name;
    std::vector<int> dropped;     // in this order
    bool duringDelivery;          // dropped by subscriber 0 while a delivery runs
    std::vector<int> thenDropped; // the rest, in this order
};

class EventDropTest : public ::testing::TestWithParam<DropCase> {
protected:
    // The drop lists of the cases name the numbers 0 to 11, so they must change together with this
    // count.
    static constexpr int COUNT = 12;

    EventDropTest() {
        for (int i = 0; i < COUNT; ++i) {
            links.push_back(lang::event::listen(event, [this, i] {
                called.push_back(i);
                if (i == 0 && dropNow) {
                    // Cleared first, so that the drop happens in one delivery only and later ones
                    // just record.
                    dropNow = false;
                    drop(GetParam().dropped);
                }
            }));
        }
    }

    void drop(const std::vector<int>& numbers) {
        for (const int number : numbers) {
            // The slot is emptied but not erased, so an index into links stays the number of its
            // subscriber.
            links[static_cast<std::size_t>(number)] = nullptr;
        }
    }

    // The numbers whose links are still held, in order.
    std::vector<int> linked() const {
        std::vector<int> numbers;
        for (int i = 0; i < COUNT; ++i) {
            if (links[static_cast<std::size_t>(i)]) {
                numbers.push_back(i);
            }
        }
        return numbers;
    }

    std::vector<int> deliver() {
        // Starting from an empty list makes each result describe exactly one delivery.
        called.clear();
        lang::event::call(event);
        return called;
    }

    const Event<void()> event;
    std::vector<Ptr<Link>> links;
    std::vector<int> called;
    bool dropNow = false;
};

TEST_P(EventDropTest, TheSubscribersLeftAreCalledInOrder) {
    const DropCase& dropCase = GetParam();
    if (dropCase.duringDelivery) {
        dropNow = true;
        // Subscriber 0 is called before it drops the others; those it dropped are not called.
        const std::vector<int> first = deliver();
        std::vector<int> expected{0};
        const std::vector<int> left = linked();
        // Subscriber 0 is already in the expected list, so it is skipped here if it is still
        // linked. "DuringADelivery" leaves 0 and 11, which gives {0, 11}. Reading front() needs at
        // least one link left, and both cases of this kind keep 0.
        expected.insert(expected.end(), left.begin() + (left.front() == 0 ? 1 : 0), left.end());
        EXPECT_EQ(first, expected);
    } else {
        drop(dropCase.dropped);
    }
    EXPECT_EQ(deliver(), linked());
    // The list must hold no leftovers of dropped subscribers once the delivery is over, even if
    // they were dropped while it ran.
    EXPECT_EQ(lang::event::detail::getStorage(event, false)->size(), linked().size());

    // Delivering after each single drop checks the order at every size of the list down to empty.
    for (const int number : dropCase.thenDropped) {
        drop({number});
        EXPECT_EQ(deliver(), linked()) << "after dropping " << number;
    }
    EXPECT_TRUE(lang::event::detail::getStorage(event, false)->empty());

    // The emptied list takes new subscribers as before.
    links[3] = lang::event::listen(event, [this] { called.push_back(3); });
    EXPECT_EQ(deliver(), (std::vector<int>{3}));
}

// In each case the two lists together name every subscriber exactly once; the check for an empty
// list at the end depends on it. The orders differ so that gaps open at the front, at the back, in
// between and during a delivery.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventDropTest,
    ::testing::Values(DropCase{"FrontFirst", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, {10, 11}},
                      DropCase{"BackFirst", {11, 10, 9, 8, 7, 6, 5, 4, 3}, false, {0, 2, 1}},
                      DropCase{"EveryOther", {0, 2, 4, 6, 8, 10, 1, 5, 9}, false, {11, 3, 7}},
                      DropCase{"OneByOneFromTheMiddle", {}, false, {6, 5, 7, 4, 8, 3, 9, 2, 10, 1, 11, 0}},
                      DropCase{"DuringADelivery", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true, {11, 0}},
                      DropCase{"AllButOneDuringADelivery", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true, {0}}),
    [](const ::testing::TestParamInfo<DropCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(EventTest, AThrowingSubscriberLeavesNoDeliveryOpen) {
    const Event<void()> event;
    const auto token = std::make_shared<int>();
    // Subscribed first, so the delivery breaks off with another subscriber still waiting. If it
    // were then still counted as running, the release checked below would be put off.
    const Ptr<Link> thrower = lang::event::listen(event, [] { throw std::runtime_error("failed"); });
    Ptr<Link> other = lang::event::listen(event, [token] {});
    EXPECT_THROW(lang::event::call(event), std::runtime_error);

    // With no delivery running, a dropped subscriber is released at once.
    const long withRecord = token.use_count();
    other = nullptr;
    EXPECT_EQ(token.use_count(), withRecord - 2); // the record's copy and the link's
}

// Ends the subscriptions of many sources of one event in an order unrelated to their subscription; the
// sources left keep their subscribers and the ended ones have none.
TEST(EventEndSubscriptionsTest, ManySourcesOfOneEventEndIndependently) {
    constexpr int SOURCES = 300;
    const SourcedEvent<void(int)> changed;
    std::vector<int> sources(SOURCES);
    std::vector<int> received(SOURCES, 0);
    std::vector<Ptr<Link>> links;
    // Builds the event of source i from the shared id and the address of its element, so the
    // sources vector must not be resized while it is in use.
    const auto about = [&](int i) {
        return SourcedEvent<void(int)>(changed, &sources[static_cast<std::size_t>(i)]);
    };
    for (int i = 0; i < SOURCES; ++i) {
        links.push_back(lang::event::listen(
            about(i), [&received, i](int value) { received[static_cast<std::size_t>(i)] += value; }));
    }

    std::vector<bool> ended(SOURCES, false);
    for (int step = 0; step < 3; ++step) {
        // Step 0 ends 0, 3, 6 and so on, step 1 starts at 1 with a stride of 4, and step 2 starts
        // at 2 with a stride of 5. Some sources come up twice, such as 9 in steps 0 and 1, so
        // ending an already ended source is covered too.
        for (int i = (step * 7) % 3; i < SOURCES; i += 3 + step) {
            lang::event::endSubscriptions(about(i));
            ended[static_cast<std::size_t>(i)] = true;
        }
        for (int i = 0; i < SOURCES; ++i) {
            const auto index = static_cast<std::size_t>(i);
            // The subscribers add to their slot, so it is reset to make 1 mean exactly one call in
            // this round.
            received[index] = 0;
            lang::event::call(about(i), 1);
            ASSERT_EQ(received[index], ended[index] ? 0 : 1) << "source " << i << " after step " << step;
            ASSERT_EQ(links[index]->status(), ended[index] ? Link::RECORD_GONE : Link::CONNECTED);
            ASSERT_EQ(lang::event::detail::getStorage(about(i), false) == nullptr, ended[index]);
        }
    }
}

TEST(EventTest, ALinkMadeWithItsOwnFunctionRunsIt) {
    std::vector<Link::Status> requested;
    {
        // The function gets the link and the status asked for, and what it returns becomes the
        // link's status. Creating the link does not run it.
        const Ptr<Link> link(new Link([&requested](Link& self, Link::Status status) {
            requested.push_back(status);
            return status == Link::CONNECTED ? Link::CONNECTED : self.status();
        }));
        EXPECT_EQ(link->status(), Link::DISCONNECTED);
        EXPECT_EQ(link->connect(), Link::CONNECTED);
        EXPECT_EQ(link->status(), Link::CONNECTED);
    }
    // The inner block has destroyed the link by now. connect() asked for CONNECTED and the
    // destruction asked for DISCONNECTED, with no request besides these.
    EXPECT_EQ(requested, (std::vector<Link::Status>{Link::CONNECTED, Link::DISCONNECTED}));

    const Ptr<Link> empty(new Link(Link::Function()));
    EXPECT_THROW(empty->connect(), std::bad_function_call);
}

// Made before any subscriber storage exists, so it is destroyed after the storage at process exit:
// the link then finds its record gone and must leave the storage alone.
struct LinkHeldPastExit {
    Ptr<Link> link;
    ~LinkHeldPastExit() {
        // Empty unless the death test filled it, so an ordinary end of the program prints nothing.
        if (link) {
            std::cerr << "status at exit: " << link->status() << std::endl;
        }
    }
};

// Statics are destroyed in reverse order of construction. This one is built before main() runs,
// hence before storage that is first made inside a test.
LinkHeldPastExit s_linkHeldPastExit;

// Must not appear in the signature of another event here, or that signature's storage could
// already exist when the death test starts.
struct ExitMarker {};

// The statement runs in a child process. std::exit runs the destructors of statics, which is what
// sets off the check; the expected text shows RECORD_GONE as a number, so it depends on the order
// of the enum.
TEST(EventDeathTest, ALinkThatOutlivesTheStorageReadsRecordGoneAndIsDestroyedSafely) {
    EXPECT_EXIT(
        {
            // A signature of its own, so that the storage is made here, after s_linkHeldPastExit.
            static const Event<void(ExitMarker)> event;
            s_linkHeldPastExit.link = lang::event::listen(event, [](ExitMarker) {});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "status at exit: 2");
}

} // namespace
