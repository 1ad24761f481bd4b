#pragma once

#include "core/GameServerRequest.h"
#include "core/GameStateManager.h"
#include "core/IncidentDescription.h"
#include "core/KartDescription.h"
#include "core/RaceIncident.h"
#include "core/RaceResultData.h"
#include "core/RequestPacer.h"
#include "core/Singleton.h"
#include "core/TrackDescription.h"

#include <atomic>
#include <cloud/ads/Renderer.h>
#include <cstdint>
#include <framework/App.h>
#include <functional>
#include <game/Resources.h>
#include <lang/Event.h>
#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <lang/Shutdown.h>
#include <lang/Signal.h>
#include <map>
#include <memory>
#include <net/HttpResponse.h>
#include <optional>
#include <set>
#include <string>
#include <util/JSON.h>
#include <vector>

namespace lang {
class Thread;
}

namespace nimbl {
class KavrelDeviceIdentity;
}

namespace nimbl::ads {
class Manager;
}

namespace nimbl::analytics {
class SessionManager;
}

/// The application object: the state the screens share, the screens themselves, the sounds, the scene root
/// and the content tables.
///
/// One object lives from start-up to the end of the run, reachable as `Singleton<GameApp>::m_instance`.
/// Building it reads the save file, builds the screen-state manager with every screen and its moves, starts
/// the audio output with the 98 sound clips (streamed from the bundle's "data/audio/") and fills the kart,
/// track and race-event tables, which nothing changes afterwards. init() then makes the cloud identity,
/// starts the analytics session and the cloud login on a thread of its own and builds the scene root; from
/// then on the shell calls update() once per frame, and the first frame after the identity lists the cloud
/// service "ads" makes the ad manager with the placement "MainMenuPopup".
///
/// ```
/// GameApp* app = Singleton<GameApp>::m_instance;
/// if (const KartDescription* kart = app->getDescription(kartId)) {
///     label->setText(kart->kartName);
///     app->playUISound(kart->voiceClipNames[0], 0.7f, false);
/// }
/// app->addScannedCar(kartId); // saved at once when new
/// ```
///
/// The save file, "save.json" in the application-data folder, keeps the launch time, the race id of the
/// last results shown, the scanned karts, the level, the score and whether the tutorial was shown. A save
/// that cannot be written is logged and leaves the previous file in place. The file is read as io::DataFile
/// says: one that is no save file of this program (no regular file, above its bound, not JSON) is moved
/// aside with a WARNING; one of which only some members read is moved aside too, and a fresh file holding
/// every member that still read takes its place at once, before the run goes on, so that the player's
/// progress never lives in memory alone; one that is there but cannot be read (no permission, an
/// input/output error) is kept as it is, and this run starts from the values of a first start and saves
/// nothing.
///
/// A sound clip whose file is missing or does not decode is left out with one ERROR naming it, and the
/// application runs on without that sound; without a sound device it runs silent.
///
/// Main thread only, but for the request-in-flight flag and the login thread, which touches only the cloud
/// identity and its stop signal. Deleting the object ends the login thread and waits for it.
class GameServerClient;

class GameApp : public framework::App, public Singleton<GameApp>, public nimbl::ads::Renderer {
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

    /// The placement of the ad the main menu offers.
    static const std::string ADS_PLACEMENT;

    /// The 98 sound clip names, in the order they are registered.
    static const std::vector<std::string>& soundClipNames();

    /// The bundle file of the sound clip `name`: "/data/audio/" + name + ".mp3". The leading "/" is the
    /// bundle root's, never the file system's; blanks in the name are part of the file name.
    static std::string soundClipFile(const std::string& name);

    /// Becomes `Singleton<GameApp>::m_instance`; binds the scene host to `context` and points the context at
    /// the shaders of its platform below "data/shaders" when there is one; reads the save file; listens to
    /// the shell's activation events; builds the screens; starts the audio output {2 channels, 16 bits,
    /// 44100 Hz} and registers the sound clips; fills the tables. Starts no thread, sends nothing.
    /// @throws what the audio output or the render context throw.
    GameApp(framework::OSInterface* os, gr::Context* context);

    /// Quits through a lang::Shutdown: every worker's owner is cancelled first (the cloud login, the
    /// game-server requests, the ad manager's work, the analytics upload, the camera); the save file is
    /// written again if its last write failed; then the analytics session ends (its queued events are stored
    /// for a later run), the screens close, the game-server client, the ad manager and the login thread end,
    /// each waiting for its workers only until the shutdown's one deadline (lang::Shutdown::WAIT_MS after
    /// it began). An owner whose workers still run then is left whole with them (and the identity they
    /// read), and the shutdown logs them once. Then the deferred calls and the scene go and the sounds stop.
    ~GameApp() override;

    /// The second step of start-up, once the shell has the render context: makes the cloud identity from
    /// the settings (cloudSettings()) and the analytics session on it (idle until the first activation),
    /// starts the cloud login on its thread, listens to the game server (listenToGameServer()), builds the
    /// scene root and asks for the first state (refreshState()).
    /// @throws lang::Exception for a missing cloud setting; what createEcsRoot() throws.
    void init() override;

    /// One frame: makes the ad manager once the cloud identity lists "ads" (asked every frame until then;
    /// the identity reads its service table under its own lock, so a login running meanwhile does no harm);
    /// runs the logic passes (updateApp) when `flags` has FLAG_UPDATE; then, unless frames are being
    /// skipped, draws (drawApp) when it has FLAG_DRAW. A skipped frame counts down whether or not drawing
    /// was asked for.
    void update(float dt, gr::Context* context, int flags) override;

    /// The logic half of a frame: the input and logic passes of every system of the scene, the screens,
    /// the event flush (at most ten rounds of due deferred calls, then the entity events; more is logged at
    /// WARNING under the tag "flushEcsEvents") and the pre-render pass, in that order; then the screens'
    /// requests whose pause is over go out.
    void updateApp(float dt, gr::Context* context);

    /// The draw half of a frame: world transforms from the scene root, a clear to opaque white, the default
    /// 2D render state, the render pass of every system and present().
    void drawApp(gr::Context* context);

    /// Leaves the next `count` frames undrawn, on top of those still to skip.
    void skipFrames(int count);

    /// Builds the scene and installs it as the host's root: the entity "host" with its root resource scope
    /// and default layer, the twelve systems, the camera entity "MainCamera" with the twenty-one draw layers
    /// and their depths, and the application bundle "data/rootresources.json" as the entity "app", tagged
    /// "SceneRoot", under which the screens hang their pages. A missing "data/debugborder.json" is logged
    /// at INFO; a system type no library registered is logged as a WARNING and left out.
    /// @throws what loading or instantiating the application bundle throws; nothing is installed then.
    void createEcsRoot();

    /// Activation of the application: starts the analytics session and logs "session_begin", or logs
    /// "session_end" and then stops it, so that the event is still recorded.
    void onActivate(bool active);

    /// The cloud identity, null before init().
    nimbl::KavrelDeviceIdentity* identity() const { return m_identity.get(); }
    /// The analytics session, null before init().
    nimbl::analytics::SessionManager* analyticsSession() const { return m_sessionManager.get(); }
    /// The ad manager, null until the identity lists "ads".
    nimbl::ads::Manager* adsManager() const { return m_adsManager.get(); }

    /// @name The ads the application would draw itself
    /// The application draws no ad content: a ready ad is accepted, then shown and hidden at once.
    /// @{
    bool onRenderableReady(const std::string& placement, const nimbl::ads::Renderable& renderable) override;
    void onShow(const std::string& placement) override;
    void onHide(const std::string& placement) override;
    /// @}

    /// @name Sounds
    /// Clips are played by the names of soundClipNames() on mixer track 0. An unknown name plays nothing
    /// and gives -1; it is logged once as a WARNING, unless its file was reported missing when the clips
    /// were registered. The first frame needs no sound: the audio output opens and the clips are registered
    /// when the second frame starts, or before, at the first use of a sound or of resources(). The output
    /// plays while the application's audio is active (EVENT_ACTIVATE_AUDIO), from its opening on.
    /// @{
    /// Whether an instance of the clip is playing.
    bool isSoundPlaying(const std::string& name) const;
    /// Plays the clip. @return the instance id, -1 when nothing plays.
    int playSound(const std::string& name, float volume, bool loop);
    /// Stops every instance of the clip.
    void stopSound(const std::string& name);
    /// Stops the clip, then plays it: a repeated tap restarts the sound instead of layering it.
    int playUISound(const std::string& name, float volume, bool loop);
    /// Makes `name` the background music: every sound stops and the clip plays at volume 0.7. The music
    /// already current goes on untouched, even when it has ended.
    void playAmbientMusic(const std::string& name, bool loop);
    /// The registry of the clips and their audio output.
    game::Resources& resources() const {
        openSound();
        return *m_resources;
    }
    /// Whether the clips are registered.
    bool soundClipsRegistered() const { return m_clipsRegistered; }
    /// Whether the audio output is open.
    bool audioOutputOpen() const { return m_resources && m_resources->getAudioOutput(); }
    /// @}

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
    /// complete; a file that already holds them, as read or written by this run, is left as it is. A failure
    /// is logged at ERROR and leaves the previous file as it was. A file kept unread is never written.
    /// @return false when the new file could not be made, written or put in place, or the file is kept.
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
    /// main thread at the next event processing; "/startnextincident" is never asked without a race.
    /// Each kind of request, the screens' included, is paced (RequestPacer): after a failed or refused
    /// attempt (no connection, a time-out, a status other than 200, a 200 that is not JSON, a document
    /// refused for a missing, ill-typed or out-of-range member) the next one of that kind waits 1 s,
    /// doubling up to 60 s; so does the next one after a reply that names a due time already past. Each
    /// trouble is logged once when it starts and once when it ends. A refused document changes nothing; 409
    /// posts FORCE_UPDATE.
    ///
    /// A due time that a reply gives in seconds from now counts from the second the reply arrived in,
    /// rounded up, so that the whole-second clock never makes it fall before the moment the server named
    /// (the race's end and a race event's end, as the screens show them, count from that second itself).
    /// No screen waits on one request landing after a time boundary: while the state says that the upcoming
    /// race needs a vote and the vote's close (its next race event: race events are due from the race's
    /// start on, when the vote closes) has passed, the state is asked again, paced as after a due time
    /// already past, until a document without a needed vote comes.
    /// @{

    /// Posted (no arguments) when the game server no longer serves this client version.
    static const lang::event::Event<void()> FORCE_UPDATE;
    /// Posted with the kart ids of "selectedKarts" (at most three) after each state document that has them.
    static const lang::event::Event<void(std::vector<std::string>)> KART_SELECTION_UPDATED;

    /// How long, in seconds, the state is not asked again after a document with no upcoming race.
    static constexpr std::int32_t NO_RACE_POLL_SECONDS = 60;

    /// Subscribes the kart-identification error listener (a 409 posts FORCE_UPDATE), the force-update
    /// listener, then the handlers of the state and next-race-event replies;
    /// a second call changes nothing. The application's start-up calls it before the first refreshState().
    void listenToGameServer();

    /// Sends the state request when it is due (its time has come, or the vote the state needs has closed),
    /// else the next-race-event request when that is due; nothing while a request is in flight. Cheap: the
    /// screens call it every frame.
    void refreshState();

    /// Makes the state request due now, for a screen whose reply shows the document out of date (a refused
    /// vote); it still waits for a request in flight and for the pause after a failure.
    void requestStateSoon();

    /// Sends a screen's own request (the vote, a race-event claim) on a worker of its own and returns at
    /// once: the reply, whatever its status, is delivered with `answered`; an exchange that brings no reply
    /// (no connection, a time-out, a missing setting) delivers `failed`. Requests of one path are paced
    /// together: while the pause after a failure lasts, the request waits and goes out once it is over (a
    /// later one of the same path takes its place). The request carries everything it sends, so build it on
    /// the main thread. Nothing is delivered once the application object is going; before
    /// listenToGameServer() nothing is sent and `failed` is posted.
    void sendScreenRequest(const GameServerRequest& request,
                           const lang::event::Event<void(net::HttpResponse)>& answered,
                           const lang::event::Event<void()>& failed);

    /// The device id the game-server requests name, read once by listenToGameServer(); empty before. Never
    /// log it.
    const std::string& deviceId() const { return m_deviceId; }

    /// Whether a state or next-race-event request is under way (any thread).
    bool isRequestInFlight() const { return m_requestInFlight; }

    /// Whether the game server asked for an update of the application (a 409 reply).
    bool isForceUpdateNeeded() const { return m_forceUpdate; }

    /// The pacing of the state request: the trouble under way, if any, and the failures in a row.
    const RequestPacer& statePacer() const { return m_statePacer; }
    /// @}

    /// @name State document
    /// Every query reads the document anew, never adds to it, and answers its fallback when a member is
    /// missing or of another type.
    /// @{

    /// Folds a reply (of the vote) into the document one level deep: an object member of the reply is merged
    /// member by member, any other member replaces the document's. Then logs the document, takes what the
    /// reply brings of the launch time, score, level and race end as a state document's would be taken (and
    /// saves the player's values), and rebuilds the current race event. A reply that is not an object, an
    /// object member that meets a document member that is neither an object nor null, or a merged document
    /// that the state document's schema refuses (stateDocumentSchema(), StateDocumentCheck.h: so a reply
    /// merged into no document makes none), is logged at ERROR naming the member and changes nothing.
    void mergeState(const util::JSON& reply);

    /// The document as the last reply left it (Null before the first).
    const util::JSON& getState() const { return m_state; }

    /// Whether a race is announced and its end lies ahead. The race is over from the second at which the
    /// state is asked again, which is never before the server's end: the countdown may stand at 0 for up to
    /// a second before.
    bool isRaceOn() const;
    /// The seconds until the race's end, at least 0; -1 with no race end known.
    int getSecondsUntilRaceOver() const;
    /// The seconds until the game's launch, at least 0; -1 with no launch time known.
    int getSecondsUntilLaunch() const;
    /// Once the game is live and the document has a "voucherCode": writes it to `code` and answers true.
    bool getIsGameLiveAndVoucherCode(std::string& code) const;
    /// The upcoming race's "track", or "UNKNOWN_TRACK".
    std::string getCurrentRackTrackID() const;
    /// Whether the race is on and its "selectedKarts" are not exactly three.
    bool isVoteNeeded() const;
    /// The upcoming race's "raceId"; -1 when there is no upcoming race (a race the document holds has its
    /// id: the document's schema asks for it).
    int getUpcomingRaceId() const;
    /// "myRaceCount", or 0.
    int getMyRaceCount() const;
    int getPlayerScore() const { return m_score; }
    float getPlayerLevel() const { return m_level; }
    /// Whether score and level are the player's: a state document gave them, in this run or in the one that
    /// saved them (the saved launch time, which only a document gives, says so). Until then they are the
    /// zeros of a first start.
    bool isPlayerKnown() const { return m_launchTime >= 1; }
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
    void getRaceResults(std::vector<lang::Ptr<RaceResultData>>& rows, float& levelChange,
                        int& scoreChange) const;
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
    /// The text of the save file that holds the saved values, as saveLocalState() writes it.
    std::string localStateText() const;
    void registerScreens();
    void fillContentTables();
    /// Makes the registry of the clips; its audio output opens later (openSound).
    void createAudio(gr::Context* context);
    /// Once: opens the audio output, starting it when the audio is active, and registers the clips of
    /// soundClipNames(); a clip that does not load is left out with an ERROR.
    void openSound() const;
    void onActivateAudio(bool active);
    /// Logs the first time that a clip is asked for under a name that has none.
    void reportMissingClip(const std::string& name) const;
    void startLogin();
    /// Cancels the login and waits for its thread until lang::Shutdown::waitEnd(); a thread still running
    /// then holds what it uses and is left.
    void stopLogin();
    /// Makes the ad manager and its placement the first time the identity lists "ads".
    void createAdsManagerWhenAvailable(const gr::Context* context);

    /// The handlers of the game server's replies (main thread).
    void onStateResponse(const net::HttpResponse& response);
    void onNextRaceEventResponse(const net::HttpResponse& response);
    /// Takes a valid state document that arrived at the clock's millisecond `arrival`: the launch time,
    /// score, level, race end and race event, the voted karts, the vote's close, the next state-request time;
    /// then saves and reschedules the launch notification.
    void applyStateDocument(util::JSON document, std::uint64_t arrival);
    /// Notes the vote's close that the state document just taken gives: its race's next race event, while
    /// that race needs a vote. A race's close that has passed stays passed, whatever later documents say.
    void noteVoteClose();
    /// Whether the upcoming race needs a vote although its close, as the state gave it, is not later than
    /// the monotonic second `now`: the state is then out of date.
    bool isVoteOverdue(std::int32_t now) const;
    /// Takes the launch time, the score and the level (each moving the one before to the previous value)
    /// from the checked document, for those of them that `from` (the document or a reply merged into it)
    /// has. @return whether any was taken.
    bool takePlayerValues(const util::JSON& from);
    /// Paces the next race-event request like a failure when its due time from the server is already past.
    void deferPastNextRaceEvent();
    /// The screens' requests of one path: their pacing, and the one waiting for the pause to end.
    struct ScreenRequests {
        struct Waiting {
            GameServerRequest request;
            lang::event::Event<void(net::HttpResponse)> answered;
            lang::event::Event<void()> failed;
        };
        explicit ScreenRequests(std::string name) : pacer(std::move(name)) {}
        RequestPacer pacer;
        std::optional<Waiting> waiting;
    };
    /// Sends the screens' requests whose pause is over.
    void sendDueScreenRequests();
    void sendScreenRequestNow(ScreenRequests& kind, const GameServerRequest& request,
                              const lang::event::Event<void(net::HttpResponse)>& answered,
                              const lang::event::Event<void()>& failed);

    int m_framesToSkip = 0;
    bool m_forceUpdate = false;
    std::vector<lang::Ptr<lang::event::Link>> m_subscriptions;
    std::atomic<bool> m_requestInFlight{false};
    util::JSON m_state;
    std::int32_t m_launchTime = 0;
    std::int32_t m_nextStateRequestTime = 0;
    std::int32_t m_nextRaceEventTime = 0;
    /// The race's end as the screens count down to it: from the second its document arrived in.
    std::int32_t m_raceEndTime = 0;
    /// The monotonic second from which the race counts as over (isRaceOn()) and the state is asked again:
    /// its end counted from the second its document arrived in rounded up, so never before the server's end.
    std::int32_t m_raceOverTime = 0;
    /// The clock's millisecond (lang::System::currentTimeMillis()) when the race events of the document
    /// arrived, 0 for none: the next race-event time counts from its second rounded up, a race event's end
    /// from its second.
    std::uint64_t m_raceIncidentsArrival = 0;
    /// The race whose vote the state said was needed, -1 for none, and the monotonic second at which it
    /// said that vote closes, 0 for none.
    std::int32_t m_voteRaceId = -1;
    std::int32_t m_voteCloseTime = 0;
    RequestPacer m_statePacer{"REQUEST_GETSTATE"};
    RequestPacer m_nextRaceEventPacer{"REQUEST_STARTNEXTINCIDENT"};
    /// By path.
    std::map<std::string, ScreenRequests> m_screenRequestKinds;
    std::vector<std::string> m_scannedCars;
    std::int32_t m_lastDisplayedResultRaceID = -1;
    std::int32_t m_prevScore = 0;
    std::int32_t m_score = 0;
    float m_prevLevel = 0;
    float m_level = 0;
    bool m_tutorialDisplayed = false;
    /// The text the save file holds, as far as this run knows: what it read or last wrote there.
    std::optional<std::string> m_saveFileText;
    /// Whether the last save failed: the state it held is saved again as the application quits.
    bool m_saveFailed = false;
    /// Whether the save file is kept unread for this run (io::DataFile::KEPT): nothing is saved then.
    bool m_saveFileKept = false;
    std::unique_ptr<GameStateManager> m_stateManager;
    lang::Ptr<nimbl::KavrelDeviceIdentity> m_identity;
    /// Both hold the identity unowned: they end before it.
    std::unique_ptr<nimbl::ads::Manager> m_adsManager;
    std::unique_ptr<nimbl::analytics::SessionManager> m_sessionManager;
    lang::Ptr<game::Resources> m_resources;
    std::string m_currentAmbient;
    /// Clip names already reported missing; each is logged once.
    mutable std::set<std::string> m_missingClips;
    mutable bool m_clipsRegistered = false;
    bool m_audioActive = true; // the output plays from its opening until the audio is deactivated
    bool m_frameDrawn = false; // a first frame was drawn
    /// Ends the login: sets the signal its thread waits on, then cancels the exchange under way. It holds
    /// what it touches, as the thread does, so that the thread may be left at shutdown.
    std::function<void()> m_endLogin;
    lang::Ptr<lang::Thread> m_loginThread;
    /// Cancels the running login when the process quits.
    std::unique_ptr<lang::Shutdown::Cancel> m_loginCancel;
    KartTable m_karts;
    TrackTable m_tracks;
    IncidentTable m_incidents;
    std::shared_ptr<RaceIncident> m_raceIncident;
    /// The device id the requests name, read by listenToGameServer().
    std::string m_deviceId;
    /// Made by listenToGameServer(); destroyed first, so that no reply of its workers reaches the rest.
    std::shared_ptr<GameServerClient> m_gameServer;
};
