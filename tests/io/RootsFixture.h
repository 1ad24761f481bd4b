#pragma once

#include "io/TestFiles.h"

#include <functional>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <io/IOException.h>
#include <sys/stat.h>

namespace io::test {

/// Points the three directory roots at fresh folders "appdata/", "bundle/" and "cache/" of a temporary
/// folder, as the application shell does at launch.
class RootsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"appdata", "bundle"}) {
            ASSERT_EQ(::mkdir((m_folder / name).c_str(), 0700), 0);
        }
        detail::setAppdataPath(appdata(""));
        detail::setBundlePath(bundle(""));
        detail::setFileCachePath(cache(""));
    }

    std::string appdata(const std::string& name) const { return m_folder / ("appdata/" + name); }
    std::string bundle(const std::string& name) const { return m_folder / ("bundle/" + name); }
    std::string cache(const std::string& name) const { return m_folder / ("cache/" + name); }
    std::string outside(const std::string& name) const { return m_folder / name; }

    static std::string errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const IOException& e) {
            return e.what();
        }
        return "no exception";
    }

    TemporaryFolder m_folder;
};

} // namespace io::test
