#pragma once

// A fresh application-data folder and registry, the development settings the cloud client needs, and a
// scripted cloud on the loopback address.

#include "cloud/FakeCloudServer.h"
#include "io/RootsFixture.h"

#include <cloud/Cloud.h>
#include <cloud/KavrelDeviceIdentity.h>
#include <cloud/SecureStorage.h>
#include <cstdlib>
#include <lang/Ptr.h>
#include <support/RegistryKey.h>
#include <sys/wait.h>
#include <unistd.h>
#include <util/Settings.h>

namespace cloudtest {

class CloudFixture : public io::test::RootsFixture {
protected:
    static constexpr int ITERATIONS = 1000;
    static constexpr const char* SECRET = "FakeClientSecretForDevelopmentXX";
    /// Blanks, "+", "/" and a non-ASCII letter, which the form must percent-encode.
    static constexpr const char* CLIENT_ID = "fake client+id/\xC3\xA9";

    void SetUp() override {
        RootsFixture::SetUp();
        support::useDevelopmentRegistryKey();
        util::Settings& settings = util::Settings::instance();
        settings.set("cloudLoopbackHttp", "true");
        settings.set("keyDerivationIterations", std::to_string(ITERATIONS));
    }

    void TearDown() override {
        nimbl::Cloud::setClock(nullptr);
        util::Settings::instance().reset();
    }

    /// The identity the application makes, on `serverUrl` (the fake cloud by default).
    lang::Ptr<nimbl::KavrelDeviceIdentity> makeIdentity(const std::string& serverUrl) const {
        return new nimbl::KavrelDeviceIdentity(serverUrl, CLIENT_ID, "1.0.0", SECRET, "", "apple", "", "");
    }

    lang::Ptr<nimbl::KavrelDeviceIdentity> makeIdentity() const { return makeIdentity(m_server.url()); }

    static std::string cachedConfiguration() {
        return nimbl::SecureStorage().get("IdentityLevel1ConfigCache");
    }

    /// An address where nothing listens.
    static std::string deadServerUrl() {
        FakeCloudServer gone;
        return gone.url();
    }

    /// Runs `step` in a child process over the same folders, as a later run of the program, and gives back
    /// the text it returned.
    template <class Step>
    static std::string inAnotherRun(Step step) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return "(no pipe)";
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            const std::string text = step();
            const bool written = ::write(pipeEnds[1], text.data(), text.size()) == ssize_t(text.size());
            std::_Exit(written ? 0 : 1);
        }
        ::close(pipeEnds[1]);
        std::string text;
        char buffer[256];
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "(child failed)";
    }

    mutable FakeCloudServer m_server;
};

} // namespace cloudtest
