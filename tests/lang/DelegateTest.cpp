/*
 * Binds free functions and object/member pairs to lang::FastDelegate, then checks emptiness,
 * equality, calls and the round trip through lang::DelegateMemento. The int(int) tests share
 * IntDelegate and the small Counter family, whose running total shows which object a call reached.
 * Special and Mixed add the two hard cases, a virtual member and a base that does not sit at the
 * start of the object. A delegate must be bound before it is called, and a memento must be read
 * back with the signature it was stored with.
 */
#include <gtest/gtest.h>
#include <lang/DelegateMemento.h>
#include <lang/FastDelegate.h>
#include <string>
#include <type_traits>
#include <vector>

namespace {

class Counter {
public:
    explicit Counter(int stepSize) : step(stepSize) {}
    virtual ~Counter() = default;
    // Returns the new total, so a result depends on the calls before it: with a step of 3, add(2)
    // gives 6 and a following add(1) gives 9.
    int add(int n) { return total += n * step; }
    int subtract(int n) { return total -= n; }
    int peek(int n) const { return total + n; }
    virtual int kind(int) { return 1; }

    int step;
    int total = 0;
};

class Special : public Counter {
public:
    Special() : Counter(1) {}
    int kind(int) override { return 2; }
};

// Its virtual table and its field take up the start of a Mixed object, which moves the Counter
// part away from offset zero.
class Padding {
public:
    virtual ~Padding() = default;
    long pad = 0;
};

/// Counter is its second base, so its address differs from the object's.
class Mixed : public Padding, public Counter {
public:
    Mixed() : Counter(10) {}
};

int twice(int n) {
    return 2 * n;
}
int thrice(int n) {
    return 3 * n;
}
void fill(std::string& out) {
    out = "filled";
}

using IntDelegate = lang::FastDelegate<int(int)>;

TEST(DelegateTest, EmptinessOfDefaultAndBoundDelegates) {
    Counter counter(1);
    EXPECT_TRUE(IntDelegate().empty());
    EXPECT_EQ(IntDelegate(), IntDelegate());
    EXPECT_FALSE(IntDelegate(&twice).empty());
    EXPECT_FALSE(IntDelegate(&counter, &Counter::add).empty());
    // The cast picks the free-function constructor; a null function leaves the delegate empty
    // instead of bound.
    EXPECT_TRUE(IntDelegate(static_cast<int (*)(int)>(nullptr)).empty());

    IntDelegate cleared(&twice);
    cleared.clear();
    EXPECT_TRUE(cleared.empty());
}

TEST(DelegateTest, EqualityComparesObjectAndFunction) {
    // Both counters hold equal values, so only their addresses can make the delegates differ.
    Counter a(1), b(1);
    struct Case {
        const char* name;
        IntDelegate left, right;
        bool equal;
    };
    const Case cases[] = {
        {"same object and member", {&a, &Counter::add}, {&a, &Counter::add}, true},
        {"same member on another object", {&a, &Counter::add}, {&b, &Counter::add}, false},
        {"other member on the same object", {&a, &Counter::add}, {&a, &Counter::subtract}, false},
        {"same free function", {&twice}, {&twice}, true},
        {"other free function", {&twice}, {&thrice}, false},
        {"member against free function", {&a, &Counter::add}, {&twice}, false},
        {"bound against empty", {&twice}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        EXPECT_EQ(c.left != c.right, !c.equal);
    }
}

TEST(DelegateTest, CallsReachTheBoundFunction) {
    Counter counter(3);
    const Counter& constant = counter;
    IntDelegate add(&counter, &Counter::add);
    EXPECT_EQ(add(2), 6);
    EXPECT_EQ(add(1), 9);
    // The two calls above left the total at 9, so peek(1) gives 10 without changing it.
    EXPECT_EQ(IntDelegate(&constant, &Counter::peek)(1), 10);
    EXPECT_EQ(IntDelegate(&thrice)(5), 15);
    EXPECT_EQ(IntDelegate(&thrice).InvokeStaticFunction(4), 12);

    std::string out;
    const lang::FastDelegate<void(std::string&)> filler(&fill);
    filler(out);
    EXPECT_EQ(out, "filled"); // reference parameters reach the caller's object
}

TEST(DelegateTest, VirtualMemberIsResolvedOnTheObject) {
    Special special;
    Counter* base = &special;
    EXPECT_EQ(IntDelegate(base, &Counter::kind)(0), 2);
}

TEST(DelegateTest, ObjectIsAdjustedToTheClassOfTheMember) {
    Mixed mixed;
    IntDelegate add(&mixed, &Counter::add);
    // The step of 10 is read from the Counter part; if the pointer were not moved there, add would
    // work on Padding's memory.
    EXPECT_EQ(add(1), 10);
    EXPECT_EQ(mixed.total, 10);
    EXPECT_EQ(add, IntDelegate(static_cast<Counter*>(&mixed), &Counter::add));
}

TEST(DelegateTest, MementoRoundTripKeepsEqualityAndTarget) {
    Counter counter(1);
    const IntDelegate add(&counter, &Counter::add);
    const lang::FastDelegate<int(int)> free(&twice);
    const lang::FastDelegate<void(std::string&)> filler(&fill);
    // Delegates of different signatures fit in one vector because a memento's type does not name
    // the signature. Each index must therefore be read back with the right one: 0 and 1 as
    // int(int), 2 as void(std::string&).
    const std::vector<lang::DelegateMemento> stored = {add, free, filler};

    const IntDelegate rebuilt(stored[0]);
    EXPECT_EQ(rebuilt, add);
    EXPECT_EQ(rebuilt(5), 5);
    EXPECT_EQ(counter.total, 5);
    EXPECT_EQ(IntDelegate(stored[1])(21), 42);

    std::string out;
    const lang::FastDelegate<void(std::string&)> rebuiltFiller(stored[2]);
    rebuiltFiller(out);
    EXPECT_EQ(out, "filled");

    const lang::DelegateMemento& asMemento = add;
    EXPECT_EQ(asMemento, stored[0]);
    EXPECT_NE(asMemento, stored[1]);
}

TEST(DelegateTest, NumberedNamesTakeTheResultTypeLast) {
    // The checks run at compile time. A result type that is left out becomes void, as
    // FastDelegate0 and FastDelegate1 show.
    static_assert(std::is_same_v<lang::FastDelegate2<const char*, unsigned long, unsigned long>,
                                 lang::FastDelegate<unsigned long(const char*, unsigned long)>>);
    static_assert(std::is_same_v<lang::FastDelegate0<>, lang::FastDelegate<void()>>);
    static_assert(std::is_same_v<lang::FastDelegate1<int>, lang::FastDelegate<void(int)>>);
    static_assert(std::is_same_v<lang::FastDelegate3<int, float, char, bool>,
                                 lang::FastDelegate<bool(int, float, char)>>);
    SUCCEED();
}

} // namespace
