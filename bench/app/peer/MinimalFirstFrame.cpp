// The start-up benchmark's peer: a minimal EGL + OpenGL ES 2 program that opens the same headless window as
// the application's headless shell (a 1024 x 768 framebuffer object with a depth buffer, on Mesa's
// surfaceless platform), creates one 256 x 256 texture with its pixels, draws it as one textured quad and
// waits for the frame (glFinish). Then it writes the monotonic clock's nanoseconds and its processor time
// to TIME_FILE, as the application started by the benchmark does.
//
//   minimal_first_frame TIME_FILE

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Runs straight through main: context, offscreen target, texture, shaders, one draw, then the
// measurement. A step that fails returns through fail() with status 1, which the benchmark that
// started the process reports as a failed start. The GL objects stay bound from one step to the
// next, so the order matters: the framebuffer bound during set-up is the one drawn into, and the
// texture bound last is the one sampled.
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int TEXTURE = 256;

const char* const VERTEX_SHADER = R"(
attribute vec4 position;
attribute vec2 texCoord;
varying vec2 v_texCoord;
void main() {
    v_texCoord = texCoord;
    gl_Position = position;
}
)";

const char* const FRAGMENT_SHADER = R"(
precision mediump float;
uniform sampler2D texture;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(texture, v_texCoord);
}
)";

int fail(const char* what) {
    std::fprintf(stderr, "minimal_first_frame: %s failed\n", what);
    return 1;
}

// Returns 0 when compilation fails, a name GL gives to no shader, so main can test both results as
// booleans.
GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled ? shader : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TIME_FILE\n", argv[0]);
        return 1;
    }
    // An extension entry point, so it is looked up at run time rather than linked.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        return fail("eglGetProcAddress");
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) ||
        !eglBindAPI(EGL_OPENGL_ES_API)) {
        return fail("opening the display");
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // With no matching config the context is made without one; no EGL surface is created that
    // would need it.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    // No surface is attached, so there is no default framebuffer to draw to and the framebuffer
    // object below takes its place.
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        return fail("making the context");
    }

    // The window: a framebuffer object with a colour texture and a depth buffer.
    GLuint color = 0;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, WIDTH, HEIGHT, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GLuint depth = 0;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, WIDTH, HEIGHT);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return fail("the framebuffer");
    }
    // Needed because a context made current without a surface starts with an empty viewport.
    glViewport(0, 0, WIDTH, HEIGHT);

    // The texture, created with its pixels.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(TEXTURE) * TEXTURE * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The cast wraps modulo 256: byte 36 is 252, byte 37 is 259 - 256 = 3.
        pixels[i] = static_cast<std::uint8_t>(i * 7);
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Replaces the colour texture on unit 0, so the draw does not sample the image it renders
    // into.
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TEXTURE, TEXTURE, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

    const GLuint vertexShader = compile(GL_VERTEX_SHADER, VERTEX_SHADER);
    const GLuint fragmentShader = compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
    if (!vertexShader || !fragmentShader) {
        return fail("compiling the shaders");
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    // Attribute locations take effect at link time, so they are bound before glLinkProgram; 0 and
    // 1 are the indices the arrays use below.
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "texCoord");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        return fail("linking the program");
    }

    // The frame: cleared, one textured quad.
    const GLfloat positions[] = {-0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f};
    const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    // Sets the sampler to texture unit 0; it acts on the program in use, so it follows
    // glUseProgram.
    glUniform1i(glGetUniformLocation(program, "texture"), 0);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // No buffer is bound, so GL reads these arrays from client memory at the draw call, and they
    // must live until then. The two components given leave z at 0 and w at 1.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
    // GL keeps an error flag until it is read, so this one check also catches errors from the
    // set-up calls above.
    if (glGetError() != GL_NO_ERROR) {
        return fail("drawing");
    }

    // Taken after glFinish and before the file is written, so neither file output nor teardown
    // counts. The benchmark subtracts its own steady_clock reading from this one, so both
    // processes must use the same clock.
    const auto drawn = std::chrono::steady_clock::now().time_since_epoch();
    timespec cpu{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        return fail("writing the time");
    }
    // Drawn time first, then processor time, the order startProgram reads them in. Both are
    // nanoseconds: 2 s and 500000000 ns of processor time give 2500000000.
    std::fprintf(out, "%lld %lld\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(drawn).count()),
                 static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
    std::fclose(out);

    // A context that is still current is not destroyed until it is released, so it is released
    // first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    return 0;
}
