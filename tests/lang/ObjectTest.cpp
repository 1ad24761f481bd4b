/*
 * Pins down how Ptr and WeakPtr count an object and when they delete it, on one thread first and
 * then under contention. Tracked raises live in its constructors and lowers it in its destructor;
 * the fixture zeroes it before a test and expects zero afterwards, so every test here doubles as a
 * leak check. That works because a test's local pointers are destroyed before TearDown runs. The
 * weak block's count includes one share for the object itself, which is why the expected numbers
 * are one above the number of WeakPtrs.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/WeakPtr.h>
#include <thread>
#include <vector>

namespace {

/// Counts its live instances, so a test sees exactly when one is deleted.
class Tracked : public lang::Object {
public:
    explicit Tracked(int initial = 0) : value(initial) { ++live; }
    Tracked(const Tracked& other) : lang::Object(other), value(other.value) { ++live; }
    // Makes no new instance, so live stays as it is; value and next are both copied.
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() override { --live; }

    int value;
    lang::Ptr<Tracked> next;
    // Atomic because the last Ptr to an object may be dropped on another thread, as in the race
    // test at the end.
    static inline std::atomic<int> live{0};
};

class Derived : public Tracked {};

class ObjectTest : public testing::Test {
protected:
    void SetUp() override { Tracked::live = 0; }
    void TearDown() override { EXPECT_EQ(Tracked::live, 0) << "an object leaked"; }
};

TEST_F(ObjectTest, NewObjectIsUnownedUntilThePtrThatDropsTheLastCountDeletesIt) {
    auto* object = new Tracked;
    EXPECT_EQ(object->referenceCount(), 0);
    EXPECT_EQ(object->weakBlockCount(), 0);
    {
        lang::Ptr<Tracked> first = object;
        EXPECT_EQ(object->referenceCount(), 1);
        lang::Ptr<Tracked> second = first;
        EXPECT_EQ(object->referenceCount(), 2);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST_F(ObjectTest, SelfAssignmentKeepsTheObjectAndItsCount) {
    lang::Ptr<Tracked> pointer = new Tracked;
    lang::Ptr<Tracked>& alias = pointer;
    pointer = alias;
    EXPECT_EQ(pointer->referenceCount(), 1);
    // The temporary is a second owner, so the count is 2 going into the assignment and must be
    // back at 1 when the statement ends.
    pointer = lang::Ptr<Tracked>(pointer);
    EXPECT_EQ(pointer->referenceCount(), 1);
    pointer = pointer.get();
    EXPECT_EQ(pointer->referenceCount(), 1);
    // alias is pointer itself, so this is a self-move: clearing the source after taking its object
    // would leave pointer null.
    pointer = std::move(alias);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->referenceCount(), 1);
    EXPECT_EQ(Tracked::live, 1);
}

TEST_F(ObjectTest, AssigningAnObjectThatOnlyTheOldReferenceKeepsAlive) {
    lang::Ptr<Tracked> head = new Tracked(1);
    head->next = new Tracked(2);
    // The new object must gain its count before the old head loses its last one. Released first,
    // the old head would take next with it and delete the very object being assigned.
    head = head->next; // the old head holds the only count on the new one
    ASSERT_TRUE(head);
    EXPECT_EQ(head->value, 2);
    EXPECT_EQ(head->referenceCount(), 1);
    EXPECT_EQ(Tracked::live, 1);
}

TEST_F(ObjectTest, PtrConvertsToABaseAndCompares) {
    lang::Ptr<Derived> derived = new Derived;
    lang::Ptr<Tracked> base = derived;
    lang::Ptr<lang::Object> object = std::move(base);
    EXPECT_FALSE(base);
    // derived and object hold one count each: the move handed base's count on instead of adding a
    // third.
    EXPECT_EQ(derived->referenceCount(), 2);
    EXPECT_TRUE(object == derived);
    EXPECT_TRUE(derived == derived.get());
    EXPECT_TRUE(lang::Ptr<Tracked>() == nullptr);
    EXPECT_TRUE(derived != nullptr);
}

TEST_F(ObjectTest, CopyOfAnObjectStartsUnownedWithoutBlockAndAssignmentKeepsBoth) {
    lang::Ptr<Tracked> source = new Tracked(7);
    lang::Ptr<Tracked> second = source;
    lang::WeakPtr<Tracked> watcher = source;

    lang::Ptr<Tracked> copy = new Tracked(*source);
    EXPECT_EQ(copy->value, 7);
    EXPECT_EQ(copy->referenceCount(), 1);
    EXPECT_EQ(copy->weakBlockCount(), 0);
    EXPECT_EQ(watcher.lock(), source);

    *source = *copy; // the value is copied; the target's count and block are not
    // source and second still own the target, and its block is still held by the object and
    // watcher. Had the counts been copied too, these would read 1 and 0.
    EXPECT_EQ(source->referenceCount(), 2);
    EXPECT_EQ(source->weakBlockCount(), 2);
    EXPECT_EQ(copy->weakBlockCount(), 0);
}

TEST_F(ObjectTest, WeakPtrReadsNullOnceTheObjectIsGone) {
    lang::Ptr<Tracked> owner = new Tracked;
    lang::WeakPtr<Tracked> watcher = owner;
    EXPECT_EQ(watcher.lock(), owner);

    owner = nullptr;
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_FALSE(watcher.lock()); // the block outlives the object; dropping watcher frees it
}

TEST_F(ObjectTest, TwoWeakReferencesShareOneBlock) {
    lang::Ptr<Tracked> owner = new Tracked;
    lang::WeakPtr<Tracked> first = owner;
    // One share for the object and one for first. The block comes with the first weak reference: a
    // new object reports 0.
    EXPECT_EQ(owner->weakBlockCount(), 2);
    lang::WeakPtr<lang::Object> second = owner.get();
    EXPECT_EQ(owner->weakBlockCount(), 3);
    lang::WeakPtr<Tracked> copy = first;
    EXPECT_EQ(owner->weakBlockCount(), 4);

    first.reset();
    copy.reset();
    EXPECT_EQ(owner->weakBlockCount(), 2);
    second.reset();
    EXPECT_EQ(owner->weakBlockCount(), 1); // kept by the object until its destructor
    EXPECT_EQ(owner->referenceCount(), 1);
}

TEST_F(ObjectTest, WeakAssignmentMovesToTheNewObjectsBlock) {
    lang::Ptr<Tracked> a = new Tracked(1);
    lang::Ptr<Derived> b = new Derived;
    lang::WeakPtr<Tracked> watcher = a;
    watcher = b;
    // a's block falls from 2 to the object's own share, while b's rises from 0 to 2.
    EXPECT_EQ(a->weakBlockCount(), 1);
    EXPECT_EQ(b->weakBlockCount(), 2);
    EXPECT_EQ(watcher.lock(), b);

    lang::WeakPtr<Derived> derivedWatcher = b;
    lang::WeakPtr<Tracked> converted = derivedWatcher;
    watcher = watcher; // self-assignment keeps the block
    // The four shares are those of the object, watcher, derivedWatcher and converted.
    EXPECT_EQ(b->weakBlockCount(), 4);
    EXPECT_EQ(converted.lock(), b);
}

TEST_F(ObjectTest, NullSourcesGiveANullWeakReference) {
    const lang::WeakPtr<Tracked> cases[] = {
        lang::WeakPtr<Tracked>(),
        lang::WeakPtr<Tracked>(nullptr),
        lang::WeakPtr<Tracked>(lang::Ptr<Tracked>()),
        lang::WeakPtr<Tracked>(static_cast<Tracked*>(nullptr)),
    };
    for (const auto& weak : cases)
        EXPECT_FALSE(weak.lock());
}

TEST_F(ObjectTest, LockNeverRevivesAnObjectInItsDestructor) {
    // Locks itself from its own destructor. Members are destroyed after the destructor body, so
    // self is still usable there, and the result goes to a flag outside the object because that
    // outlives it.
    struct SelfWatcher : Tracked {
        ~SelfWatcher() override { lockedInDestructor = static_cast<bool>(self.lock()); }
        lang::WeakPtr<SelfWatcher> self;
        bool& lockedInDestructor;
        explicit SelfWatcher(bool& flag) : lockedInDestructor(flag) {}
    };
    // Starts as true, so the test also fails if the destructor never runs.
    bool locked = true;
    lang::Ptr<SelfWatcher> owner = new SelfWatcher(locked);
    // A weak reference to itself does not keep the object alive, so dropping owner still deletes
    // it.
    owner->self = owner;
    owner = nullptr; // a lock that revived it here would delete it a second time
    EXPECT_FALSE(locked);
}

TEST_F(ObjectTest, LockOfAnObjectNoPtrOwnsGivesNull) {
    Tracked onStack;
    lang::WeakPtr<Tracked> watcher = &onStack;
    EXPECT_FALSE(watcher.lock()); // a Ptr from it would delete a stack object
    EXPECT_EQ(onStack.referenceCount(), 0);
}

TEST_F(ObjectTest, CountsStayExactWhenThreadsShareAnObject) {
    lang::Ptr<Tracked> shared = new Tracked;
    lang::WeakPtr<Tracked> watcher = shared;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                lang::Ptr<Tracked> copy = shared;
                lang::WeakPtr<Tracked> weak = copy;
                // shared keeps its count throughout, so a lock must succeed here; the Ptr it
                // returns is gone by the end of the statement.
                EXPECT_TRUE(watcher.lock());
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared->referenceCount(), 1);
    EXPECT_EQ(shared->weakBlockCount(), 2);
}

TEST_F(ObjectTest, LockRacingTheLastReleaseGetsAliveObjectOrNull) {
    for (int round = 0; round < 500; ++round) {
        lang::Ptr<Tracked> owner = new Tracked(round);
        lang::WeakPtr<Tracked> watcher = owner;
        std::atomic<bool> go{false};
        std::thread locker([&] {
            // Holds the locker until the main thread is about to drop owner, so that the two
            // overlap.
            while (!go) {
            }
            for (int i = 0; i < 50; ++i) {
                if (lang::Ptr<Tracked> alive = watcher.lock()) {
                    // alive holds a count during the read, so the object cannot be deleted under
                    // it. If owner has let go meanwhile, the object dies on this thread.
                    EXPECT_EQ(alive->value, round);
                }
            }
        });
        go = true;
        owner = nullptr;
        locker.join();
        EXPECT_FALSE(watcher.lock());
        // After the join no Ptr is left, so one of the two threads must have deleted the object by
        // now.
        ASSERT_EQ(Tracked::live, 0);
    }
}

} // namespace
