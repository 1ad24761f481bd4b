/*
 * Tests lang::Functor, which stores a callable together with its arguments and runs it later. The
 * cases destroy or change the source of a stored value before the call, to show that a functor and
 * its copies own what they hold. The receiver object is only pointed to and must outlive the call.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <lang/Func.h>
#include <lang/Functor.h>
#include <memory>
#include <string>

namespace {

class Receiver {
public:
    void take(const std::string& text) { received = text; }
    void frame(int width, int height) { area = width * height; }
    virtual ~Receiver() = default;

    std::string received;
    int area = 0;
};

TEST(FunctorTest, CopyStillPassesItsTextAfterTheOriginalIsGone) {
    Receiver receiver;
    auto original = std::make_unique<lang::Functor>(&Receiver::take, &receiver, std::string("payload"));
    const lang::Functor copy = *original;
    original.reset();

    lang::Functor run = copy;
    run();
    EXPECT_EQ(receiver.received, "payload");
}

TEST(FunctorTest, TextFromACharacterBufferIsCopiedIn) {
    Receiver receiver;
    auto buffer = std::make_unique<char[]>(8);
    std::strcpy(buffer.get(), "frame");
    // The buffer is freed before the call, so keeping the bare character pointer would read
    // released memory.
    lang::Functor task(&Receiver::take, &receiver, buffer.get());
    buffer.reset();
    task();
    EXPECT_EQ(receiver.received, "frame");
}

TEST(FunctorTest, MemberWithTwoStoredArguments) {
    Receiver receiver;
    lang::Functor task(&Receiver::frame, &receiver, 640, 480);
    task();
    EXPECT_EQ(receiver.area, 640 * 480);
}

TEST(FunctorTest, EveryCopyOwnsItsOwnLambda) {
    int calls = 0;
    // Two calls bring the inner counter to 2 and the copy takes it to 3; the original then also
    // reaches 3, where a shared counter would give 4.
    lang::Functor counting([&calls, own = 0]() mutable { calls = ++own; });
    counting();
    counting();
    lang::Functor copy = counting;
    copy();
    EXPECT_EQ(calls, 3); // the copy carries the state the original had
    counting();
    EXPECT_EQ(calls, 3); // and no longer shares it
}

TEST(FunctorTest, FuncCallReturnsTheResult) {
    struct Adder {
        int add(int a, int b) { return a + b; }
    } adder;
    lang::Func3<int, int (Adder::*)(int, int), Adder*, int, int> func(&Adder::add, &adder, 2, 3);
    EXPECT_EQ(func.call(), 5);
    auto clone = func.clone();
    (*clone)();
}

} // namespace
