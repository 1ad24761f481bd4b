#pragma once

#include "core/GameStateManager.h"
#include "core/IncidentDescription.h"
#include "core/KartDescription.h"
#include "core/RaceIncident.h"
#include "core/RaceResultData.h"
#include "core/Singleton.h"
#include "core/TrackDescription.h"

#include <atomic>
#include <cstdint>
#include <framework/App.h>
#include <lang/Event.h>
#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <map>
#include <memory>
#include <net/HttpResponse.h>
#include <string>
#include <util/JSON.h>
#include <vector>

/// The application object: the state the screens share, the screens themselves and the content tables.
///
/// One object lives from start-up to the end of the run, reachable as `Singleton<GameApp>::m_instance`.
/// Building it reads the save file, builds the screen-state manager with every screen and its moves, and
/// fills the kart, track and race-event tables, which nothing changes afterwards.
///
/// ```
/// GameApp* app = Singleton<GameApp>::m_instance;
/// if (const KartDescription* kart = app->getDescription(kartId)) {
///     label->setText(kart->kartName);
/// }
/// app->addScannedCar(kartId); // saved at once when new
/// ```
///
/// The save file, "save.json" in the application-data folder, keeps the launch time, the race id of the
/// last results shown, the scanned karts, the level, the score and whether the tutorial was shown. A save
/// that cannot be written is logged and leaves the previous file in place; a file that cannot be read is
/// moved aside (io::setAside) with a WARNING, keeping every member that still reads.
///
/// Main thread only, but for the request-in-flight flag.
class GameServerClient;

class GameApp : public framework::App, public Singleton<GameApp> {
public:
    /// @name Kart ids, as the game server names karts
    /// @{
    static const std::string KART_1_AMBER_ARROW;
    static const std::string KART_2_BOLT_BUGGY;
    static const std::string KART_3_CINDER_CRUISER;
    static const std::string KART_4_DASH_DRAGSTER;
    static const std::string KART_5_EMBER_EXPRESS;
    static const std::string KART_6_FLINT_FLYER;
    static const std::string KART_7_GALE_GLIDER;
    static const std::string KART_8_MOSS_MOWER;
    static const std::string KART_9_NOVA_NOMAD;
    static const std::string KART_10_RUSTY_ROCKET;
    static const std::string KART_11_SLATE_SLIDER;
    static const std::string KART_12_TANGO_TURBO;
    static const std::string KART_13_AMBER_ANVIL;
    /// @}

    /// @name Track ids, as the game server names tracks
    /// @{
    static const std::string TRACK_CANYON;
    static const std::string TRACK_GLACIER;
    static const std::string TRACK_HARBOUR;
    static const std::string TRACK_JUNGLE;
    /// @}

    /// @name Race-event types, as the game server names them in "incidentType"
    /// @{
    static const std::string INCIDENT_DRIFTING;
    static const std::string INCIDENT_BIG_AIR;
    static const std::string INCIDENT_TAKE_OVER;
    static const std::string INCIDENT_LOOSE_TIRE;
    static const std::string INCIDENT_BOOST;
    /// @}

    /// The name of the save file in the application-data folder.
    static const std::string SAVE_FILE;

    /// What the cloud identity is built from. Every value comes from the settings, never from code. The
    /// identity, the analytics session and the ad manager that hang off it are made at start-up, once the
    /// cloud client is linked in.
    struct CloudSettings {
        std::string address;       ///< "cloudAddress": the cloud services, an absolute https address
        std::string clientId;      ///< "clientId": the word that names this application to them
        std::string clientVersion; ///< "clientVersion", as the game server is told
        std::string clientSecret;  ///< "clientSecret": never logged
    };

    /// The cloud settings of this run.
    /// @throws lang::Exception "Setting "<key>" is not set" for a missing one (the message never holds a
    ///         value).
    static CloudSettings cloudSettings();

    /// Becomes `Singleton<GameApp>::m_instance`; binds the scene host to `context` and points the context at
    /// the bundle's shaders when there is one; reads the save file; builds the screens and the tables.
    GameApp(framework::OSInterface* os, gr::Context* context);
    ~GameApp() override;

    /// Runs the screens when `flags` has FLAG_UPDATE and clears the frame to white when it has FLAG_DRAW,
    /// unless frames are being skipped.
    void update(float dt, gr::Context* context, int flags) override;

    /// Leaves the next `count` frames undrawn, on top of those still to skip.
    void skipFrames(int count);

    /// The screen-state manager.
    GameStateManager& stateManager() { return *m_stateManager; }

    /// @name Content tables
    /// Lookups compare ids byte by byte; an unknown id gives null. The records live as long as this object.
    /// @{
    const KartDescription* getDescription(const std::string& kartId) const;
    const TrackDescription* getTrackDescription(const std::string& trackId) const;
    const IncidentDescription* getIncidentDescription(const std::string& type) const;
    /// Every kart id, in byte order ("10.…" before "2.…").
    std::vector<std::string> getKartIds() const;
    /// The share of the 13 karts scanned: from 0 to 1.
    float getStarsRatio() const;
    /// @}

    /// @name Save file
    /// @{
    /// Reads the save file into the saved values, which keep their first values where it has nothing to give.
    /// A missing file is a first start and is not reported. Never throws.
    void loadLocalState();
    /// Writes the saved values, whole, through a temporary file that replaces the old one only once it is
    /// complete. A failure is logged at ERROR and leaves the previous file as it was.
    /// @return false when the new file could not be made or written (a failure of the final replace is
    ///         logged by the stream, and the previous file stays then too).
    bool saveLocalState();
    /// Adds a newly scanned kart and saves; a kart already scanned changes nothing and writes nothing.
    void addScannedCar(const std::string& kartId);
    /// Notes whether the tutorial was shown; the caller saves.
    void setTutorialDisplayed(bool shown) { m_tutorialDisplayed = shown; }
    /// @}

    /// @name Saved values
    /// @{
    std::int32_t getLaunchTime() const { return m_launchTime; }
    std::int32_t getLastDisplayedResultRaceID() const { return m_lastDisplayedResultRaceID; }
    const std::vector<std::string>& getScannedCars() const { return m_scannedCars; }
    float getLevel() const { return m_level; }
    float getPreviousLevel() const { return m_prevLevel; }
    std::int32_t getScore() const { return m_score; }
    std::int32_t getPreviousScore() const { return m_prevScore; }
    bool isTutorialDisplayed() const { return m_tutorialDisplayed; }
    /// @}

    /// @name Game server
    /// The state document comes from the game server's "/getstate/<device id>" and the race events from
    /// "/startnextincident", each asked by refreshState() when its due time has come and answered on the
    /// main thread at the next event processing. A reply that is not status 200, a body that is not JSON or
    /// a state document that lacks a member the application reads changes nothing but the request-in-flight
    /// flag, so the request goes out again at the next refreshState() (the last two are logged at ERROR with
    /// their reason); 409 posts FORCE_UPDATE. A request that gets no answer is asked again about a second
    /// later.
    /// @{

    /// Posted (no arguments) when the game server no longer serves this client version.
    static const lang::event::Event<void()> FORCE_UPDATE;
    /// Posted with the kart ids of "selectedKarts" (at most three) after each state document that has them.
    static const lang::event::Event<void(std::vector<std::string>)> KART_SELECTION_UPDATED;

    /// How long, in seconds, the state is not asked again after a document with no upcoming race.
    static constexpr std::int32_t NO_RACE_POLL_SECONDS = 60;

    /// Subscribes the force-update listener, then the handlers of the state and next-race-event replies;
    /// a second call changes nothing. The application's start-up calls it before the first refreshState().
    void listenToGameServer();

    /// Sends the state request when it is due, else the next-race-event request when that is due; nothing
    /// while a request is in flight. Cheap: the screens call it every frame.
    void refreshState();

    /// Whether a state or next-race-event request is under way (any thread).
    bool isRequestInFlight() const { return m_requestInFlight; }

    /// Whether the game server asked for an update of the application (a 409 reply).
    bool isForceUpdateNeeded() const { return m_forceUpdate; }
    /// @}

    /// @name State document
    /// Every query reads the document anew, never adds to it, and answers its fallback when a member is
    /// missing or of another type.
    /// @{

    /// Folds a reply (of the vote) into the document one level deep: an object member of the reply is merged
    /// member by member, any other member replaces the document's. Then logs the document and rebuilds the
    /// current race event. A reply that is not an object, or an object member that meets a document member
    /// that is neither an object nor null, is logged at ERROR and changes nothing.
    void mergeState(const util::JSON& reply);

    /// The document as the last reply left it (Null before the first).
    const util::JSON& getState() const { return m_state; }

    /// Whether a race is announced and its end lies ahead.
    bool isRaceOn() const;
    /// The seconds until the race is over, at least 0; -1 with no race end known.
    int getSecondsUntilRaceOver() const;
    /// The seconds until the game's launch, at least 0; -1 with no launch time known.
    int getSecondsUntilLaunch() const;
    /// Once the game is live and the document has a "voucherCode": writes it to `code` and answers true.
    bool getIsGameLiveAndVoucherCode(std::string& code) const;
    /// The upcoming race's "track", or "UNKNOWN_TRACK".
    std::string getCurrentRackTrackID() const;
    /// Whether the race is on and its "selectedKarts" are not exactly three.
    bool isVoteNeeded() const;
    /// The upcoming race's "raceId"; -1 when there is no upcoming race or it has no numeric id.
    int getUpcomingRaceId() const;
    /// "myRaceCount", or 0.
    int getMyRaceCount() const;
    int getPlayerScore() const { return m_score; }
    float getPlayerLevel() const { return m_level; }
    bool getIsTutorialDisplayed() const { return m_tutorialDisplayed; }
    /// Whether `kartId` is among the scanned karts.
    bool getIsCarScanned(const std::string& kartId) const;
    /// @}

    /// @name Race events
    /// @{

    /// Rebuilds the current race event and the next race-event time from the document's
    /// "upcomingRace"/"raceIncidents". A "currentIncident" that lacks a member gives no event and logs
    /// "Exception caught" at ERROR. Never throws.
    void createRaceIncident();

    /// Closes the race event `incidentId` once the player claimed it: drops it from the document and, when
    /// it is the current one, empties the current race event. Any other id changes nothing but the log line.
    void removeRaceIncident(const std::string& incidentId);

    /// The race event open now; empty when none.
    const std::shared_ptr<RaceIncident>& getRaceIncident() const { return m_raceIncident; }
    /// @}

    /// @name Race results
    /// @{

    /// Whether the document holds a result whose race id differs from the last one shown.
    bool isNewRaceResultAvailable() const;
    /// Appends the last race's ranking rows, in the server's order, and writes the level and score changes
    /// since before that race. A result that lacks a member is logged at ERROR and writes nothing.
    void getRaceResults(std::vector<lang::Ptr<RaceResultData>>& rows, float& levelChange, int& scoreChange) const;
    /// The last race's id, or -1.
    int getLastRaceID() const;
    /// The last race's track, or "UNKNOWN".
    std::string getLastRaceTrackID() const;
    /// Notes the last race's result as shown; the caller saves.
    void updateLastDisplayedResults();
    /// @}

    /// @name Launch notification and links
    /// @{

    /// Schedules the notification "DIRUZU_released" for the launch time, replacing the one scheduled
    /// before; with the launch time unknown (0 or less) it only removes that one.
    void setLocalNotification();

    /// Opens `url` through pf::Launcher (which opens only http, https and the allowed programs' URLs) and
    /// logs the analytics event "link_clicked" with the parameter "url".
    void goToURL(const std::string& url);
    /// @}

private:
    using KartTable = std::map<std::string, lang::Ptr<KartDescription>>;
    using TrackTable = std::map<std::string, lang::Ptr<TrackDescription>>;
    using IncidentTable = std::map<std::string, lang::Ptr<IncidentDescription>>;

    /// Gives the saved values the values of a first start.
    void resetLocalState();
    /// Reads the members of a parsed save file; each one that reads is kept.
    /// @return the keys of the members that did not read.
    std::vector<std::string> readLocalState(const util::JSON& saved);
    /// Moves an unreadable save file aside and says so.
    static void setSaveFileAside(const std::string& reason);
    void registerScreens();
    void fillContentTables();

    /// The handlers of the game server's replies (main thread).
    void onStateResponse(const net::HttpResponse& response);
    void onNextRaceEventResponse(const net::HttpResponse& response);
    void onGameServerUnreachable();
    /// Takes a valid state document: the launch time, score, level, race end and race event, the voted
    /// karts, the next state-request time; then saves and reschedules the launch notification.
    void applyStateDocument(util::JSON document);

    int m_framesToSkip = 0;
    bool m_forceUpdate = false;
    std::vector<lang::Ptr<lang::event::Link>> m_subscriptions;
    std::atomic<bool> m_requestInFlight{false};
    util::JSON m_state;
    std::int32_t m_launchTime = 0;
    std::int32_t m_nextStateRequestTime = 0;
    std::int32_t m_nextRaceEventTime = 0;
    std::int32_t m_raceEndTime = 0;
    std::vector<std::string> m_scannedCars;
    std::int32_t m_lastDisplayedResultRaceID = -1;
    std::int32_t m_prevScore = 0;
    std::int32_t m_score = 0;
    float m_prevLevel = 0;
    float m_level = 0;
    bool m_tutorialDisplayed = false;
    std::unique_ptr<GameStateManager> m_stateManager;
    KartTable m_karts;
    TrackTable m_tracks;
    IncidentTable m_incidents;
    std::shared_ptr<RaceIncident> m_raceIncident;
    /// Made by listenToGameServer(); destroyed first, so that its workers end before the rest.
    std::shared_ptr<GameServerClient> m_gameServer;
};
