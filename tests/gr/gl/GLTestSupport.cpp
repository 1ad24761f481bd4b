#include "gr/gl/GLTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gr/gles2/GL_State.h>
#include <lang/Log.h>
#include <sstream>

using gr::gles2::gl;
using gr::gles2::GLFunction;

namespace gltest {

namespace {

constexpr int FUNCTION_COUNT = static_cast<int>(GLFunction::COUNT);

// Kept at file level because a GL entry point is a plain function with no parameter for an object.
// The pointer that fakeGetString() returns is into this string and holds until the next
// FakeExtensions assigns it.
std::string fakeExtensionList;
gr::gles2::GLTable::Entries* fakeExtensionOriginal = nullptr;

const GLubyte* GL_APIENTRY fakeGetString(GLenum name) {
    if (name == GL_EXTENSIONS)
        return reinterpret_cast<const GLubyte*>(fakeExtensionList.c_str());
    // Goes to the saved entry, because gl().getString() would lead back to this function.
    return fakeExtensionOriginal->getString(name);
}

std::vector<TextureLevelCall> texImageCalls;
std::vector<TextureLevelCall> compressedTexImageCalls;
const gr::gles2::GLTable::Entries* recorderOriginal = nullptr;

void GL_APIENTRY recordTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                  GLsizei height, GLint border, GLenum format, GLenum type,
                                  const void* pixels) {
    // Recorded before it is passed on, so a call that the driver rejects is in the list as well.
    // The size is 0 because this entry point has no such argument.
    texImageCalls.push_back({level, width, height, 0});
    recorderOriginal->texImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

void GL_APIENTRY recordCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                            GLsizei height, GLint border, GLsizei imageSize,
                                            const void* data) {
    compressedTexImageCalls.push_back({level, width, height, imageSize});
    recorderOriginal->compressedTexImage2D(target, level, internalformat, width, height, border, imageSize,
                                           data);
}

} // namespace

void CallCounter::restart() {
    // The table's own counts are left alone, so several counters can run side by side.
    m_start.resize(FUNCTION_COUNT);
    for (int i = 0; i < FUNCTION_COUNT; ++i)
        m_start[i] = gl().calls(static_cast<GLFunction>(i));
}

std::uint64_t CallCounter::operator()(GLFunction function) const {
    // Valid only while the table's counts are not reset after restart(); the subtraction is
    // unsigned and would wrap.
    return gl().calls(function) - m_start[static_cast<int>(function)];
}

std::uint64_t CallCounter::total() const {
    std::uint64_t sum = 0;
    for (int i = 0; i < FUNCTION_COUNT; ++i)
        sum += (*this)(static_cast<GLFunction>(i));
    return sum;
}

std::string CallCounter::describe() const {
    std::ostringstream text;
    for (int i = 0; i < FUNCTION_COUNT; ++i) {
        std::uint64_t count = (*this)(static_cast<GLFunction>(i));
        if (count) {
            // Nothing has been written before the first name, so the separator appears only
            // between entries. They come in the order of the enum, not in the order of the calls.
            if (text.tellp() > 0)
                text << ", ";
            text << gr::gles2::GLTable::name(static_cast<GLFunction>(i)) << " x" << count;
        }
    }
    return text.str();
}

FakeExtensions::FakeExtensions(std::string extensions) {
    fakeExtensionList = std::move(extensions);
    // A copy, since saved() gives read-only access and fakeExtensionOriginal points to entries
    // that are not const.
    static gr::gles2::GLTable::Entries original;
    original = m_guard.saved();
    fakeExtensionOriginal = &original;
    // Installed last, when the list and the original entries that fakeGetString() uses are in
    // place.
    gl().entries().getString = &fakeGetString;
}

FakeExtensions::~FakeExtensions() {
    // m_guard restores the table only after this body has run, so no getString() call may come in
    // between.
    fakeExtensionOriginal = nullptr;
}

// Drops complete words only: "A B C" without "B" gives "A C". The list is asked for through the
// table, so while a FakeExtensions lives this filters the fake list.
std::string FakeExtensions::driverListWithout(const std::vector<std::string>& names) {
    std::istringstream words(reinterpret_cast<const char*>(gl().getString(GL_EXTENSIONS)));
    std::string word;
    std::string list;
    while (words >> word) {
        if (std::find(names.begin(), names.end(), word) != names.end())
            continue;
        if (!list.empty())
            list += ' ';
        list += word;
    }
    return list;
}

TextureImageRecorder::TextureImageRecorder() {
    // The lists outlive the recorder that filled them, so each new one starts by emptying them.
    texImageCalls.clear();
    compressedTexImageCalls.clear();
    // Points into this object's guard, so it holds only as long as the recorder lives.
    recorderOriginal = &m_guard.saved();
    gl().entries().texImage2D = &recordTexImage2D;
    gl().entries().compressedTexImage2D = &recordCompressedTexImage2D;
}

TextureImageRecorder::~TextureImageRecorder() {
    recorderOriginal = nullptr;
}

const std::vector<TextureLevelCall>& TextureImageRecorder::texImage() const {
    return texImageCalls;
}

const std::vector<TextureLevelCall>& TextureImageRecorder::compressedTexImage() const {
    return compressedTexImageCalls;
}

Bytes readTexture(unsigned texture, int width, int height, int level) {
    gr::gles2::GLTable& api = gl();
    GLint bound = 0;
    api.getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLuint framebuffer = 0;
    api.genFramebuffers(1, &framebuffer);
    api.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    // Four bytes per pixel, so 8 x 4 pixels take 128 bytes. The cast comes first to have the
    // product computed as std::size_t. The bytes start at zero and are returned so when the
    // texture cannot be read.
    Bytes pixels(static_cast<std::size_t>(width) * height * 4);
    if (api.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        api.pixelStorei(GL_PACK_ALIGNMENT, 1);
        api.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    } else {
        // Marks the test as failed without leaving the function, so the clean-up below still runs.
        ADD_FAILURE() << "texture " << texture << " level " << level
                      << " cannot be read through a framebuffer";
    }
    // Bound again before the deletion, because deleting the bound framebuffer would make GL fall
    // back to framebuffer 0.
    api.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    api.deleteFramebuffers(1, &framebuffer);
    return pixels;
}

Bytes sampleTexture(unsigned texture, int width, int height) {
    using gr::gles2::GL_State;
    gr::gles2::GLTable& api = gl();
    // A corner serves as texture coordinate and as position: 0 becomes -1 and 1 becomes 1, so the
    // square fills the viewport.
    static const char* const vertexText =
        "attribute vec2 corner;\n"
        "varying vec2 uv;\n"
        "void main() { uv = corner; gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); }\n";
    static const char* const fragmentText = "precision mediump float;\n"
                                            "uniform sampler2D image;\n"
                                            "varying vec2 uv;\n"
                                            "void main() { gl_FragColor = texture2D(image, uv); }\n";
    GLuint vertex = api.createShader(GL_VERTEX_SHADER);
    api.shaderSource(vertex, 1, &vertexText, nullptr);
    api.compileShader(vertex);
    GLuint fragment = api.createShader(GL_FRAGMENT_SHADER);
    api.shaderSource(fragment, 1, &fragmentText, nullptr);
    api.compileShader(fragment);
    GLuint program = api.createProgram();
    api.attachShader(program, vertex);
    api.attachShader(program, fragment);
    // Has to come before linkProgram(), as attribute locations take effect at linking.
    api.bindAttribLocation(program, 0, "corner");
    api.linkProgram(program);

    GL_State pass;
    pass.cullingEnabled = false;
    pass.depthTestEnabled = false;
    pass.program = program;
    // Makes the program current, which uniform1i() below depends on.
    pass.begin(false);
    GL_State::viewport(0, 0, width, height, false);
    GL_State::activeTexture(GL_TEXTURE0, false);
    GL_State::bindTexture(GL_TEXTURE_2D, texture, false);
    api.uniform1i(api.getUniformLocation(program, "image"), 0);
    // With no buffer bound, vertexAttribPointer() takes `corners` as an address in memory and not
    // as an offset into a buffer.
    GL_State::bindBuffer(GL_ARRAY_BUFFER, 0);
    // As a strip, (0,0) (1,0) (0,1) (1,1) gives two triangles that together cover the square.
    static const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    api.enableVertexAttribArray(0);
    api.vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    api.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    api.disableVertexAttribArray(0);

    Bytes pixels(static_cast<std::size_t>(width) * height * 4);
    api.pixelStorei(GL_PACK_ALIGNMENT, 1);
    api.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(api.getError(), static_cast<GLenum>(GL_NO_ERROR)) << "drawing the texture";

    GL_State::bindTexture(GL_TEXTURE_2D, 0, false);
    // A default pass state takes the place of the one that names the program before the program is
    // deleted.
    GL_State().begin(false);
    api.deleteProgram(program);
    api.deleteShader(vertex);
    api.deleteShader(fragment);
    return pixels;
}

std::string hex(const Bytes& bytes, std::size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < count; ++i) {
        if (!out.empty())
            out += ' ';
        // High four bits first: 0x3F gives "3F".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

int maxDifference(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size())
        return 255;
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

void GLTest::SetUp() {
    // The tests hold the context to ES 2.0 even when run by hand, outside ctest.
    ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    // Created after the environment variable is set, so that the new context can follow it. A
    // value already in the environment is kept, as the last argument of setenv() is 0.
    host = std::make_unique<gr::gles2::HeadlessGLHost>(64, 64);
    applyStartupState();
    // Capturing starts after the start-up state is sent, so messages from the set-up are not in
    // `log`.
    log = std::make_unique<support::LogCapture>();
}

void GLTest::TearDown() {
    // Ends the capture before the context goes, the reverse of the order in SetUp().
    log.reset();
    host.reset();
}

void GLTest::applyStartupState() {
    gr::gles2::GL_State::frontFace(GL_CW);
    gr::gles2::GL_State::enable(GL_DEPTH_TEST);
    gr::gles2::GL_State().begin(true);
}

int GLTest::glErrors() const {
    int count = 0;
    // The condition adds 1 or 0, so records with another tag or priority do not count.
    for (const lang::log::Event& record : log->records)
        count += record.tag == "opengl" && record.priority == lang::log::PRIORITY_ERROR;
    return count;
}

} // namespace gltest
