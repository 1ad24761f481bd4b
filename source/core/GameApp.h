#pragma once

#include "core/GameStateManager.h"
#include "core/IncidentDescription.h"
#include "core/KartDescription.h"
#include "core/Singleton.h"
#include "core/TrackDescription.h"

#include <atomic>
#include <cstdint>
#include <framework/App.h>
#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <map>
#include <memory>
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
};
