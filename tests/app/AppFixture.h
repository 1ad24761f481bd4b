#pragma once

// Fresh directory roots for an application object: a bundle that holds the generated sound clips, so that
// building the application reads the clips it would read at a real start.

#include "Components/Registration.h"
#include "io/RootsFixture.h"

#include <core/GameApp.h>
#include <gtest/gtest.h>
#include <io/FileInputStream.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <util/JSON.h>
#include <util/Settings.h>

namespace apptest {

/// The folder of the bundle the build generated.
inline std::string generatedBundle(const std::string& name) {
    return std::string(DASHMOOR_BUNDLE_DIR "/") + name;
}

/// Takes every value of settings/development.json into the settings, as `--settings` would;
/// util::Settings::reset() takes them away again.
inline void useDevelopmentSettings() {
    io::FileInputStream stream(DASHMOOR_SOURCE_DIR "/settings/development.json");
    const util::JSON development = util::toJSON(stream);
    for (const auto& [key, value] : development.getObject()) {
        util::Settings::instance().set(key, value.isString() ? value.getString() : value.toString());
    }
}

/// Directory roots whose bundle has "data/audio" from the generated bundle (a link, not a copy), with the
/// application's component types registered.
class AppFixture : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        dmma::registerTypes(); // its log lines come once per process, before a test listens
        ASSERT_EQ(::mkdir(bundle("data").c_str(), 0700), 0);
        ASSERT_EQ(::symlink(generatedBundle("data/audio").c_str(), bundle("data/audio").c_str()), 0);
    }
};

/// An application object, without a render context, on the roots of AppFixture.
class AppObjectFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        m_app = std::make_unique<GameApp>(nullptr, nullptr);
    }
    void TearDown() override { m_app.reset(); }

    std::unique_ptr<GameApp> m_app;
};

} // namespace apptest
