#include "screens/MainVoteState.h"

#include "Components/DropTarget.h"
#include "Components/Droppable.h"
#include "core/GameApp.h"
#include "core/SharedSelectionState.h"
#include "core/Util.h"
#include "screens/BarRequest.h"
#include "screens/MainState.h"
#include "screens/ScreenSupport.h"
#include "screens/TrackIcon.h"

#include <array>
#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/Layout.h>
#include <ecs/Sprite.h>
#include <ecs/animation/Animation.h>
#include <ecs/input/Clickable.h>
#include <ecs/input/Input.h>
#include <game/Anchor.h>
#include <lang/Log.h>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const VOTE_LAYOUT = "data/layouts/main_vote.json";
const std::array<const char*, 3> VOTE_SLOT_NAMES = {"slot01", "slot02", "slot03"};

/// The rate of the closing steps: the chain's default, 60 ticks a second.
constexpr float CLOSING_STEP_RATE = 60.0f;
constexpr int VOTE_STATUS_OK = 200;
constexpr int VOTE_STATUS_UPGRADE_REQUIRED = 409;
/// What the bar says when it closes after the server refused the user's vote.
const char* const VOTE_CLOSED_TEXT = "The vote for this race has closed.";

/// The slot number, 0 to 2, of an entity named like a slot; -1 for any other or none.
int voteSlotIndex(const ecs::Entity* entity) {
    for (std::size_t i = 0; i < VOTE_SLOT_NAMES.size(); ++i) {
        if (entity && entity->name() == VOTE_SLOT_NAMES[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::array<std::string, 3>& voteSelection() {
    return Singleton<SharedSelectionState>::m_instance->votedKarts;
}

/// The kart picture: the sprite of the kart's first child.
ecs::Sprite* voteKartPicture(ecs::Entity* kart) {
    return screens::componentOf<ecs::Sprite>(kart->firstChild());
}

void setVoteSpriteVisible(ecs::Entity* entity, bool visible) {
    if (auto* sprite = screens::componentOf<ecs::Sprite>(entity)) {
        sprite->setVisible(visible);
    }
}

/// A kart taken from the island shows neither its badge nor its flag: a slot shows its icon alone.
void hideVoteBadge(ecs::Entity* kart) {
    setVoteSpriteVisible(kart->findEntityByName("badge"), false);
    setVoteSpriteVisible(kart->findEntityByName("flag"), false);
}

/// The kart picture as a slot shows it: the kart's scanned icon, hung from the sprite's pivot.
void showVoteSlotIcon(ecs::Entity* kart) {
    ecs::Sprite* picture = voteKartPicture(kart);
    const KartDescription* description = Singleton<GameApp>::m_instance->getDescription(kart->name());
    if (!picture || !description) {
        return;
    }
    picture->setSpriteName("KART_ICON_" + description->colourCode + "_SCANNED");
    picture->setAnchor(game::Anchor(4, 3));
}

/// A drag began: `home` is where the kart was taken from; a slot is free from now on.
void onVoteKartDragStart(ecs::Entity* kart, ecs::Entity* home) {
    hideVoteBadge(kart);
    const int slot = voteSlotIndex(home);
    if (slot >= 0) {
        voteSelection()[slot].clear();
        setVoteSpriteVisible(home, true);
    } else if (home && home->name() == "karts") {
        showVoteSlotIcon(kart);
    }
    if (MainVoteState* bar = Singleton<MainVoteState>::m_instance) {
        bar->updateSubmitButton();
    }
}

/// A drag ended without a drop (or after one): the kart is built anew under `karts`, where the vote bar, if
/// one still lives, prepares it again (and puts it in the slot the choice gives it).
bool onVoteKartDragCancel(const lang::WeakPtr<ecs::Entity>& karts, ecs::Entity* kart) {
    if (MainState* main = Singleton<MainState>::m_instance) {
        main->resetKart(kart->name(), [karts](ecs::Entity* fresh) {
            MainVoteState* bar = Singleton<MainVoteState>::m_instance;
            const lang::Ptr<ecs::Entity> container = karts.lock();
            if (bar && container && fresh) {
                bar->processKart(container.get(), fresh);
            }
        });
    }
    // The dragged kart stays detached and goes; its fresh copy takes its place.
    return false;
}

/// Plays "GREEN_GO_FLAG_ANIM" on the main page's race-start animation, adding the action empty when the
/// animation lacks it.
void playVoteRaceStart(ecs::Entity* mainRoot) {
    ecs::Entity* animationRoot = mainRoot->findEntityByName("AnimationRoot");
    auto* animation = screens::findComponent<ecs::Animation>(animationRoot, "RaceStartAnimation");
    if (!animation) {
        lang::log::log("MainState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "No race-start animation to play");
        return;
    }
    if (!animation->animations.playAction("GREEN_GO_FLAG_ANIM", ecs::animation::PLAYBACK_TO_END)) {
        animation->animations.addAction("GREEN_GO_FLAG_ANIM", nullptr);
        animation->animations.playAction("GREEN_GO_FLAG_ANIM", ecs::animation::PLAYBACK_TO_END);
    }
}

} // namespace

MainVoteState::MainVoteState() {
    m_root = Singleton<MainState>::m_instance->buildBar(VOTE_LAYOUT);
    m_root->registerAttachHandler<ecs::Entity>({this, &MainVoteState::onUIAttach});
    m_handles.push_back(lang::event::listen(
        SELECTION_RESPONSE, [this](const net::HttpResponse& response) { onSelectionResponse(response); }));
    m_handles.push_back(lang::event::listen(SELECTION_FAILED, [this] { onSelectionFailed(); }));
}

MainVoteState::~MainVoteState() {
    // A bar that goes before its root attached must not hear of that attach.
    m_root->removeAttachHandler<ecs::Entity>({this, &MainVoteState::onUIAttach});
    m_submitButton = nullptr;
}

void MainVoteState::onUIAttach(ecs::Entity* entity) {
    if (entity != m_root) {
        return;
    }
    auto* clickable = screens::findComponent<ecs::Clickable>(m_root, "btnSubmit");
    m_submitButton = clickable;
    clickable->onClick = [this](ecs::Entity*) { submit(); };
    clickable->disable();

    ecs::Entity* karts = Singleton<MainState>::m_instance->m_root->findEntityByName("karts");
    std::vector<ecs::Entity*> island;
    for (ecs::Entity* kart = karts ? karts->firstChild() : nullptr; kart; kart = kart->nextSibling()) {
        island.push_back(kart);
    }
    for (ecs::Entity* kart : island) {
        processKart(karts, kart);
    }

    for (const char* name : VOTE_SLOT_NAMES) {
        auto* target = screens::findComponent<dmma::DropTarget>(m_root, name);
        target->onDrop = [this](ecs::Entity* dropSlot, ecs::Entity* kart) {
            attachKartToSlotAndPlaySound(dropSlot, kart);
        };
    }
    showCurrentTrack(m_root);
}

void MainVoteState::processKart(ecs::Entity* karts, ecs::Entity* kart) {
    // The drag follows the pointer events of an input on the kart itself, whose box is its picture's.
    if (!screens::componentOf<ecs::Input>(kart)) {
        kart->addComponent(new ecs::Layout);
        kart->addComponent(new ecs::Input);
    }
    // No holder of its own: a dragged kart hangs under the drag system's root, which every closing page
    // clears, so no kart outlives the bar it was dragged from.
    auto* droppable = new dmma::Droppable;
    kart->addComponent(droppable);
    const lang::WeakPtr<ecs::Entity> container = karts;
    droppable->onDragCancel = [container](ecs::Entity* dragged, ecs::Entity*) {
        return onVoteKartDragCancel(container, dragged);
    };
    droppable->onDragStart = onVoteKartDragStart;

    const std::array<std::string, 3>& voted = voteSelection();
    for (std::size_t n = 0; n < voted.size(); ++n) {
        if (kart->name() == voted[n]) {
            ecs::Entity* slot = m_root->findEntityByName(VOTE_SLOT_NAMES[n]);
            showVoteSlotIcon(kart);
            slot->addChild(kart);
            onSelect(slot, kart);
            break;
        }
    }
}

void MainVoteState::onSelect(ecs::Entity* slot, ecs::Entity* kart) {
    const int n = voteSlotIndex(slot);
    if (n >= 0) {
        voteSelection()[n] = kart->name();
    }
    setVoteSpriteVisible(slot, false);
    if (auto* layer = screens::componentOf<ecs::Layer>(kart)) {
        layer->setLayer(lang::Identifier("ui"));
    }
    if (ecs::Sprite* picture = voteKartPicture(kart)) {
        picture->setAnchor(game::Anchor(4, 0));
    }
    hideVoteBadge(kart);
    updateSubmitButton();
}

void MainVoteState::attachKartToSlotAndPlaySound(ecs::Entity* slot, ecs::Entity* kart) {
    // The drop only: the fresh kart that then takes the dropped one's place in the slot selects it again.
    lang::log::log("MainState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "Dropped %s on %s",
                   kart->name().c_str(), slot->name().c_str());
    GameApp* app = Singleton<GameApp>::m_instance;
    if (const KartDescription* description = app->getDescription(kart->name())) {
        screens::playUISound(description->abilityClipName);
    }
    onSelect(slot, kart);
}

void MainVoteState::updateSubmitButton() {
    const lang::Ptr<ecs::Clickable> button = m_submitButton.lock();
    if (!button) {
        return;
    }
    const std::array<std::string, 3>& voted = voteSelection();
    if (!voted[0].empty() && !voted[1].empty() && !voted[2].empty()) {
        button->enable();
    } else {
        button->disable();
    }
}

void MainVoteState::submit() {
    GameApp* app = Singleton<GameApp>::m_instance;
    screens::playUISound("qyv_general_launch_fire");
    // A vote is sent once: not again while it waits for its answer, nor once the answer accepted it (a
    // second tap can land between the reply and the frame that closes the bar).
    if (m_votePending || !app->isVoteNeeded()) {
        return;
    }
    m_votePending = true;
    m_voteRefused = false;
    // Everything the request carries is read here, on the main thread that owns it.
    app->sendScreenRequest(BarRequest::vote(app->deviceId(), app->getUpcomingRaceId(), voteSelection()),
                           SELECTION_RESPONSE, SELECTION_FAILED);
}

void MainVoteState::onSelectionResponse(const net::HttpResponse& response) {
    m_votePending = false;
    GameApp* app = Singleton<GameApp>::m_instance;
    if (response.status == VOTE_STATUS_UPGRADE_REQUIRED) {
        lang::event::post(GameApp::FORCE_UPDATE);
        return;
    }
    if (response.status != VOTE_STATUS_OK) {
        // The vote may have closed meanwhile: a fresh state tells, and the bar then closes saying so.
        m_voteRefused = true;
        app->requestStateSoon();
        return;
    }
    util::JSON reply;
    if (!BarRequest::readBody(response, reply)) {
        lang::event::post(SELECTION_FAILED);
        return;
    }
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                   "REQUEST_SELECTION_COMPLETE %s", documentForLog(reply).c_str());
    app->mergeState(reply);
    playVoteRaceStart(Singleton<MainState>::m_instance->m_root);

    const std::array<std::string, 3>& voted = voteSelection();
    std::map<std::string, std::string> parameters;
    for (std::size_t n = 0; n < voted.size(); ++n) {
        const std::string key = "kart" + std::to_string(n + 1);
        parameters[key] = voted[n];
        parameters[key + "_scanned"] = app->getIsCarScanned(voted[n]) ? "true" : "false";
    }
    parameters["race_number"] = std::to_string(app->getUpcomingRaceId());
    parameters["race_count"] = std::to_string(app->getMyRaceCount());
    lang::analytics::log("race_started", parameters);
}

void MainVoteState::onSelectionFailed() {
    m_votePending = false;
}

void MainVoteState::update(float dt) {
    GameApp* app = Singleton<GameApp>::m_instance;
    MainState* main = Singleton<MainState>::m_instance;
    if (!app->isVoteNeeded() && !m_closing) {
        ecs::Entity* karts = main->m_root->findEntityByName("karts");
        if (!karts || !karts->isAttached()) {
            screens::applyTransition("BACK");
            return;
        }
        close(karts);
    }
    MainState::runChain(dt);
    m_chain.update(dt);
    app->refreshState();
}

void MainVoteState::close(ecs::Entity* karts) {
    // Once: the slots' karts are built again on the island, and the drag goes from every island kart.
    m_closing = true;
    MainState* main = Singleton<MainState>::m_instance;
    if (m_voteRefused) {
        // The race runs without the player's vote: neither the refused picks nor the karts the state document
        // names for it in their place wear a vote flag.
        voteSelection() = {};
        // The main screen's popup outlives the bar: its button reaches only the main screen.
        util::JSON text = util::JSON::Members();
        text["text"] = VOTE_CLOSED_TEXT;
        main->addPopup(MainState::ALERT_POPUP, {main, &MainState::onSingleButtonPopupUIAttach}, text);
    }
    for (const char* name : VOTE_SLOT_NAMES) {
        ecs::Entity* slot = main->m_root->findEntityByName(name);
        if (slot && slot->firstChild()) {
            main->resetKart(slot->firstChild()->name(), nullptr);
        }
    }
    const lang::WeakPtr<ecs::Entity> container = karts;
    m_chain.then(CLOSING_STEP_RATE, [container](float, int) {
        if (const lang::Ptr<ecs::Entity> island = container.lock()) {
            for (ecs::Entity* kart = island->firstChild(); kart; kart = kart->nextSibling()) {
                auto* droppable = kart->isAttached() ? screens::componentOf<dmma::Droppable>(kart) : nullptr;
                if (droppable) {
                    droppable->disable();
                    kart->removeComponent(droppable);
                }
            }
        }
        return dmma::Chain::NEXT;
    });
    m_chain.then(CLOSING_STEP_RATE, [](float, int) {
        screens::applyTransition("BACK");
        return dmma::Chain::NEXT;
    });
}
