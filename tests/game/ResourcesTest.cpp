/*
 * Checks how game::Resources registers sounds by name, plays them through an audio output, decodes
 * them to PCM and answers sprite lookups. The fixture writes real sound files into a temporary
 * bundle folder, and the tests then go through createAudio, createAudioOutput, startAudioOutput
 * and playAudio, in that order where sound must play. The decoding tests replace the file with a
 * lambda that delivers a chosen number of bytes, and the sprite test needs no files at all.
 */
#include "io/TestFiles.h"
#include "support/ExceptionMessage.h"
#include "support/SoundFiles.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <game/Resources.h>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/WeakPtr.h>
#include <sys/stat.h>

namespace {

using support::Bytes;

/// A registry over a fresh bundle folder holding "sounds/tone.wav", "sounds/noise.wav" and, encoded by
/// lame, "sounds/short.mp3" (2500 stereo frames: 10000 bytes of PCM).
class ResourcesTest : public ::testing::Test {
protected:
    // The work is done here and not in a constructor because the ASSERT macros return from the
    // function on failure, which a constructor does not allow. The folder must exist before the
    // files are written into it.
    void SetUp() override {
        ASSERT_EQ(::mkdir((m_folder / "sounds").c_str(), 0700), 0);
        io::detail::setBundlePath(m_folder.path() + "/");
        ASSERT_TRUE(
            support::writeBytes(m_folder / "sounds/tone.wav",
                                support::wavFile(2, 44100, 16, support::sine16(440, 44100, 2, 4410, 8000))));
        ASSERT_TRUE(support::writeBytes(m_folder / "sounds/noise.wav",
                                        support::wavFile(1, 22050, 16, support::noise16(1, 2205))));
        // This file is only the source for the MP3 encoder, so it stays outside "sounds". Its 2500
        // frames of 2 channels and 2 bytes make the 10000 bytes that the decoding test expects.
        ASSERT_TRUE(support::writeBytes(m_folder / "short.wav",
                                        support::wavFile(2, 44100, 16, support::noise16(2, 2500))));
        ASSERT_TRUE(support::encodeMp3(m_folder / "short.wav", m_folder / "sounds/short.mp3"))
            << "lame failed";
        m_resources = new game::Resources(nullptr);
    }

    io::test::TemporaryFolder m_folder;
    lang::Ptr<game::Resources> m_resources;
};

// No createAudioOutput call is made here. Playing, stopping and starting then throw, and the
// message blames the output although "x" is not registered either. Registering a clip, asking
// whether it plays and stopping the output must still work without one.
TEST_F(ResourcesTest, OperationsThatNeedAnOutputSaySoWithoutOne) {
    const struct {
        std::function<void()> action;
        const char* message;
    } cases[] = {
        {[&] { m_resources->playAudio("x", 1.0f, false, 0); },
         "Trying to play audio clip but no audio output has been created"},
        {[&] { m_resources->stopAudio("x"); },
         "Trying to stop audio clip but no audio output has been created"},
        {[&] { m_resources->stopAllAudio(); },
         "Trying to stop all audio clips but no audio output has been created"},
        {[&] { m_resources->startAudioOutput(); },
         "Trying to start audio output but no audio output has been created"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(support::messageOf<lang::Exception>(c.action), c.message);
    m_resources->createAudio("sounds/tone.wav", "tone", true);
    EXPECT_FALSE(m_resources->isAudioPlaying("tone"));
    m_resources->stopAudioOutput();
    EXPECT_EQ(m_resources->locale(), "en_EN");
}

TEST_F(ResourcesTest, PlaysStopsAndQueriesByName) {
    m_resources->createAudioOutput({2, 16, 44100});
    m_resources->createAudio("sounds/tone.wav", "tone", true);
    m_resources->createAudio("sounds/noise.wav", "noise", false);
    EXPECT_EQ(m_resources->playAudio("tone", 1.0f, true, 0), -1) << "the output is stopped";
    ASSERT_TRUE(m_resources->startAudioOutput());

    // Names are matched exactly, so "Tone" does not find "tone". A play that succeeds returns its
    // last argument, here 0 and then 1, and one that fails returns -1 and does not throw.
    EXPECT_EQ(m_resources->playAudio("unknown", 1.0f, false, 0), -1);
    EXPECT_EQ(m_resources->playAudio("Tone", 1.0f, false, 0), -1);
    EXPECT_EQ(m_resources->playAudio("tone", 1.0f, true, 0), 0);
    EXPECT_EQ(m_resources->playAudio("noise", 0.5f, true, 1), 1);
    EXPECT_TRUE(m_resources->isAudioPlaying("tone"));
    EXPECT_FALSE(m_resources->isAudioPlaying("unknown"));

    m_resources->stopAudio("tone");
    // Stopping a name that was never registered must neither throw nor disturb the clip still
    // playing.
    m_resources->stopAudio("unknown");
    EXPECT_FALSE(m_resources->isAudioPlaying("tone"));
    EXPECT_TRUE(m_resources->isAudioPlaying("noise"));
    m_resources->stopAllAudio();
    EXPECT_FALSE(m_resources->isAudioPlaying("noise"));

    m_resources->stopAudioOutput();
    EXPECT_EQ(m_resources->playAudio("tone", 1.0f, false, 0), -1);

    ASSERT_TRUE(m_resources->startAudioOutput());
    m_resources->playAudio("tone", 1.0f, true, 0);
    // The weak pointer lets the test see the old output destroyed; a Ptr held here would keep it
    // alive and the check below would fail. The new output begins stopped even though the old one
    // was running.
    const lang::WeakPtr<audio::AudioOutput> first = m_resources->getAudioOutput();
    const lang::Ptr<audio::AudioOutput> second = m_resources->createAudioOutput({1, 16, 22050});
    EXPECT_FALSE(first.lock()) << "the old output is gone, with what played on it";
    EXPECT_EQ(m_resources->getAudioOutput(), second.get());
    EXPECT_FALSE(second->isOutputStarted());
    EXPECT_FALSE(m_resources->isAudioPlaying("tone"));
}

TEST_F(ResourcesTest, RegisteringAPlayingNameStopsTheOldClip) {
    m_resources->createAudioOutput({2, 16, 44100});
    ASSERT_TRUE(m_resources->startAudioOutput());
    m_resources->createAudio("sounds/tone.wav", "music", true);
    // Holding a Ptr keeps the old clip alive after the registry drops it. Otherwise a new clip
    // could be allocated at the same address, and the comparisons by pointer below would mean
    // nothing.
    const lang::Ptr<audio::AudioClip> old = m_resources->getAudio("music");
    m_resources->playAudio("music", 1.0f, true, 0);
    ASSERT_TRUE(m_resources->getAudioOutput()->isClipPlaying(old.get()));

    m_resources->createAudio("sounds/noise.wav", "music", true);
    EXPECT_FALSE(m_resources->getAudioOutput()->isClipPlaying(old.get()));
    EXPECT_NE(m_resources->getAudio("music"), old.get());
    // The rate of noise.wav, not the 44100 of tone.wav, shows that the name now leads to the
    // second file.
    EXPECT_EQ(m_resources->getAudio("music")->sampleRate(), 22050u);
}

TEST_F(ResourcesTest, AFileThatFailsRegistersNothing) {
    m_resources->createAudio("sounds/tone.wav", "kept", true);
    // Twelve bytes that open like a RIFF file but carry the form type "AVI " instead of "WAVE", so
    // the file exists and fails only when its header is read.
    ASSERT_TRUE(support::writeBytes(m_folder / "sounds/bad.wav",
                                    Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}));
    const struct {
        const char* file;
        bool stream;
    } cases[] = {{"sounds/missing.wav", true},
                 {"sounds/missing.wav", false},
                 {"../outside.wav", false},
                 {"sounds/bad.wav", true},
                 {"sounds/bad.wav", false}};
    // Each bad file is tried under a taken name and a free one. A failed createAudio must leave
    // the taken name on the same clip object and must not leave an entry under the free name.
    audio::AudioClip* before = m_resources->getAudio("kept");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_THROW(m_resources->createAudio(c.file, "kept", c.stream), lang::Exception);
        EXPECT_THROW(m_resources->createAudio(c.file, "new", c.stream), lang::Exception);
        EXPECT_EQ(m_resources->getAudio("kept"), before);
        EXPECT_EQ(m_resources->getAudio("new"), nullptr);
    }
}

TEST_F(ResourcesTest, AFileOfAnUnknownKindIsRefusedNotPlayedAsNoise) {
    // The bytes are a valid WAVE file, so the refusal has to come from the file name's extension,
    // or the lack of one, and not from the contents. Streamed and decoded clips must refuse alike.
    const Bytes wav = support::readBytes(m_folder / "sounds/tone.wav");
    for (const char* name : {"sounds/tone.ogg", "sounds/tone", "sounds/tone.flac"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(support::writeBytes(m_folder / name, wav));
        for (bool stream : {true, false}) {
            const std::string message =
                support::messageOf<io::IOException>([&] { m_resources->createAudio(name, "clip", stream); });
            // rfind with position 0 can match only at the start, which makes this a test for a
            // prefix.
            EXPECT_EQ(message.rfind("Unsupported audio format ", 0), 0u) << message;
            EXPECT_NE(message.find(name), std::string::npos) << message;
            EXPECT_EQ(m_resources->getAudio("clip"), nullptr);
        }
    }
}

TEST_F(ResourcesTest, DecodesASoundWholeWhenItIsNotStreamed) {
    m_resources->createAudio("sounds/short.mp3", "decoded", false);
    m_resources->createAudio("sounds/short.mp3", "streamed", true);
    // From here on names are looked up inside "sounds", which is why the next call leaves the
    // folder out while the two before it spell it.
    m_resources->setAudioFolder("sounds");
    m_resources->createAudio("noise.wav", "wav", false);

    const audio::AudioClip* decoded = m_resources->getAudio("decoded");
    EXPECT_EQ(decoded->dataSize(), 10000);
    EXPECT_EQ(decoded->channels(), 2);
    EXPECT_EQ(decoded->bitsPerSample(), 16);
    EXPECT_EQ(decoded->sampleRate(), 44100u);
    // A streamed MP3 reports -1 because its decoded size is not known. The WAVE clip below has
    // 2205 mono frames of 2 bytes, hence 4410.
    EXPECT_EQ(m_resources->getAudio("streamed")->dataSize(), -1);
    EXPECT_EQ(m_resources->getAudio("wav")->dataSize(), 4410);
    EXPECT_EQ(m_resources->getAudio("wav")->sampleRate(), 22050u);
}

// With an unknown size decodeWhole asks for 4096 bytes at a time until a step comes back short:
// 10000 bytes arrive as 4096, 4096 and 1808. A sound of exactly 8192 bytes needs a third step that
// delivers 0 before the end is seen. A known size is asked for once, or not at all when it is 0.
TEST(ResourcesDecode, ReadsAnUnknownSizeIn4096ByteSteps) {
    const struct {
        const char* name;
        int dataSize; // -1: unknown
        int soundBytes;
        std::vector<int> steps;
    } cases[] = {
        {"10000 bytes of unknown size", -1, 10000, {4096, 4096, 1808}},
        {"exactly 8192 needs a step that delivers nothing", -1, 8192, {4096, 4096, 0}},
        {"an empty sound of unknown size", -1, 0, {0}},
        {"a known size is one read", 10000, 10000, {10000}},
        {"a known size read short keeps what came", 10000, 6000, {6000}},
        {"a known size of 0 reads nothing", 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> steps;
        // Plays the decoder: it hands over what is left of the sound, at most length bytes, and
        // fills them with the number of the 4096-byte block, counted from 1. Since steps grows
        // after the offset check, its size is the index of the current call.
        const auto pcm = game::Resources::decodeWhole(c.dataSize, [&](void* dst, int offset, int length) {
            EXPECT_EQ(offset, c.dataSize < 0 ? 4096 * int(steps.size()) : 0);
            const int delivered = std::max(0, std::min(length, c.soundBytes - offset));
            std::memset(dst, offset / 4096 + 1, size_t(delivered));
            steps.push_back(delivered);
            return delivered;
        });
        EXPECT_EQ(steps, c.steps);
        ASSERT_EQ(pcm.size(), size_t(c.soundBytes));
        // A sample every 1000 bytes proves that the blocks were joined in order. Byte 5000 lies in
        // the second block and must be 2, while a single read starts at offset 0 and so holds 1
        // throughout.
        for (size_t i = 0; i < pcm.size(); i += 1000)
            EXPECT_EQ(pcm[i], (c.dataSize < 0 ? i / 4096 : 0) + 1) << i;
    }
}

TEST(ResourcesSprites, AnswersOnlyPlainSpriteEntries) {
    lang::Ptr<game::Resources> resources = new game::Resources(nullptr);
    EXPECT_EQ(resources->getSprite("logo"), nullptr);
    int storage = 0;
    // The lookup needs just a non-null address to compare, so an int lends its own and the test
    // never uses it as a sprite. The same pointer under a kind other than SPRITE must come back as
    // null.
    game::Sprite* sprite = static_cast<game::Sprite*>(static_cast<void*>(&storage));
    resources->setSprite("logo", {game::Resources::SPRITE, 0, sprite});
    resources->setSprite("set", {2, 0, sprite});
    EXPECT_EQ(resources->getSprite("logo"), sprite);
    EXPECT_EQ(resources->getSprite("set"), nullptr);
    EXPECT_EQ(resources->getSprite("Logo"), nullptr);
}

} // namespace
