/*
 * Checks what is reported about the operating system, the hardware model and the screen density.
 * The reader of system files takes the root folder and the kernel release as arguments, so most
 * cases run on small made-up roots with known answers. One test then compares DeviceInfo with the
 * same reader on the running machine. The density comes from a screen scale shared by the whole
 * process, so its test has to put the scale back to unknown at the end.
 */
#include "io/TestFiles.h"
#include "pf/linux/SystemFacts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <pf/DeviceInfo.h>
#include <sys/stat.h>
#include <sys/utsname.h>

namespace {

using io::test::TemporaryFolder;

// PRETTY_NAME stands first and also contains "NAME=", so a search for that text alone would find
// the wrong line. The expected name is the one from NAME.
const std::string DEBIAN = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                           "NAME=\"Debian GNU/Linux\"\n"
                           "VERSION_ID=\"12\"\n"
                           "ID=debian\n";

/// A folder laid out like a system's root, with the files given as (path below the root, content).
class FakeRoot {
public:
    FakeRoot(std::initializer_list<std::pair<std::string, std::string>> files) {
        for (const auto& [path, content] : files) {
            // The folders come first, as a file cannot be created in a folder that does not exist.
            makeParents(path);
            io::test::writeFile(m_folder / path, content);
        }
    }

    const std::string& path() const { return m_folder.path(); }

private:
    void makeParents(const std::string& path) const {
        // Makes a folder for each slash, from the top down: "etc/os-release" makes "etc", and
        // "sys/class/dmi/id/sys_vendor" makes four levels. The result of mkdir is ignored because
        // files share parents, and a folder that is already there is fine.
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            ::mkdir((m_folder / path.substr(0, slash)).c_str(), 0700);
        }
    }

    TemporaryFolder m_folder;
};

TEST(SystemFactsTest, ReadsWhatTheSystemTells) {
    const std::string KERNEL = "6.1.0-18-amd64";
    struct Case {
        const char* name;
        FakeRoot root;
        pf::detail::SystemFacts facts;
    };
    // A missing or empty name falls back to "Linux" and a missing or empty version to the kernel
    // release. Of two assignments to the same key the last one counts, so VERSION_ID ends as
    // "later". The device tree's model is given with a length of 31, its 30 characters and a
    // closing zero byte, and that byte must not appear in the result.
    const Case cases[] = {
        {"a PC",
         {{"etc/os-release", DEBIAN},
          {"sys/class/dmi/id/product_name", "ThinkPad X1 Carbon Gen 9\n"},
          {"sys/class/dmi/id/sys_vendor", "LENOVO\n"}},
         {"Debian GNU/Linux", "12", "ThinkPad X1 Carbon Gen 9", "LENOVO"}},
        {"a board: the device tree names the model",
         {{"usr/lib/os-release", DEBIAN},
          {"sys/firmware/devicetree/base/model", std::string("Raspberry Pi 4 Model B Rev 1.4\0", 31)},
          {"sys/class/dmi/id/product_name", "Unknown\n"}},
         {"Debian GNU/Linux", "12", "Raspberry Pi 4 Model B Rev 1.4", ""}},
        {"/etc wins over /usr/lib",
         {{"etc/os-release", "NAME=Fedora\nVERSION_ID=40\n"}, {"usr/lib/os-release", DEBIAN}},
         {"Fedora", "40", "", ""}},
        {"a rolling distribution has no version",
         {{"etc/os-release", "NAME='Arch Linux'\nBUILD_ID=rolling\n"}},
         {"Arch Linux", KERNEL, "", ""}},
        {"nothing to read", {}, {"Linux", KERNEL, "", ""}},
        {"empty values", {{"etc/os-release", "NAME=\"\"\nVERSION_ID=\n"}}, {"Linux", KERNEL, "", ""}},
        {"shell quoting, comments, blanks and CR LF",
         {{"etc/os-release", "# NAME=Commented\r\n\r\n  NAME=\"My \\\"Own\\\" OS\"  \r\nno assignment\r\n"
                             "VERSION_ID=2024.1\r\nVERSION_ID=later\r\n"}},
         {"My \"Own\" OS", "later", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The release is passed in as a fixed text, so the expected fallback does not depend on
        // the machine.
        const pf::detail::SystemFacts facts = pf::detail::readSystemFacts(c.root.path(), KERNEL);
        EXPECT_EQ(facts.osName, c.facts.osName);
        EXPECT_EQ(facts.osVersion, c.facts.osVersion);
        EXPECT_EQ(facts.model, c.facts.model);
        EXPECT_EQ(facts.manufacturer, c.facts.manufacturer);
    }
}

TEST(DeviceInfoTest, ReportsTheRunningSystem) {
    utsname system{};
    ASSERT_EQ(::uname(&system), 0);
    // The empty root stands for the real one. The expected values are read here rather than
    // written down, since they differ from machine to machine.
    const pf::detail::SystemFacts facts = pf::detail::readSystemFacts("", system.release);
    const pf::DeviceInfo info;
    EXPECT_EQ(info.getOSName(), facts.osName);
    EXPECT_EQ(info.getOSVersion(), facts.osVersion);
    EXPECT_EQ(info.getModel(), facts.model);
    EXPECT_EQ(info.getManufacturer(), facts.manufacturer);
    // Holds on any system, because both values have a fallback.
    EXPECT_FALSE(info.getOSName().empty());
    EXPECT_FALSE(info.getOSVersion().empty());
}

TEST(DeviceInfoTest, TheDensityFollowsTheScreenScale) {
    const pf::DeviceInfo info;
    // True only while nothing in the process has set a scale, so this check comes before the first
    // call to setScreenScale.
    EXPECT_EQ(info.getPPI(), 160) << "no scale reported yet";
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float scale;
        int ppi;
    };
    // Each unusable scale follows a usable one, to show that it makes the scale unknown again.
    const Case cases[] = {
        {2.0f, 320}, {1.5f, 240},     {0.0f, 160}, {3.0f, 480},  {-2.0f, 160}, {1.1f, 176},   {NAN, 160},
        {2.0f, 320}, {infinity, 160}, {2.0f, 320}, {1e30f, 160}, {2.0f, 320},  {0.001f, 160}, {1.0f, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // The scale is static, so the object made before the loop has to follow each change.
        pf::DeviceInfo::setScreenScale(c.scale);
        EXPECT_EQ(info.getPPI(), c.ppi);
    }
    // Zero makes the scale unknown again, so later tests in the same process find the state this
    // one started from.
    pf::DeviceInfo::setScreenScale(0.0f);
}

} // namespace
