/*
 * Exercises the context base class through a stub that records its calls and hands image decoding
 * to a callback. The static helpers are checked from tables, and the counters for their wrapping.
 * The scene scope is checked for pairing begin with end and for its reference to the context, on
 * normal exit, on an exception and when begin itself fails. The bundle tests point the
 * process-wide bundle path at a temporary folder, so the fixture puts the old path back
 * afterwards.
 */
#include "gr/StubContext.h"
#include "io/TestFiles.h"

#include <dirent.h>
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <stdexcept>
#include <string>

using gr::Context;
using gr::test::StubContext;

namespace {

// The count includes the entries "." and ".." and the descriptor that opendir itself holds, so it
// is meaningful as a difference between two calls. It is 0 when the directory cannot be opened.
int openDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

} // namespace

TEST(Context, PlatformNamesByValue) {
    const struct {
        int platform;
        const char* name;
    } cases[] = {
        {Context::gles1, "gles1"},
        {Context::gles2, "gles2"},
        {Context::gl1, "gl1"},
        {Context::gl2, "gl2"},
        {Context::dx11, "dx11"},
        {Context::xna, "xna"},
        {6, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(Context::getString(static_cast<Context::PlatformType>(c.platform)), c.name)
            << c.platform;
    }
    lang::Ptr<StubContext> context = new StubContext;
    EXPECT_STREQ(context->platformString(), "gles2");
}

TEST(Context, SidewaysOrientationsAreNinetyAndTwoSeventy) {
    EXPECT_FALSE(Context::isSideways(Context::ORIENTATION_0));
    EXPECT_TRUE(Context::isSideways(Context::ORIENTATION_90));
    EXPECT_FALSE(Context::isSideways(Context::ORIENTATION_180));
    EXPECT_TRUE(Context::isSideways(Context::ORIENTATION_270));
}

TEST(Context, AutomaticBlendingFollowsAlphaByteAndFactor) {
    const struct {
        int blend;
        std::uint32_t color;
        float alphaFactor;
        bool blended;
    } cases[] = {
        {Context::BLEND_AUTO, 0xFF123456, 1.0f, false}, // opaque colour, full factor
        {Context::BLEND_AUTO, 0xFE123456, 1.0f, true},
        {Context::BLEND_AUTO, 0xFF123456, 0.5f, true},
        {Context::BLEND_ALWAYS, 0xFF123456, 1.0f, true},
        {Context::BLEND_NEVER, 0x00123456, 0.0f, false},
        {7, 0x00123456, 0.0f, false}, // any other value never blends
    };
    // Under BLEND_AUTO a colour counts as opaque when its alpha byte is 0xFF and the factor is 1;
    // either 0xFE or 0.5 is enough to blend.
    for (const auto& c : cases) {
        EXPECT_EQ(Context::isBlended(static_cast<Context::Blend>(c.blend), c.color, c.alphaFactor), c.blended)
            << c.blend << " " << std::hex << c.color << " " << c.alphaFactor;
    }
}

TEST(Context, StartsWithZeroCountersShadowingOffAndNoBackbuffer) {
    lang::Ptr<StubContext> context = new StubContext;
    for (std::int32_t counter : context->statistics().counters)
        EXPECT_EQ(counter, 0);
    EXPECT_FALSE(context->isTextureShadowingEnabled());
    EXPECT_EQ(context->getBackbuffer(), nullptr);
    context->setTextureShadowingEnabled(true);
    EXPECT_TRUE(context->isTextureShadowingEnabled());
}

TEST(Context, CountersWrapInsteadOfOverflowing) {
    Context::Statistics statistics;
    statistics.add(Context::Statistics::TEXTURE_BYTES, 0x7FFFFFFF);
    // 0x7FFFFFFF + 2 is 0x80000001 in 32 bits, which reads as -2147483647 when signed. A plain
    // signed addition would be undefined behaviour here.
    statistics.add(Context::Statistics::TEXTURE_BYTES, 2);
    EXPECT_EQ(statistics[Context::Statistics::TEXTURE_BYTES], -0x7FFFFFFF);
    EXPECT_EQ(statistics[Context::Statistics::TEXTURES], 0);
}

TEST(Context, RenderSceneBracketsTheScopeAndHoldsTheContext) {
    lang::Ptr<StubContext> context = new StubContext;
    {
        Context::RenderScene scene(context.get());
        EXPECT_EQ(context->referenceCount(), 2);
        context->clear(0xFFFFFFFF, true, true, true);
        EXPECT_EQ(context->calls, (std::vector<std::string>{"beginScene", "clear"}));
    }
    EXPECT_EQ(context->calls, (std::vector<std::string>{"beginScene", "clear", "endScene"}));
    EXPECT_EQ(context->referenceCount(), 1);
}

TEST(Context, RenderSceneEndsTheSceneWhenLeftByAnException) {
    lang::Ptr<StubContext> context = new StubContext;
    // Stack unwinding runs the scope's destructor before the exception reaches EXPECT_THROW, so
    // endScene is recorded although the block was left early.
    EXPECT_THROW(
        {
            Context::RenderScene scene(context.get());
            throw std::runtime_error("draw failed");
        },
        std::runtime_error);
    EXPECT_EQ(context->calls, (std::vector<std::string>{"beginScene", "endScene"}));
}

TEST(Context, RenderSceneWhoseBeginFailsNeitherEndsNorKeepsTheContext) {
    lang::Ptr<StubContext> context = new StubContext;
    context->failBeginScene = true;
    EXPECT_THROW(Context::RenderScene scene(context.get()), gr::GraphicsException);
    // The stub records the call before it fails. A constructor that throws gets no destructor
    // call, so endScene must be absent, and the reference count of 1 shows that the release
    // happens without it.
    EXPECT_EQ(context->calls, std::vector<std::string>{"beginScene"});
    EXPECT_EQ(context->referenceCount(), 1);
}

class ContextBundle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir((m_folder / "bundle").c_str(), 0700), 0);
        // Saved before the change, because the path is shared by the whole process and TearDown
        // restores it for later tests.
        m_previous = io::detail::bundlePath();
        io::detail::setBundlePath(m_folder / "bundle/");
        io::test::writeFile(m_folder / "bundle/logo.png", "picture bytes");
    }
    void TearDown() override { io::detail::setBundlePath(m_previous); }

    io::test::TemporaryFolder m_folder;
    std::string m_previous;
};

TEST_F(ContextBundle, ImageFromBundleReadsTheFileUnderItsName) {
    lang::Ptr<StubContext> context = new StubContext;
    std::string seenName;
    std::string seenBytes;
    context->onCreateImage = [&](io::InputStream& stream, const std::string& name) -> gr::Image* {
        seenName = name;
        seenBytes = io::toString(stream);
        return nullptr;
    };
    // The null image returned by the callback comes through unchanged, so the test can watch name
    // and bytes without a real picture.
    EXPECT_EQ(context->createImagefromBundle("logo.png"), nullptr);
    EXPECT_EQ(seenName, "logo.png");
    EXPECT_EQ(seenBytes, "picture bytes");
}

TEST_F(ContextBundle, ImageFromBundleClosesTheFileWhenDecodingThrows) {
    lang::Ptr<StubContext> context = new StubContext;
    int whileOpen = 0;
    context->onCreateImage = [&](io::InputStream&, const std::string&) -> gr::Image* {
        // Counted inside the callback, while the bundle file is open: one more than before. After
        // the throw the count must be back at its start, or the file would leak on a decoding
        // error.
        whileOpen = openDescriptors();
        throw gr::GraphicsException(lang::Format("bad picture"));
    };
    const int before = openDescriptors();
    EXPECT_THROW(context->createImagefromBundle("logo.png"), gr::GraphicsException);
    EXPECT_EQ(whileOpen, before + 1);
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(ContextBundle, ImageFromBundleOfAMissingFileThrows) {
    lang::Ptr<StubContext> context = new StubContext;
    bool called = false;
    context->onCreateImage = [&](io::InputStream&, const std::string&) -> gr::Image* {
        called = true;
        return nullptr;
    };
    // Both names fail at opening, before the callback could be handed a stream.
    EXPECT_THROW(context->createImagefromBundle("missing.png"), io::IOException);
    EXPECT_THROW(context->createImagefromBundle("../outside.png"), io::IOException);
    EXPECT_FALSE(called);
}
