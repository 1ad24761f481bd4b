// The score sequence of the results screen: the rows of the voted karts, their race-event bonuses counted
// into their points, their points counted into the race total and the race total into the level bar.

#include "Components/Delay.h"
#include "Components/WaitForEntity.h"
#include "core/GameApp.h"
#include "core/SharedSelectionState.h"
#include "screens/ResultsScoreMath.h"
#include "screens/ResultsState.h"
#include "screens/ScreenSupport.h"

#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/LayoutSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <ecs/resource/AssetBase.h>
#include <ecs/resource/Bundle.h>
#include <ecs/ui/Label.h>
#include <fx/ParticleEffect.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Rect.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <math/Domain.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const PLAYER_ROW_BUNDLE = "data/layouts/result_player.json";

/// The score view has room for this many voted karts.
constexpr std::size_t PLAYER_ROWS = 3;

/// What the steps of one score sequence count and the entities they cache.
struct ScoreCounters {
    /// The points each player row shows.
    std::array<int, PLAYER_ROWS> kartPoints{};
    /// The number in "lblRaceScore".
    int raceTotal = 0;
    /// The player row being counted into the race total, and its score label once found.
    std::size_t cursor = 0;
    ecs::Label* cursorLabel = nullptr;
    // Looked up by showRaceTotal on its first call and then reused; while the page has no such
    // label it stays null and the next call searches again.
    ecs::Label* raceScoreLabel = nullptr;
    /// The level bar's parts, once it is attached.
    ecs::Label* levelLabel = nullptr;
    ecs::Sprite* gauge = nullptr;
    ecs::Entity* particles = nullptr;
    // The size of the gauge's art in pixels, read once the level bar is attached. Both stay 0 when
    // the gauge or its art is absent.
    int gaugeWidth = 0;
    int gaugeHeight = 0;
    float gaugeSheetScale = 1.0f;
    /// The level number the level label shows.
    int shownLevel = 0;
    /// The race total when the level bar appeared.
    int full = 0;
    // Disabled while showScore builds the chain and enabled by the chain's last step, so the
    // screen can't be left through it in the middle of the count.
    lang::Ptr<ecs::Clickable> nextButton;
};

/// A race-event bonus of a player row: the icon slot that shows it and the points it is worth.
struct BonusSlot {
    // Counts from 1, so that eventSlotName gives "event1" for the first icon.
    unsigned slot = 0;
    // Below 1 the icon is the dim one and S3 queues no counting steps for it.
    int bonus = 0;
};

/// A player row as the steps see it.
struct PlayerRow {
    ecs::Entity* entity = nullptr;
    // Where the row's count starts; S3 adds the claimed bonuses on top, and S4 then drains the sum
    // into the race total.
    int points = 0;
    std::vector<BonusSlot> bonuses;
};

const char* const TAG = "ResultsState";

// Gives both the override keys of the row bundle and the names under which the icons are found
// again later, so the two have to stay the same.
std::string eventSlotName(unsigned slot) {
    return "event" + std::to_string(slot);
}

std::string decimal(int value) {
    return std::to_string(value);
}

/// A 2D transform that scales by `scale` and moves by `translation`.
math::Transform scaledTransform(const math::float2& scale,
                                const math::float2& translation = math::float2(0, 0)) {
    math::Transform transform;
    transform.setScale(scale);
    transform.setTranslation(translation);
    return transform;
}

/// Shows the race total in "lblRaceScore", whose size grows with it.
void showRaceTotal(ecs::Entity* screenRoot, ScoreCounters& counters, int scoreDelta) {
    if (!counters.raceScoreLabel) {
        counters.raceScoreLabel = screens::findComponent<ecs::Label>(screenRoot, "lblRaceScore");
        if (!counters.raceScoreLabel) {
            return;
        }
    }
    counters.raceScoreLabel->setText(decimal(counters.raceTotal));
    counters.raceScoreLabel->setFontSize(resultsscore::raceScoreFontSize(counters.raceTotal, scoreDelta));
}

/// The number of race-event icon slots of a player row: the props "event1", "event2", ... of its bundle.
unsigned iconSlotsOf(ecs::ResourceScope& scope) {
    // Counts upwards until the first missing name, so a gap ends the count: "event1", "event2" and
    // "event4" give 2. A bundle that can't be had gives 0, and then no bonus gets an icon or is
    // counted.
    ecs::resource::AssetBase* asset =
        scope.get(ecs::resource::Bundle::assetType(), lang::Identifier(PLAYER_ROW_BUNDLE));
    const auto* bundle = asset ? dynamic_cast<const ecs::resource::Bundle*>(asset->object()) : nullptr;
    unsigned slots = 0;
    while (bundle && bundle->aliases().count(eventSlotName(slots + 1))) {
        ++slots;
    }
    return slots;
}

// Function and line come from the caller, since __func__ in here would name this helper. The
// message goes through "%s", so a percent sign in a kart or event name is not read as a format.
void logScoreWarning(const char* function, int line, const std::string& message) {
    lang::log::log("ResultsState", __FILE__, function, line, lang::log::PRIORITY_WARNING, "%s",
                   message.c_str());
}

} // namespace

// Builds the voted karts' rows at once and queues everything that moves on m_chain. The steps run
// after this call has returned, in the order queued here, so each may rely on what the earlier
// ones left in the shared counters.
void ResultsState::showScore() {
    GameApp* app = Singleton<GameApp>::m_instance;
    std::vector<lang::Ptr<RaceResultData>> rows;
    float levelDelta = 0.0f;
    int scoreDelta = 0;
    app->getRaceResults(rows, levelDelta, scoreDelta);
    const float level = app->getPlayerLevel();
    // The player's level already includes this race, so the starting level is worked back: 4.5
    // after a gain of 1.5 gives 3.0.
    const float previous = level - levelDelta;

    ecs::Entity* scores = m_root->findEntityByName("scores");
    ecs::Entity* board = m_root->findEntityByName("board");
    auto* nextButton = screens::findComponent<ecs::Clickable>(m_root, "btnNext");
    // Checked before the page is changed: without these parts no row is built and no step is
    // queued.
    if (!scores || !board || !nextButton) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "The page lacks the rows, the board or the next button; no score sequence");
        return;
    }
    detachChildren(scores);
    ecs::ResourceScope& scope = *screens::nearestScope(m_root);
    const unsigned iconSlots = iconSlotsOf(scope);
    const float k = ecs::LayoutSystem::scaling(nullptr);
    // The inverse of the layout scaling, used as the scale of the particle effects: a scaling of
    // 0.5 gives 2. A scaling of 0 falls back to 1 instead of dividing by it.
    const float s = k != 0.0f ? 1.0f / k : 1.0f;

    // The rows of the voted karts, in ranking order; the score view has three of them.
    std::vector<PlayerRow> players;
    bool win = false;
    for (const lang::Ptr<RaceResultData>& row : rows) {
        if (!row->selected) {
            continue;
        }
        // Keeps the index n below within m_playerRows and the counters' kartPoints. The loop goes
        // on rather than stopping, so each further voted kart is logged.
        if (players.size() == PLAYER_ROWS) {
            logScoreWarning(__func__, __LINE__,
                            "More than three voted karts; leaving out " + lang::log::outside(row->kart));
            continue;
        }
        util::JSON overrides;
        if (!rowOverrides(*row, true, overrides)) {
            continue;
        }
        // One shown kart placed better than fourth is enough for the win music. Karts left out
        // above don't count towards it.
        if (row->position < 4) {
            win = true;
        }
        PlayerRow player;
        player.points = row->points;
        // The number of icon slots taken so far. An unknown event takes none, so the icons stay
        // without gaps: known, unknown, known fills "event1" and "event2".
        unsigned slot = 0;
        for (const auto& [type, bonus] : row->incidentBonuses) {
            const IncidentDescription* incident = app->getIncidentDescription(type);
            if (!incident) {
                logScoreWarning(__func__, __LINE__,
                                "Skipping bonus of unknown race event " + lang::log::outside(type));
                continue;
            }
            // An event without an icon never reaches player.bonuses, so its points are not counted
            // in S3 either.
            if (slot == iconSlots) {
                logScoreWarning(__func__, __LINE__,
                                "No icon slot left for race event " + lang::log::outside(type));
                continue;
            }
            const std::string name = eventSlotName(++slot);
            // Written into the overrides before the row is instantiated below, so the row is built
            // with its icons in place. An unclaimed bonus takes a slot too, with its dim icon.
            overrides[name] = resultsscore::eventIconName(incident->logoSprite, bonus);
            overrides[name + ".visible"] = true;
            player.bonuses.push_back({slot, bonus});
        }
        // The same index serves players, m_playerRows and kartPoints; S3 and S4 rely on the three
        // agreeing. The entity is named after the row, not the race position: a kart placed
        // seventh can be "position1".
        const std::size_t n = players.size();
        player.entity = scores->addChild(
            screens::instantiate(scope, PLAYER_ROW_BUNDLE, "position" + std::to_string(n + 1), overrides));
        m_playerRows[n] = player.entity;
        players.push_back(std::move(player));
    }

    board->addChild(screens::instantiate(scope, "data/layouts/results_totalscore.json", "totalscore",
                                         util::JSON::Members()));
    if (auto* eventsLabel = screens::findComponent<ecs::Sprite>(m_root, "eventslabel")) {
        eventsLabel->setVisible(true);
    }

    // The steps outlive this call, so they share the counters through copies of this pointer; a
    // reference to a local would dangle by the time they run.
    auto counters = std::make_shared<ScoreCounters>();
    counters->nextButton = nextButton;
    const bool levelUp = resultsscore::raisesLevel(level, levelDelta);
    // Going from 3.0 to 4.5 crosses a whole level and leads to "SHOW_LEVEL"; from 4.25 to 4.5 it
    // does not, and the button leads "BACK". The pointer refers to a string literal, so the click
    // handler may keep it.
    const char* const leave = levelUp ? "SHOW_LEVEL" : "BACK";
    if (levelUp) {
        if (SharedSelectionState* selection = Singleton<SharedSelectionState>::m_instance) {
            selection->levelUp = true;
        }
    }
    counters->nextButton->onClick = [leave](ecs::Entity*) {
        screens::applyTransition(leave);
        screens::playUISound("qyv_ui_forward");
    };
    counters->nextButton->disable();

    if (win) {
        app->playAmbientMusic("ambient_win", false);
        m_ambientTimer = 0.0f;
        m_ambientSwitch = true;
    }

    // S1, S2: the race total box appears.
    m_chain.then(STEP_RATE, dmma::WaitForEntity(m_root, "totalscore")).then(STEP_RATE, dmma::Delay(0.5f));

    // S3: each claimed bonus counts into its kart's points, with an effect round its icon.
    for (std::size_t n = 0; n < players.size(); ++n) {
        const PlayerRow& player = players[n];
        counters->kartPoints[n] = player.points;
        ecs::Label* score = screens::findComponent<ecs::Label>(player.entity, "score");
        for (const BonusSlot& bonus : player.bonuses) {
            // Unclaimed bonuses get no steps at all, so they cost no waiting time in the sequence.
            if (bonus.bonus < 1 || !score) {
                continue;
            }
            auto* iconLayer = screens::findComponent<ecs::Layer>(player.entity, eventSlotName(bonus.slot));
            auto* iconSprite = screens::findComponent<ecs::Sprite>(player.entity, eventSlotName(bonus.slot));
            if (!iconLayer || !iconSprite) {
                continue;
            }
            ecs::Entity* icon = iconSprite->getEntity();
            const int points = bonus.bonus;
            // Lifts the icon to the layer "effects1" for the time of the count; the counting step
            // puts it back on "ui". The sparks are named "fx" because the next step waits for that
            // name and the clean-up step searches for it.
            m_chain.then(STEP_RATE, [icon, iconLayer, s](float, int) {
                iconLayer->setLayer(lang::Identifier("effects1"));
                ecs::Entity* sparks = icon->addChild(new ecs::Entity("fx"));
                sparks->addComponent(new ecs::Layer(lang::Identifier("effects")));
                auto* effect = new fx::ParticleEffect;
                sparks->addComponent(effect);
                effect->getProperty<std::string>("effectData").set("data/particles/scoreevent.json");
                sparks->setTransform(scaledTransform(math::float2(s, s)));
                return dmma::Chain::NEXT;
            });
            m_chain.then(STEP_RATE, dmma::WaitForEntity(icon, "fx", [points](ecs::Entity* sparks) {
                             // The effect emits for 0.1 s per bonus point: as long as the bonus takes to
                             // count.
                             if (auto* effect = static_cast<fx::ParticleEffect*>(
                                     sparks->findComponent(fx::ParticleEffect::TYPE))) {
                                 // A bonus of 5 gives 0.5 s. The stop time is set before the
                                 // reset, so that the effect starts over with it.
                                 math::Domain stop;
                                 stop.setConstant(static_cast<float>(points) * 0.1f);
                                 effect->getProperty<math::Domain>("emissionStopTime").set(stop);
                                 effect->reset();
                             }
                         }));
            // Each bonus has its own `remaining`, kept in the lambda from call to call, which is
            // why the lambda is mutable. `score` and the icon pointers were found above and are
            // not checked again here.
            m_chain.then(BONUS_RATE, [this, counters, n, icon, iconLayer, iconSprite, score, s,
                                      remaining = points](float, int ticks) mutable {
                if (ticks == 0) {
                    return dmma::Chain::WAIT;
                }
                const int old = remaining;
                remaining -= ticks;
                playCoinSound();
                // The last tick may overshoot, so it adds only what was left. A bonus of 5 at 2
                // ticks a call adds 2, 2 and then 1, while `remaining` goes 3, 1, -1.
                counters->kartPoints[n] += remaining > 0 ? ticks : old;
                score->setText(decimal(counters->kartPoints[n]));
                if (remaining >= 1) {
                    return dmma::Chain::WAIT;
                }
                // Reached once, when the bonus is used up: the icon returns to its layer and turns
                // into the empty one, as its points are now in the kart's score.
                iconLayer->setLayer(lang::Identifier("ui"));
                iconSprite->setSpriteName("RESULTS_EVENT_ICON_EMPTY");
                ecs::Entity* splash = icon->addChild(new ecs::Entity("bonussplash"));
                auto* effect = new fx::ParticleEffect;
                splash->addComponent(effect);
                effect->getProperty<std::string>("effectData").set("data/particles/scoresplash.json");
                splash->setTransform(scaledTransform(math::float2(s, s)));
                Singleton<GameApp>::m_instance->stopSound(COUNTER_LOOP);
                return dmma::Chain::NEXT;
            });
            m_chain.then(STEP_RATE, dmma::Delay(0.5f));
            // Runs half a second after the count. The sparks were created inside an earlier step,
            // so they are found by name; if they are already gone, nothing is detached.
            m_chain.then(STEP_RATE, [icon](float, int) {
                if (ecs::Entity* sparks = icon->findEntityByName("fx")) {
                    sparks->detachFromParent();
                }
                Singleton<GameApp>::m_instance->stopSound(COUNTER_LOOP);
                return dmma::Chain::NEXT;
            });
            m_chain.then(STEP_RATE, dmma::Delay(0.5f));
        }
    }

    // S4, S5: the karts' points count into the race total, one row after the other.
    m_chain.then(STEP_RATE, dmma::Delay(0.5f));
    m_chain.then(STEP_RATE, [this, counters, scoreDelta](float, int ticks) {
        if (ticks == 0) {
            return dmma::Chain::WAIT;
        }
        ScoreCounters& c = *counters;
        // Passes over rows that were not built and rows with nothing left, including one that the
        // previous call emptied. The cursor is tested first, so neither array is read past its
        // end. The cached label belongs to the row being left and has to be cleared with it.
        while (c.cursor < PLAYER_ROWS && (!m_playerRows[c.cursor] || c.kartPoints[c.cursor] <= 0)) {
            ++c.cursor;
            c.cursorLabel = nullptr;
        }
        // The only way out of this step. With no points in any row it is reached on the first
        // tick, and the race total stays 0.
        if (c.cursor == PLAYER_ROWS) {
            Singleton<GameApp>::m_instance->stopSound(COUNTER_LOOP);
            return dmma::Chain::NEXT;
        }
        if (!c.cursorLabel) {
            c.cursorLabel = screens::findComponent<ecs::Label>(m_playerRows[c.cursor], "score");
        }
        // A tick moves points out of one row only.
        const int moved = std::min(ticks, c.kartPoints[c.cursor]);
        // What leaves the row enters the total, so their sum is kept. A row of 7 at 3 ticks a call
        // moves 3, 3 and 1; the ticks left over are dropped, not carried into the next row.
        c.kartPoints[c.cursor] -= moved;
        c.raceTotal += moved;
        if (c.cursorLabel) {
            c.cursorLabel->setText(decimal(c.kartPoints[c.cursor]));
        }
        showRaceTotal(m_root, c, scoreDelta);
        playCoinSound();
        return dmma::Chain::WAIT;
    });

    // S6, S7, S8: the level bar appears, showing the level before the race.
    m_chain.then(STEP_RATE, dmma::Delay(0.5f));
    m_chain.then(STEP_RATE, [this, scores](float, int) {
        // Looked up anew, because the scope reference in showScore is a local that this step does
        // not capture.
        ecs::ResourceScope& nearest = *screens::nearestScope(m_root);
        scores->addChild(screens::instantiate(nearest, "data/layouts/results_levelbar.json", "levelbar",
                                              util::JSON::Members()));
        return dmma::Chain::NEXT_NOW;
    });
    // Prepares the bar once it is attached, since its label, gauge and sparks can't be found
    // before. S9 works with the pointers and sizes stored here and skips the parts that stayed
    // null.
    m_chain.then(STEP_RATE, dmma::WaitForEntity(m_root, "levelbar", [this, counters, previous](ecs::Entity*) {
                     ScoreCounters& c = *counters;
                     c.shownLevel = resultsscore::levelNumber(previous);
                     c.levelLabel = screens::findComponent<ecs::Label>(m_root, "lblPlayerLevel");
                     if (c.levelLabel) {
                         c.levelLabel->setText(decimal(c.shownLevel));
                     }
                     c.gauge = screens::findComponent<ecs::Sprite>(m_root, "results_levelgauge");
                     // Null when there is no gauge or it has no sprite; the sizes then keep their
                     // defaults and no clip is set.
                     if (const game::Sprite* art = c.gauge ? c.gauge->getSprite() : nullptr) {
                         c.gaugeWidth = art->getWidth();
                         c.gaugeHeight = art->getHeight();
                         c.gaugeSheetScale = art->getSheet() ? art->getSheet()->getScale() : 1.0f;
                         c.gauge->setClipRect(gr::Rect(
                             0, 0, resultsscore::startGaugeWidth(c.gaugeWidth, previous), c.gaugeHeight));
                     }
                     c.particles = m_root->findEntityByName("particles");
                     if (c.particles) {
                         // Scaled to nothing, the sparks stay unseen until S9 gives them a size.
                         c.particles->setTransform(scaledTransform(math::float2(0, 0)));
                     }
                     // Taken exactly here: S4 has finished adding to the race total and S9 has not
                     // yet begun to drain it. It is the whole against which S9 measures its
                     // progress.
                     c.full = c.raceTotal;
                 }));

    // S9: the race total drains into the level bar.
    m_chain.then(STEP_RATE, [this, counters, previous, levelDelta, scoreDelta, k, s](float, int ticks) {
        if (ticks == 0) {
            return dmma::Chain::WAIT;
        }
        ScoreCounters& c = *counters;
        const int left = c.raceTotal - ticks;
        // Stops at 0 when the ticks exceed what is left: 5 with 7 ticks gives 0, not -2. The last
        // call therefore counts the full share, and the level ends at previous + levelDelta.
        c.raceTotal = left < 1 ? 0 : left;
        const float now = resultsscore::levelWhileFilling(previous, levelDelta, c.raceTotal, c.full);
        // Tests for a difference rather than a rise, so the label also follows a level that falls.
        // From 3.0 with a gain of 1.5 and 25 of 100 points left, the level is 4.125 and the label
        // changes from 3 to 4.
        if (resultsscore::levelNumber(now) != c.shownLevel) {
            c.shownLevel = resultsscore::levelNumber(now);
            if (c.levelLabel) {
                c.levelLabel->setText(decimal(c.shownLevel));
            }
        }
        // Starts over when a whole level is crossed: at 4.125 it is 0.125, so the gauge drops back
        // to its left end and fills again.
        const float fraction = resultsscore::levelFraction(now);
        playCoinSound();
        if (c.gauge) {
            c.gauge->setClipRect(
                gr::Rect(0, 0, resultsscore::gaugeWidth(c.gaugeWidth, fraction), c.gaugeHeight));
        }
        if (c.particles) {
            // The sparks move along with the gauge's filled end, and their horizontal scale grows
            // with the fraction while the vertical one stays at s.
            const float x = resultsscore::sparkOffset(c.gaugeWidth, fraction, c.gaugeSheetScale, k);
            c.particles->setTransform(
                scaledTransform(math::float2(fraction, s), math::float2(x, -0.19999981f * fraction)));
        }
        showRaceTotal(m_root, c, scoreDelta);
        // A race total of 0 passes through here once: `full` is 0 as well, so levelWhileFilling
        // gives the whole change at once and the step ends.
        if (c.raceTotal > 0) {
            return dmma::Chain::WAIT;
        }
        Singleton<GameApp>::m_instance->stopSound(COUNTER_LOOP);
        return dmma::Chain::NEXT;
    });

    // S10: the button leads on.
    m_chain.then(STEP_RATE, [counters](float, int) {
        counters->nextButton->enable();
        return dmma::Chain::NEXT;
    });
}
