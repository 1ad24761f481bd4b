#pragma once

// A fresh headless GL context per test, call counts taken from the GL table, and ways to watch or fake
// driver functions.

#include "support/LogCapture.h"

#include <cstdint>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace gltest {

using Bytes = std::vector<std::uint8_t>;

/// The GL calls made since construction (or the last restart()), per entry point and in total.
class CallCounter {
public:
    CallCounter() { restart(); }
    void restart();
    std::uint64_t operator()(gr::gles2::GLFunction function) const;
    std::uint64_t total() const;
    /// The entry points called, with counts, as "glCullFace x1, glGetError x1", for failure messages.
    std::string describe() const;

private:
    std::vector<std::uint64_t> m_start;
};

/// Puts back the GL table's entries it saved when it goes.
class EntriesGuard {
public:
    EntriesGuard() : m_saved(gr::gles2::gl().entries()) {}
    ~EntriesGuard() { gr::gles2::gl().entries() = m_saved; }
    EntriesGuard(const EntriesGuard&) = delete;
    EntriesGuard& operator=(const EntriesGuard&) = delete;

    const gr::gles2::GLTable::Entries& saved() const { return m_saved; }

private:
    gr::gles2::GLTable::Entries m_saved;
};

/// Makes glGetString(GL_EXTENSIONS) answer `extensions` while it lives (one at a time).
class FakeExtensions {
public:
    explicit FakeExtensions(std::string extensions);
    ~FakeExtensions();
    FakeExtensions(const FakeExtensions&) = delete;
    FakeExtensions& operator=(const FakeExtensions&) = delete;

    /// The driver's list without the given names.
    static std::string driverListWithout(const std::vector<std::string>& names);

private:
    EntriesGuard m_guard;
};

/// One glTexImage2D or glCompressedTexImage2D call.
struct TextureLevelCall {
    int level;
    int width;
    int height;
    int imageSize; // compressed uploads only
};

/// Records the texture image calls made while it lives (one at a time).
class TextureImageRecorder {
public:
    TextureImageRecorder();
    ~TextureImageRecorder();
    TextureImageRecorder(const TextureImageRecorder&) = delete;
    TextureImageRecorder& operator=(const TextureImageRecorder&) = delete;

    const std::vector<TextureLevelCall>& texImage() const;
    const std::vector<TextureLevelCall>& compressedTexImage() const;

private:
    EntriesGuard m_guard;
};

/// The pixels of level `level` of a 2D texture, RGBA bytes in GL's row order (bottom row first), read
/// through a framebuffer object of its own; the bound framebuffer stays bound.
Bytes readTexture(unsigned texture, int width, int height, int level = 0);

/// The pixels of level 0 of a 2D texture as a shader samples them: the texture drawn over a width x height
/// corner of the host's frame and read back, RGBA bytes bottom row first. For textures that cannot be
/// attached to a framebuffer, such as compressed ones. State changes go through the state cache.
Bytes sampleTexture(unsigned texture, int width, int height);

/// "0A 0B ..." of the first `count` bytes, for failure messages.
std::string hex(const Bytes& bytes, std::size_t count = 64);

/// Largest difference between two byte vectors of equal size (255 when the sizes differ).
int maxDifference(const Bytes& a, const Bytes& b);

/// Each test gets a new GL context with a 64 x 64 frame and the state the render context sets at start-up
/// (front face GL_CW, depth test on, a default pass state sent with force); records made by the log while
/// the test runs are in `log`.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// What the render context sends at start-up.
    static void applyStartupState();

    std::unique_ptr<gr::gles2::HeadlessGLHost> host;
    std::unique_ptr<support::LogCapture> log;

    /// The number of "opengl" errors logged so far.
    int glErrors() const;
};

} // namespace gltest
