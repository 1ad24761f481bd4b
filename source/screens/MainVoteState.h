#pragma once

#include "Components/Chain.h"
#include "core/GameStateManager.h"

#include <lang/WeakPtr.h>
#include <net/HttpResponse.h>

namespace ecs {
class Clickable;
class Entity;
} // namespace ecs

/// The vote bar of the main screen: three slots into which the user drags three karts of the island, and a
/// button that sends them to the game server as the user's choice for the coming race.
///
/// A child state of MainState, made live by "VOTE_AVAILABLE" while the coming race still needs the user's
/// karts (GameApp::isVoteNeeded). It hangs the race-bar frame "data/layouts/main_racebar.json" with the vote
/// layout "data/layouts/main_vote.json" under the main page's "rbalign" and, once that has attached, makes
/// every kart under "karts" draggable (dmma::Droppable, held by the drag system's root while dragged; a kart
/// without an input of its own gets one, with a layout that gives it its picture's box) and the slots
/// "slot01" to "slot03" drop targets. The choice lives in SharedSelectionState::votedKarts, so a bar
/// built again finds the karts of the last choice in their slots.
///
/// - A kart dropped on a free slot takes it: its ability sound plays and "Dropped <kart> on <slot>" is logged
///   at INFO under the tag "MainState". A kart dropped anywhere else, an occupied slot included, is built
///   anew on the island. A kart dragged out of a slot frees the slot at once.
/// - "btnSubmit" is enabled while all three slots hold a kart. Pressing it sends the vote (POST
///   "/selectcontestants", see BarRequest) unless one is still under way, so a double press sends one.
/// - The reply (SELECTION_RESPONSE): 200 merges it into the state document (GameApp::mergeState), plays
///   "GREEN_GO_FLAG_ANIM" on the main page's "RaceStartAnimation" and logs the analytics event
///   "race_started"; 409 posts GameApp::FORCE_UPDATE; any other status leaves karts and button as they are
///   and asks for a fresh state (GameApp::requestStateSoon), which tells whether the vote has closed. A 200
///   whose body is not a JSON object, and an exchange that brings no reply, post SELECTION_FAILED, on which
///   the main screen rebuilds its karts and shows the network error.
/// - Once no vote is needed any more, the karts of the slots are built again on the island, the island's
///   karts lose their drag behaviour and the bar leaves with "BACK" one update later. When the server had
///   refused the last vote, the choice is dropped (no kart wears a vote flag,
///   SharedSelectionState::votedKarts is empty) and the main screen's alert popup says "The vote for this
///   race has closed."
///
/// While it lives it is the screen on top, so its update also runs the main screen's chain and
/// GameApp::refreshState. Nothing of the bar is reachable from a worker thread: a reply that arrives after
/// the bar has gone reaches no bar. Main thread only.
class MainVoteState : public GameStateManager::State<MainVoteState> {
public:
    /// Builds the bar under the live main screen's "rbalign" and listens to the vote's outcome.
    MainVoteState();
    /// Takes the submit button away; the state base then detaches the bar.
    ~MainVoteState() override;

    /// Closes the bar once no vote is needed; runs the main screen's chain, then the bar's; asks the game
    /// server for a fresh state.
    void update(float dt) override;

    /// The attach handler of the bar's root: binds the submit button and the slots, makes the island's karts
    /// draggable and shows the current track.
    void onUIAttach(ecs::Entity* entity);
    /// Makes `kart` of the island draggable and, when the choice names it, puts it in its slot.
    void processKart(ecs::Entity* karts, ecs::Entity* kart);
    /// Records `kart`, now a child of `slot`, as the slot's choice.
    void onSelect(ecs::Entity* slot, ecs::Entity* kart);
    /// The slots' drop callback: plays the kart's ability sound, then onSelect.
    void attachKartToSlotAndPlaySound(ecs::Entity* slot, ecs::Entity* kart);

    /// Enables the submit button while the three slots hold karts, disables it otherwise; nothing once the
    /// button has gone.
    void updateSubmitButton();

    /// Whether a vote request is under way.
    bool votePending() const { return m_votePending; }

private:
    void submit();
    void onSelectionResponse(const net::HttpResponse& response);
    void onSelectionFailed();
    /// Appends the closing steps to the bar's chain.
    void close(ecs::Entity* karts);

    lang::WeakPtr<ecs::Clickable> m_submitButton;
    dmma::Chain m_chain;
    bool m_votePending = false;
    /// Set once the closing steps are queued.
    bool m_closing = false;
    /// Set when the server refused the last vote sent.
    bool m_voteRefused = false;
};
