/*
 * Tests the GL function table behind gl(): its call counts, entry point names and extension
 * entries, and the search of the extension list. Each test runs in the new context that the GLTest
 * fixture sets up. Tests that replace entries of the table do so under an EntriesGuard or a
 * FakeExtensions, which put the entries back at the end of the scope.
 */
#include "gr/gl/GLTestSupport.h"

#include <gr/gles2/GLExtensions.h>
#include <gr/gles2/GLTable.h>
#include <string>

using gltest::CallCounter;
using gltest::EntriesGuard;
using gltest::FakeExtensions;
using gr::gles2::gl;
using gr::gles2::GLFunction;
using gr::gles2::GLTable;

using GLTableTest = gltest::GLTest;

TEST_F(GLTableTest, CountsEachCallPerEntryPointAndStartsAgainAfterReset) {
    // Takes its starting counts here, so the calls made by the fixture's set-up are left out.
    CallCounter calls;
    gl().cullFace(GL_FRONT);
    gl().cullFace(GL_BACK);
    GLint mode = 0;
    gl().getIntegerv(GL_CULL_FACE_MODE, &mode);

    EXPECT_EQ(mode, GL_BACK) << "the call reached the driver";
    EXPECT_EQ(calls(GLFunction::cullFace), 2u);
    EXPECT_EQ(calls(GLFunction::getIntegerv), 1u);
    EXPECT_EQ(calls.total(), 3u) << calls.describe();

    gl().resetCounts();
    // Asks the table itself: the starting counts held by `calls` date from before the reset and no
    // longer fit.
    EXPECT_EQ(gl().totalCalls(), 0u);
    EXPECT_EQ(gl().calls(GLFunction::cullFace), 0u);
}

TEST_F(GLTableTest, NamesEntryPointsAfterTheirGLFunctions) {
    EXPECT_STREQ(GLTable::name(GLFunction::activeTexture), "glActiveTexture");
    EXPECT_STREQ(GLTable::name(GLFunction::viewport), "glViewport");
    EXPECT_STREQ(GLTable::name(GLFunction::genVertexArraysOES), "glGenVertexArraysOES");
    EXPECT_STREQ(GLTable::name(GLFunction::COUNT), "");
}

TEST_F(GLTableTest, ExtensionEntriesAreLookedUpAtStartUpAndWork) {
    ASSERT_TRUE(gr::gles2::isExtensionSupported("GL_OES_vertex_array_object"));
    ASSERT_NE(gl().entries().genVertexArraysOES, nullptr);
    GLuint array = 0;
    gl().genVertexArraysOES(1, &array);
    gl().bindVertexArrayOES(array);
    // GL treats a generated name as a vertex array only once it has been bound, so the bind above
    // is needed for this answer.
    EXPECT_TRUE(gl().isVertexArrayOES(array));
    gl().bindVertexArrayOES(0);
    gl().deleteVertexArraysOES(1, &array);
    EXPECT_EQ(gl().getError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLTableTest, AnExtensionEntryThatWasNotLoadedAnswersZeroInsteadOfCrashing) {
    // Has to exist before the entries are cleared, since it restores what it copied at
    // construction.
    EntriesGuard guard;
    gl().entries().isVertexArrayOES = nullptr;
    gl().entries().mapBufferOES = nullptr;
    CallCounter calls;
    EXPECT_FALSE(gl().isVertexArrayOES(1));
    EXPECT_EQ(gl().mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES), nullptr);
    // The call is counted even though there was no driver function to pass it to.
    EXPECT_EQ(calls(GLFunction::isVertexArrayOES), 1u);
}

// A match must be one complete word. The last case is a stretch of the list with word boundaries
// at both ends, yet it is refused because it spans two words.
TEST_F(GLTableTest, ExtensionsAreMatchedAsWholeWords) {
    FakeExtensions fake("GL_OES_texture_npot_extra GL_EXT_one GL_OES_texture_npotx GL_EXT_last");
    const struct {
        const char* name;
        bool supported;
    } cases[] = {
        {"GL_EXT_one", true},
        {"GL_EXT_last", true},
        {"GL_OES_texture_npot", false}, // only ever the start of longer words
        {"GL_EXT", false},
        {"one", false},
        {"", false},
        {nullptr, false},
        {"GL_EXT_one GL_OES_texture_npotx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gr::gles2::isExtensionSupported(c.name), c.supported) << (c.name ? c.name : "null");
}

TEST_F(GLTableTest, TheFirstWordOfTheListCounts) {
    FakeExtensions fake("GL_EXT_first GL_EXT_second");
    EXPECT_TRUE(gr::gles2::isExtensionSupported("GL_EXT_first"));
    EXPECT_FALSE(gr::gles2::isExtensionSupported("EXT_first"));
}
