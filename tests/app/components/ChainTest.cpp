// Step chains, their two ready-made steps, and the input that swallows pointer events.

#include "Components/Chain.h"
#include "Components/ConsumeInput.h"
#include "Components/Delay.h"
#include "Components/WaitForEntity.h"
#include "ecs/input/InputSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using dmma::Chain;
using lang::Ptr;

// At rate 10, a frame of 0.25 s adds 2.5 units, so the running total goes 2.5, 5.0, 7.5. Each call
// gets the whole numbers passed since the last one: 2, then 3 (to 5), then 2 (to 7). The total
// keeps its fraction between frames, which is why the middle frame counts 3 instead of 2.
TEST(ChainTest, TicksCountTheWholeRateUnitsCrossedInEachFrame) {
    std::vector<int> ticks;
    Chain chain;
    chain.then(10, [&ticks](float, int crossed) {
        ticks.push_back(crossed);
        return Chain::WAIT;
    });
    for (int frame = 0; frame < 3; ++frame) {
        chain.update(0.25f);
    }
    EXPECT_EQ(ticks, (std::vector<int>{2, 3, 2}));
    // While a step answers WAIT the accumulator keeps the full sum of 3 × 2.5 instead of only the
    // part left after the last tick.
    EXPECT_FLOAT_EQ(chain.accumulator(), 7.5f);
}

// The step is called directly, with no chain and with 0 ticks, so only the seconds passed to it
// can end it. After 0.2 and 0.4 s it still waits; the third call brings 0.6 s, past the 0.5 s
// limit.
TEST(ChainTest, DelayWaitsUntilItsSecondsAreUsedUp) {
    dmma::Delay delay(0.5f);
    std::vector<Chain::Result> answers;
    for (int frame = 0; frame < 3; ++frame) {
        answers.push_back(delay(0.2f, 0));
    }
    EXPECT_EQ(answers, (std::vector<Chain::Result>{Chain::WAIT, Chain::WAIT, Chain::NEXT}));
}

TEST(ChainTest, NextNowRunsTheFollowingStepInTheSameFrameAndNextInTheFrameAfter) {
    std::vector<std::string> calls;
    const auto step = [&calls](const std::string& name, Chain::Result answer) {
        // The name and the answer are captured by value, because the returned lambda lives on in
        // the chain after this factory call has ended. The arguments go into the record too, so
        // the checks below can tell which frame time and tick count each step was given.
        return [&calls, name, answer](float dt, int ticks) {
            calls.push_back(name + " " + std::to_string(dt) + " " + std::to_string(ticks));
            return answer;
        };
    };
    Chain chain;
    // A chain without steps counts as finished, the same state it returns to once its last step is
    // done.
    EXPECT_TRUE(chain.finished());
    chain.then(4, step("a", Chain::NEXT_NOW)).then(1, step("b", Chain::NEXT)).then(1, step("c", Chain::NEXT));
    EXPECT_FALSE(chain.finished());

    chain.update(0.5f);
    // Rate 4 over 0.5 s crosses 2 units for "a". "b" runs in the same frame and is handed the same
    // 2, although its own rate of 1 would have crossed none in half a second.
    EXPECT_EQ(calls, (std::vector<std::string>{"a 0.500000 2", "b 0.500000 2"}));
    EXPECT_FLOAT_EQ(chain.accumulator(), 0.0f) << "NEXT starts the next step afresh";
    calls.clear();
    chain.update(0.5f);
    // "c" starts from an accumulator of zero, and 0.5 s at rate 1 crosses no whole unit, hence 0
    // ticks.
    EXPECT_EQ(calls, std::vector<std::string>{"c 0.500000 0"});
    EXPECT_TRUE(chain.finished());

    calls.clear();
    chain.then(1, step("d", Chain::WAIT)); // a finished chain runs again from the new step
    chain.update(1.0f);
    EXPECT_EQ(calls, std::vector<std::string>{"d 1.000000 1"});
}

// The chain has to keep the running step intact while its own list grows: the outer lambda still
// reads its captures on every round of the loop and must return normally after 64 appends.
TEST(ChainTest, AStepMayAppendToItsOwnChainWhileItRuns) {
    Chain chain;
    int runs = 0;
    chain.then(1, [&](float, int) {
        for (int i = 0; i < 64; ++i) {
            chain.then(1, [&runs](float, int) {
                ++runs;
                return Chain::NEXT_NOW;
            });
        }
        return Chain::NEXT_NOW;
    });
    // One update runs all 65 steps, since the outer step and each appended one answer NEXT_NOW. An
    // implementation that fixed the number of steps before the loop would leave the appended ones
    // for a later frame.
    chain.update(0.1f);
    EXPECT_EQ(runs, 64);
    EXPECT_TRUE(chain.finished());
}

TEST(ChainTest, FinishedStepsAreDroppedSoALongLivedChainHoldsOnlyWhatIsLeft) {
    // A screen's chain that gets a few steps at each rebuild of its page, for as long as the screen lives.
    Chain chain;
    int runs = 0;
    const auto counted = [&runs](float, int) {
        ++runs;
        return Chain::NEXT;
    };
    // Four frames are exactly what a round needs: the first counter takes one, the delay of 0.02 s
    // takes two (about 0.017 s is too little, 0.033 s is enough), and the second counter takes the
    // last. Two counters over 1000 rounds give the 2000 runs checked at the end.
    for (int rebuild = 0; rebuild < 1000; ++rebuild) {
        chain.then(1, counted).then(1, dmma::Delay(0.02f)).then(1, counted);
        // A size of 3 in every round shows that the steps of earlier rounds are gone, not merely
        // skipped.
        EXPECT_EQ(chain.size(), 3u) << "rebuild " << rebuild;
        for (int frame = 0; frame < 4; ++frame) {
            chain.update(1.0f / 60);
        }
        ASSERT_TRUE(chain.finished()) << "rebuild " << rebuild;
        EXPECT_EQ(chain.size(), 0u);
    }
    EXPECT_EQ(runs, 2000);
}

class WaitForEntityTest : public test::SceneTest {
protected:
    /// One frame: the chain's turn, then the entity-event flush.
    void frame() {
        // The chain runs before the flush, so an entity added just before frame() is still
        // attaching when the wait looks for it, and the attach handler hears of it only
        // afterwards, in the same frame.
        m_chain.update(1.0f / 60);
        ecs::flushEntityEvents();
    }

    /// Calls that the wait's callback received.
    std::vector<std::string> m_found;
    dmma::WaitForEntity::Callback record() {
        return [this](ecs::Entity* entity) { m_found.push_back(entity->name()); };
    }

    // Declared after m_found and therefore destroyed before it, so callbacks held by leftover
    // steps never outlive the list they write to.
    Chain m_chain;
};

// The flush before the wait is built completes the attachment, so the very first call can take the
// entity. The missing EntityEvent component on the root confirms that no handler was put there on
// the way.
TEST_F(WaitForEntityTest, AnAttachedEntityIsFoundOnTheFirstCallWithoutAHandler) {
    m_root->addChild(new ecs::Entity("kart"));
    ecs::flushEntityEvents();
    dmma::WaitForEntity wait(m_root.get(), "kart", record());
    EXPECT_EQ(wait(0, 0), Chain::NEXT);
    EXPECT_FALSE(wait.registered());
    EXPECT_EQ(m_found, std::vector<std::string>{"kart"});
    EXPECT_EQ(m_root->findComponent(ecs::EntityEvent::TYPE), nullptr);
}

// Frames one and two find nothing. In the third the kart is present but still attaching, and the
// flush that ends this frame calls the callback. The fourth frame lets the wait answer NEXT, and
// the fifth runs the step behind it.
TEST_F(WaitForEntityTest, AnEntityAttachedThreeFramesLaterIsFoundThroughTheAttachHandler) {
    bool next = false;
    m_chain.then(1, dmma::WaitForEntity(m_root.get(), "kart", record())).then(1, [&next](float, int) {
        next = true;
        return Chain::NEXT;
    });
    frame();
    frame();
    const Ptr<ecs::Entity> kart = new ecs::Entity("kart");
    m_root->addChild(kart.get());
    // A lookup by name already succeeds before the flush, so the wait cannot rely on the name
    // alone and must also look at whether the entity has finished attaching.
    EXPECT_EQ(kart->findEntityByName("kart"), kart.get());
    frame(); // the wait sees the entity still attaching and goes on waiting
    EXPECT_EQ(m_found, std::vector<std::string>{"kart"}) << "the attach handler found it at the flush";
    EXPECT_FALSE(next);
    frame();
    EXPECT_FALSE(next) << "the wait answers NEXT in this frame; the next step runs in the following one";
    frame();
    EXPECT_TRUE(next);
    EXPECT_EQ(m_found.size(), 1u);
}

TEST_F(WaitForEntityTest, AnEntityStillAttachingIsNotTaken) {
    m_root->addChild(new ecs::Entity("kart"));
    dmma::WaitForEntity wait(m_root.get(), "kart", record());
    EXPECT_EQ(wait(0, 0), Chain::WAIT);
    EXPECT_TRUE(wait.registered());
    EXPECT_TRUE(m_found.empty());
    ecs::flushEntityEvents();
    // The callback is run by the attach handler during the flush. The call that follows only
    // reports NEXT and does not deliver the entity a second time.
    EXPECT_EQ(m_found, std::vector<std::string>{"kart"});
    EXPECT_EQ(wait(0, 0), Chain::NEXT);
}

TEST_F(WaitForEntityTest, CopiesWaitWithHandlersOfTheirOwnAndLeaveNoneBehind) {
    std::unique_ptr<dmma::WaitForEntity> first(new dmma::WaitForEntity(m_root.get(), "kart", record(), true));
    std::unique_ptr<dmma::WaitForEntity> copy(new dmma::WaitForEntity(*first));
    // With true as the last argument the wait listens without having been called once, and a copy
    // registers for itself instead of sharing the handler of its source.
    EXPECT_TRUE(copy->registered());
    first.reset(); // its handler goes with it
    m_root->addChild(new ecs::Entity("kart"));
    ecs::flushEntityEvents();
    EXPECT_EQ(m_found, std::vector<std::string>{"kart"}) << "only the copy heard";
    EXPECT_TRUE(copy->found());
    // The handler is given up as soon as the entity is found, so the second kart further down
    // reaches no callback.
    EXPECT_FALSE(copy->registered());
    copy.reset();
    m_root->addChild(new ecs::Entity("kart"));
    ecs::flushEntityEvents();
    EXPECT_EQ(m_found.size(), 1u);
}

TEST_F(WaitForEntityTest, ACallbackThatEndsTheChainAtTheFlushIsSafe) {
    // Two karts attach in one flush; the first ends the chain that holds the wait.
    auto chain = std::make_unique<Chain>();
    std::vector<std::string> calls;
    chain->then(1, dmma::WaitForEntity(m_root.get(), "kart", [&](ecs::Entity* kart) {
        calls.push_back(kart->name());
        // The reset destroys the chain together with the step whose callback is running at this
        // moment. It stands last in the lambda so that no capture is used after it, and the second
        // kart of the same flush must then find no handler left.
        chain.reset();
    }));
    chain->update(0.1f);
    m_root->addChild(new ecs::Entity("kart"));
    m_root->addChild(new ecs::Entity("kart"));
    ecs::flushEntityEvents();
    EXPECT_EQ(calls, std::vector<std::string>{"kart"});
    EXPECT_EQ(chain, nullptr);
}

TEST_F(WaitForEntityTest, AStepWhoseRootHasGoneWaitsAndLeavesNothingBehind) {
    lang::Ptr<ecs::Entity> page = new ecs::Entity("page");
    auto wait = std::make_unique<dmma::WaitForEntity>(page.get(), "kart", record(), true);
    // This gives up the test's reference to the page. The wait must neither reach for the vanished
    // root when called nor when it is destroyed, where it would otherwise take its handler off it.
    page = nullptr;
    EXPECT_EQ((*wait)(0, 0), Chain::WAIT);
    wait.reset();
}

class ConsumeInputTest : public test::InputTest {};

TEST_F(ConsumeInputTest, InputsDeliveredAfterItSeeOnlyConsumedEvents) {
    ecs::Entity* below = area("below", nullptr, 0, 0, 100, 100, new ecs::Input);
    below->addComponent(new ecs::Layer(lang::Identifier("page")));
    ecs::Entity* backdrop = area("backdrop", nullptr, 0, 0, 100, 100, new dmma::ConsumeInput);
    backdrop->addComponent(new ecs::Layer(lang::Identifier("popup")));
    // The popup layer lies above the page layer, so the backdrop gets each pointer event first and
    // the input below gets it already consumed.
    setLayerDepth("page", 1);
    setLayerDepth("popup", 2);
    settle();
    began(1, 10, 10);
    frame();
    moved(1, 80, 80);
    frame();
    ended(1, 80, 80);
    frame();
    std::vector<std::string> seen;
    for (const std::string& line : test::journal()) {
        // Searching backwards from position 0 makes this a test for a prefix, which leaves out the
        // lines the backdrop wrote.
        if (line.rfind("below ", 0) == 0) {
            // The cut at the pointer id 1 removes the id and what follows, so the expected lists
            // do not depend on coordinates.
            seen.push_back(line.substr(0, line.find(" 1 ")));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"below PREVIEW_CONSUMED DOWN", "below INPUT_CONSUMED DOWN",
                                              "below PREVIEW_CONSUMED MOVE", "below INPUT_CONSUMED MOVE",
                                              "below PREVIEW_CONSUMED UP", "below INPUT_CONSUMED UP"}));
}

} // namespace
