// The application's sounds: the table of clips it registers at start, playing them by name, and the audio
// output following the shell's audio activation.

#include "core/GameApp.h"

#include <audio/AudioConfiguration.h>
#include <exception>
#include <lang/Log.h>

namespace {

const std::string VOICE_PREFIX = "DSHM app_";

/// The twelve drivers, in byte order; each has an ability sound and four voice lines.
const char* const CHARACTER_WORDS[] = {"amber", "bolt", "cinder", "dash",  "ember", "flint",
                                       "gale",  "moss", "nova",   "rusty", "slate", "tango"};

/// The drivers whose voice lines come right after the music, ahead of the sorted run.
const char* const LEADING_VOICE_WORDS[] = {"gale", "nova"};
/// The other drivers' voice lines sit in the sorted run: these before the kart sounds, ...
const char* const VOICE_WORDS_BEFORE_KART_SOUNDS[] = {"amber", "bolt", "cinder", "dash", "ember", "flint"};
/// ... and these after them.
const char* const VOICE_WORDS_AFTER_KART_SOUNDS[] = {"moss", "rusty", "slate", "tango"};

const char* const MUSIC_AND_BUTTON[] = {"ambient_car_view", "ambient_main_view", "ambient_results_view",
                                        "ambient_win", "fx_button"};

const char* const UI_SOUNDS[] = {
    "qyv_general_launch_fire",
    "qyv_music_win_race",
    "qyv_ui_back",
    "qyv_ui_disappear",
    "qyv_ui_dismiss",
    "qyv_ui_enter",
    "qyv_ui_forward",
    "qyv_ui_points_counter_loop",
    "qyv_ui_result_finish",
    "qyv_ui_tab_select",
    "qyv_ui_dazarizi_activate",
    "qyv_ui_dazarizi_enter",
};

/// The layout every clip is mixed into: stereo, 16 bits, 44100 Hz.
const audio::AudioConfiguration OUTPUT_CONFIGURATION{2, 16, 44100};

/// The volume of background music.
constexpr float AMBIENT_VOLUME = 0.7f;

/// The mixer track every sound plays on.
constexpr int SOUND_TRACK = 0;

void addVoiceLines(std::vector<std::string>& names, const std::string& word) {
    for (int line = 1; line <= 4; ++line) {
        names.push_back(VOICE_PREFIX + word + "_0" + std::to_string(line));
    }
}

std::vector<std::string> makeSoundClipNames() {
    std::vector<std::string> names(std::begin(MUSIC_AND_BUTTON), std::end(MUSIC_AND_BUTTON));
    for (const char* word : LEADING_VOICE_WORDS) {
        addVoiceLines(names, word);
    }
    for (const char* word : CHARACTER_WORDS) {
        names.push_back(VOICE_PREFIX + "ability_" + word);
    }
    for (const char* word : VOICE_WORDS_BEFORE_KART_SOUNDS) {
        addVoiceLines(names, word);
    }
    const std::pair<const char*, int> drifts[] = {{"metal", 4}, {"rubber", 5}, {"wood", 4}};
    for (const auto& [surface, count] : drifts) {
        for (int clip = 1; clip <= count; ++clip) {
            names.push_back(VOICE_PREFIX + "kart_drift_" + surface + "_0" + std::to_string(clip));
        }
    }
    for (const char* surface : {"metal", "wood"}) {
        for (int clip = 1; clip <= 4; ++clip) {
            names.push_back(VOICE_PREFIX + "kart_rolling_" + surface + "_loop0" + std::to_string(clip));
        }
    }
    for (const char* word : VOICE_WORDS_AFTER_KART_SOUNDS) {
        addVoiceLines(names, word);
    }
    names.insert(names.end(), std::begin(UI_SOUNDS), std::end(UI_SOUNDS));
    return names;
}

} // namespace

const std::vector<std::string>& GameApp::soundClipNames() {
    static const std::vector<std::string> names = makeSoundClipNames();
    return names;
}

std::string GameApp::soundClipFile(const std::string& name) {
    return "/data/audio/" + name + ".mp3";
}

void GameApp::createAudio(gr::Context* context) {
    m_resources = new game::Resources(context);
}

void GameApp::openSound() const {
    if (m_clipsRegistered || !m_resources) {
        return;
    }
    m_clipsRegistered = true;
    // Opening the device costs as much as drawing the first frame, which plays nothing.
    m_resources->createAudioOutput(OUTPUT_CONFIGURATION);
    if (m_audioActive) {
        m_resources->startAudioOutput();
    }
    for (const std::string& name : soundClipNames()) {
        try {
            m_resources->createAudio(soundClipFile(name), name, true);
        } catch (const std::exception& e) {
            m_missingClips.insert(name);
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Sound clip \"%s\" left out: %s", name.c_str(), e.what());
        }
    }
}

void GameApp::onActivateAudio(bool active) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "onActivateAudio(%s)",
                   active ? "true" : "false");
    m_audioActive = active;
    if (!m_resources->getAudioOutput()) {
        return; // the output starts when it opens
    }
    if (active) {
        m_resources->startAudioOutput();
    } else {
        m_resources->stopAudioOutput();
    }
}

void GameApp::reportMissingClip(const std::string& name) const {
    if (m_missingClips.insert(name).second) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "No sound clip is named \"%s\"", name.c_str());
    }
}

bool GameApp::isSoundPlaying(const std::string& name) const {
    return resources().isAudioPlaying(name);
}

int GameApp::playSound(const std::string& name, float volume, bool loop) {
    if (!resources().getAudio(name)) {
        reportMissingClip(name);
        return -1;
    }
    return m_resources->playAudio(name, volume, loop, SOUND_TRACK);
}

void GameApp::stopSound(const std::string& name) {
    resources().stopAudio(name);
}

int GameApp::playUISound(const std::string& name, float volume, bool loop) {
    stopSound(name);
    return playSound(name, volume, loop);
}

void GameApp::playAmbientMusic(const std::string& name, bool loop) {
    if (name == m_currentAmbient) {
        return;
    }
    m_currentAmbient = name;
    resources().stopAllAudio();
    playSound(name, AMBIENT_VOLUME, loop);
}
