/*
 * Checks how identifiers are made, stored and chosen. Generated UUIDs are tested for form and
 * variety. The installation and vendor identifiers are followed into the registry under "zelmar"
 * and back out, within one process and from a forked child that stands for a later run. The
 * fixture gives each test its own application-data folder, so a test starts without stored
 * identifiers and prepares a registry by replacing it whole. The choice between hardware address,
 * vendor and advertising identifier is tested on plain values, without asking the platform.
 */
#include "io/RootsFixture.h"
#include "pf/DeviceIdentity.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <pf/DeviceID.h>
#include <pf/InstallationID.h>
#include <pf/UUID.h>
#include <set>
#include <support/LogCapture.h>
#include <support/RegistryKey.h>
#include <sys/wait.h>
#include <unistd.h>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>
#include <util/SHA1.h>
#include <util/Settings.h>

namespace {

using util::JSON;
using util::RegistryAccessor;

/// Whether `text` is a version 4 UUID in upper case: "XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX", Y one of 8, 9,
/// A, B.
bool isUUID(const std::string& text) {
    // Lower-case digits are absent on purpose: a UUID in lower case does not pass.
    const std::string DIGITS = "0123456789ABCDEF";
    // The length is tested first, which keeps the reads at positions 14 and 19 inside the text.
    // Position 14 is the version digit and position 19 the variant digit.
    if (text.size() != 36 || text[14] != '4' || std::string("89AB").find(text[19]) == std::string::npos) {
        return false;
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
        if (dash ? text[at] != '-' : DIGITS.find(text[at]) == std::string::npos) {
            return false;
        }
    }
    return true;
}

TEST(UUIDTest, GivesDistinctVersion4UUIDsWhoseRandomDigitsAllVary) {
    pf::UUID uuids;
    std::set<std::string> seen;
    // One set for each of the 36 positions, collecting the characters seen there over all the
    // UUIDs.
    std::vector<std::set<char>> digitsAt(36);
    for (int i = 0; i < 1000; ++i) {
        const std::string uuid = uuids.generateUUID();
        ASSERT_TRUE(isUUID(uuid)) << uuid;
        seen.insert(uuid);
        for (std::size_t at = 0; at < uuid.size(); ++at) {
            digitsAt[at].insert(uuid[at]);
        }
    }
    EXPECT_EQ(seen.size(), 1000u);
    for (std::size_t at = 0; at < digitsAt.size(); ++at) {
        const bool fixed = at == 8 || at == 13 || at == 18 || at == 23 || at == 14; // dashes, version
        if (!fixed) {
            // Four is the most that can be asked of position 19, which only takes 8, 9, A or B.
            // Over 1000 UUIDs the chance that a random digit shows fewer than four values is
            // negligible.
            EXPECT_GE(digitsAt[at].size(), 4u) << "digit " << at;
        }
    }
}

/// A fresh application-data folder, and so a fresh registry, per test.
class InstallationIDTest : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        support::useDevelopmentRegistryKey();
    }
    void TearDown() override { util::Settings::instance().reset(); }

    // Replaces the whole registry and merges nothing, so no member of an earlier case remains.
    static void storeRegistry(const JSON& value) {
        RegistryAccessor accessor;
        accessor.registry() = value;
    }

    // Opens an accessor of its own for each call, so a test sees the registry as it is now and not
    // as it was before the identifier was requested.
    static JSON registry() {
        RegistryAccessor accessor;
        return accessor.registry();
    }

    /// Runs `step` in a child process over the same folder, as a later run of the program, and gives back
    /// the text it returned.
    static std::string inAnotherRun(std::string (*step)()) {
        // The text travels through a pipe because the child's memory is its own after the fork.
        // The step is a plain function pointer, so a lambda passed here cannot capture anything.
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            return "(no pipe)";
        }
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string text = step();
            const bool written = ::write(pipeEnds[1], text.data(), text.size()) == ssize_t(text.size());
            // Leaves at once, without exit handlers or a return into the test runner, which would
            // otherwise go on running tests in the child too. An incomplete write is told to the
            // parent through exit code 1.
            std::_Exit(written ? 0 : 1);
        }
        ::close(pipeEnds[1]);
        std::string text;
        char buffer[256];
        // Reading ends when no write end is open any more. That is why the parent has closed its
        // own above; the child's closes when it exits.
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that was killed or exited with another code gives a text that cannot equal an
        // identifier, so the caller's comparison fails with a readable reason.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "(child failed)";
    }
};

TEST_F(InstallationIDTest, StaysTheSameWithinARunAndInTheNextRun) {
    const std::string id = pf::getInstallationID();
    EXPECT_TRUE(isUUID(id)) << id;
    EXPECT_EQ(pf::getInstallationID(), id);
    EXPECT_EQ(inAnotherRun(&pf::getInstallationID), id);
    // Looks at the stored value itself, so an identifier that is only remembered in memory would
    // not pass.
    EXPECT_EQ(registry().get("zelmar").getString("installationID"), id);
}

TEST_F(InstallationIDTest, AFreshRegistryGivesANewId) {
    const std::string first = pf::getInstallationID();
    io::test::TemporaryFolder otherAppdata;
    // The new folder holds no registry, so the identifier has to be made again although the
    // process is the same and has already returned one.
    io::detail::setAppdataPath(otherAppdata.path() + "/");
    const std::string second = pf::getInstallationID();
    EXPECT_TRUE(isUUID(second)) << second;
    EXPECT_NE(second, first);
    // Back to the fixture's folder before the temporary one is removed at the end of the test.
    io::detail::setAppdataPath(appdata(""));
}

TEST_F(InstallationIDTest, KeepsAStoredTextAndReplacesAnythingElse) {
    const JSON apprater(JSON::Members{{"tryCount", 3}});
    struct Case {
        const char* name;
        JSON stored;
        bool keepsStoredId;
        bool warned; // a stored value of another type is replaced with a WARNING; none yet is no news
    };
    // Only the type of the stored value counts: "not-a-uuid" is kept because it is a text. A
    // number or an object in its place is replaced with a warning. Null and a missing member count
    // as nothing stored, and a "zelmar" or a registry of another type is also replaced without
    // one.
    const Case cases[] = {
        {"a stored text", JSON(JSON::Members{{"zelmar", JSON::Members{{"installationID", "not-a-uuid"}}}}),
         true, false},
        {"a number", JSON(JSON::Members{{"zelmar", JSON::Members{{"installationID", 42}}}}), false, true},
        {"null", JSON(JSON::Members{{"zelmar", JSON::Members{{"installationID", JSON()}}}}), false, false},
        {"an object", JSON(JSON::Members{{"zelmar", JSON::Members{{"installationID", JSON::Members()}}}}),
         false, true},
        {"no member", JSON(JSON::Members{{"zelmar", JSON::Members()}}), false, false},
        {"no zelmar", JSON(JSON::Members()), false, false},
        {"zelmar a number", JSON(JSON::Members{{"zelmar", 7}}), false, false},
        {"registry an array", JSON(JSON::Elements{1, 2}), false, false},
        {"registry empty", JSON(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JSON stored = c.stored;
        // Only an object can take a named neighbour; the array and the empty registry are stored
        // as they are.
        if (stored.isObject()) {
            stored["other"] = apprater; // a neighbour that must survive
        }
        storeRegistry(stored);

        support::LogCapture log;
        const std::string id = pf::getInstallationID();
        EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "",
                            "Replacing the stored zelmar.installationID, which is not a string"),
                  c.warned ? 1 : 0);
        if (c.keepsStoredId) {
            EXPECT_EQ(id, "not-a-uuid");
        } else {
            EXPECT_TRUE(isUUID(id)) << id;
        }
        // Read back after the call: the returned identifier must also be the stored one, including
        // where the surrounding value had to be replaced by an object first.
        const JSON after = registry();
        EXPECT_EQ(after.get("zelmar").getString("installationID"), id);
        if (stored.isObject()) {
            EXPECT_EQ(after.get("other"), apprater);
        }
    }
}

TEST_F(InstallationIDTest, TheDesktopDeviceIsItsVendorIdentifier) {
    pf::DeviceID device;
    const std::map<std::string, std::string> ids = device.getPlatformIDs();
    ASSERT_EQ(ids.size(), 1u) << "no hardware address and no advertising identifier on the desktop";
    const std::string vendor = ids.at("IOS_IDFV");
    EXPECT_TRUE(isUUID(vendor)) << vendor;
    EXPECT_EQ(registry().get("zelmar").getString("vendorID"), vendor);
    // The two identifiers are stored side by side but made separately, so neither can stand in for
    // the other.
    EXPECT_NE(vendor, pf::getInstallationID());

    const std::string hash = device.getDeviceIDHash();
    EXPECT_EQ(hash, util::SHA1::hash(vendor));
    // A new object has to find the stored vendor identifier instead of making another, and so must
    // the child process below.
    EXPECT_EQ(pf::DeviceID().getDeviceIDHash(), hash);
    EXPECT_EQ(inAnotherRun([] { return pf::DeviceID().getDeviceIDHash(); }), hash);
}

TEST(DeviceIdentityTest, TheDeviceIdAndPlatformIdsFollowWhatThePlatformOffers) {
    const std::string ADDRESS = "A4:83:E7:12:34:5F";
    const std::string VENDOR = "5C1E2B7A-0D4F-4A8E-9B3C-6E7F8A9B0C1D";
    const std::string ADVERTISING = "0E3F2A1B-4C5D-4E6F-8A7B-9C0D1E2F3A4B";
    const std::string NONE = pf::detail::UNAVAILABLE;
    const std::string HIDDEN = pf::detail::HIDDEN_HARDWARE_ADDRESS;
    const std::string ADDRESS_HASH = util::SHA1::hash(ADDRESS);
    struct Case {
        pf::detail::DeviceIdentity identity;
        std::string deviceID;
        std::map<std::string, std::string> platformIDs;
    };
    // The device ID is the hardware address if there is a real one, else the vendor identifier,
    // else the unavailable mark; the advertising identifier never takes that place. The platform
    // IDs leave out whatever is hidden or unavailable. With a hidden address and the two others
    // present, the ID is the vendor identifier and the map has two entries. The address enters the
    // map only as its SHA-1 hash.
    const Case cases[] = {
        {{ADDRESS, VENDOR, ADVERTISING},
         ADDRESS,
         {{"IOS_IDFA", ADVERTISING}, {"IOS_IDFV", VENDOR}, {"WLAN_MAC", ADDRESS_HASH}}},
        {{HIDDEN, VENDOR, ADVERTISING}, VENDOR, {{"IOS_IDFA", ADVERTISING}, {"IOS_IDFV", VENDOR}}},
        {{HIDDEN, VENDOR, NONE}, VENDOR, {{"IOS_IDFV", VENDOR}}},
        {{ADDRESS, NONE, NONE}, ADDRESS, {{"WLAN_MAC", ADDRESS_HASH}}},
        // An address that could not be read identifies nothing: every such device would share it.
        {{NONE, VENDOR, NONE}, VENDOR, {{"IOS_IDFV", VENDOR}}},
        {{HIDDEN, NONE, NONE}, NONE, {}},
        {{NONE, NONE, NONE}, NONE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity.hardwareAddress + " " + c.identity.vendorIdentifier + " " +
                     c.identity.advertisingIdentifier);
        EXPECT_EQ(pf::detail::deviceIDOf(c.identity), c.deviceID);
        EXPECT_EQ(pf::detail::platformIDsOf(c.identity), c.platformIDs);
    }
}

} // namespace
