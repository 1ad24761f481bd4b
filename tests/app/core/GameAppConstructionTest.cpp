/*
 * Checks the graph of screens that a freshly built GameApp registers with its state manager: which
 * factories there are, how they nest and which event leads from one to another. Factories are
 * compared by address through their singletons, so no screen has to be built. One test reads the
 * graph as construction left it; the other sends events through it and looks at the queue of
 * targets.
 */
#include "app/AppFixture.h"

#include <core/GameApp.h>
#include <core/GameStateManager.h>
#include <core/SharedSelectionState.h>
#include <gtest/gtest.h>
#include <screens/CarInfoState.h>
#include <screens/MainForceUpdateState.h>
#include <screens/MainNetworkErrorState.h>
#include <screens/MainRaceState.h>
#include <screens/MainResultsState.h>
#include <screens/MainState.h>
#include <screens/MainVoteState.h>
#include <screens/ScanState.h>
#include <screens/SplashState.h>
#include <string>
#include <vector>

namespace {

template <class T>
GameStateManager::FactoryBase* factoryOf() {
    // Reads the static pointer as it stands, so the call creates nothing; as a FactoryBase pointer
    // it compares with the factories of other screens.
    return Singleton<GameStateManager::Factory<T>>::m_instance;
}

class AppConstructionTest : public apptest::AppObjectFixture {
protected:
    GameStateManager& states() { return m_app->stateManager(); }
};

TEST_F(AppConstructionTest, TheScreenGraphHasItsFourteenScreensAndTwentySevenMoves) {
    EXPECT_EQ(Singleton<GameApp>::m_instance, m_app.get());
    ASSERT_EQ(states().factories().size(), 14u);
    EXPECT_EQ(states().factories().front(), factoryOf<SplashState>());
    EXPECT_EQ(states().queuedTargets(),
              std::vector<GameStateManager::FactoryBase*>{factoryOf<SplashState>()});
    EXPECT_TRUE(states().liveStates().empty()) << "no screen is built before the first update";

    int roots = 0;
    for (GameStateManager::FactoryBase* factory : states().factories()) {
        // The comparison adds 1 for a factory without a parent and 0 for the others.
        roots += factory->parent == nullptr;
    }
    EXPECT_EQ(roots, 2); // the splash and the shared selection

    std::size_t moves = 0;
    std::vector<std::pair<GameStateManager::FactoryBase*, std::string>> selfMoves;
    for (const auto& [from, events] : states().transitions()) {
        // Each pair of source and event counts as one move, even if several events lead to the
        // same target.
        moves += events.size();
        for (const auto& [event, to] : events) {
            if (from == to) {
                selfMoves.emplace_back(from, event);
            }
        }
    }
    EXPECT_EQ(moves, 27u);
    EXPECT_EQ(selfMoves.size(), 2u);
    for (const auto& move : selfMoves) {
        EXPECT_EQ(move.second, "RELOAD");
        EXPECT_TRUE(move.first == factoryOf<ScanState>() || move.first == factoryOf<CarInfoState>());
    }
    EXPECT_EQ(states().transitions().count(factoryOf<SharedSelectionState>()), 0u);
}

TEST_F(AppConstructionTest, AnEventOfTheMainScreenIsFoundFromEachOfItsBars) {
    const std::pair<const char*, GameStateManager::FactoryBase*> bars[] = {
        {"VOTE_AVAILABLE", factoryOf<MainVoteState>()},
        {"RACE_AVAILABLE", factoryOf<MainRaceState>()},
        {"RESULTS_AVAILABLE", factoryOf<MainResultsState>()},
        {"FORCE_UPDATE", factoryOf<MainForceUpdateState>()},
        {"NETWORK_ERROR", factoryOf<MainNetworkErrorState>()},
    };
    for (const auto& [event, bar] : bars) {
        SCOPED_TRACE(event);
        EXPECT_EQ(bar->parent, factoryOf<MainState>());
        states().applyTransitionHelper(event, factoryOf<MainState>());
        // The bar, not the main screen, is given as the source of SCAN.
        states().applyTransitionHelper("SCAN", bar);
        // No update runs between the rounds, so targets pile up behind the splash queued at
        // construction. Hence the lower bound and the look at the last entry alone.
        ASSERT_GE(states().queuedTargets().size(), 2u);
        EXPECT_EQ(states().queuedTargets().back(), factoryOf<ScanState>());
    }
}

} // namespace
