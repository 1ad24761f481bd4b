#pragma once

// Images and a bundle folder for sheet tests: images that record their draws and the name they were loaded
// under, over a texture of a chosen size, and a render context that makes them.

#include "gr/StubContext.h"
#include "io/TestFiles.h"

#include <gr/Image.h>
#include <gr/Texture.h>
#include <io/DirectoryRoots.h>
#include <lang/Ptr.h>
#include <string>
#include <support/StubImage.h>
#include <sys/stat.h>
#include <vector>

namespace game::test {

/// One draw of a rectangle with corner texture coordinates.
struct Draw {
    float x, y, width, height;
    math::float2 uv[4];
};

/// An image over a 256 x 256 texture that records its rectangle draws.
class FakeImage : public support::StubImage {
public:
    explicit FakeImage(std::string imageName = std::string())
        : StubImage(256, 256, 256, 256), name(std::move(imageName)) {}
    using StubImage::draw;
    void draw(gr::Context*, float x, float y, float w, float h, const math::float2* uv) override {
        draws.push_back(Draw{x, y, w, h, {uv[0], uv[1], uv[2], uv[3]}});
    }

    std::string name;
    std::vector<Draw> draws;
};

/// A render context whose images are FakeImages named as asked, each load recorded in `loads`.
class ImageContext : public gr::test::StubContext {
public:
    ImageContext() {
        onCreateImage = [this](io::InputStream&, const std::string& imageName) -> gr::Image* {
            loads.push_back(imageName);
            return new FakeImage(imageName);
        };
    }
    std::vector<std::string> loads;
};

/// A fresh bundle folder for the test's lifetime.
class BundleFolder {
public:
    BundleFolder() : m_previous(io::detail::bundlePath()) {
        io::detail::setBundlePath(m_folder.path() + "/");
    }
    ~BundleFolder() { io::detail::setBundlePath(m_previous); }
    BundleFolder(const BundleFolder&) = delete;
    BundleFolder& operator=(const BundleFolder&) = delete;

    /// Writes `content` to `name` in the bundle, making its folder.
    void write(const std::string& name, const std::string& content) const {
        const std::size_t slash = name.rfind('/');
        if (slash != std::string::npos) {
            ::mkdir((m_folder / name.substr(0, slash)).c_str(), 0700);
        }
        io::test::writeFile(m_folder / name, content);
    }
    void write(const std::string& name, const std::vector<unsigned char>& bytes) const {
        write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string path(const std::string& name) const { return m_folder / name; }

private:
    io::test::TemporaryFolder m_folder;
    std::string m_previous;
};

} // namespace game::test
