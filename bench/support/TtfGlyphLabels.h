// The peer of the label-frame benchmarks that a game built on SDL2_ttf and OpenGL ES 2 would write: each
// distinct glyph is rendered once with TTF_RenderGlyph32_Blended into an atlas texture and kept; each frame
// lays out every label from the cached advances and SDL2_ttf's kerning, and draws all their glyph quads
// from one streamed vertex buffer.
#pragma once

#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <support/HeadlessScreen.h>
#include <support/TtfFont.h>
#include <unordered_map>
#include <vector>

namespace bench {

/// Where the label-frame benchmarks put label `index`: four columns of 36 lines, 21 pixels apart, (x, y) of
/// the line's top left in pixels.
inline std::array<float, 2> labelPlace(int index) {
    return {static_cast<float>((index / 36) % 4 * 256), static_cast<float>(index % 36 * 21)};
}

/// White labels of one SDL2_ttf font drawn through OpenGL ES 2 into the framebuffer bound, `width` x
/// `height` pixels, from glyphs cached in one 1024 x 1024 atlas, sampled linearly as the engine samples its
/// images (room for a few thousand glyphs at label sizes; a glyph that no longer fits is drawn as nothing).
/// Needs a current GL context for its whole life.
class TtfGlyphLabels {
public:
    TtfGlyphLabels(TTF_Font* font, int width, int height)
        : m_font(font), m_kerning(TTF_GetFontKerning(font)) {
        m_program = link(R"(
attribute vec2 position;
attribute vec2 uv;
uniform vec2 scale;
varying vec2 v_uv;
void main() {
    v_uv = uv;
    gl_Position = vec4(position * scale + vec2(-1.0, 1.0), 0.0, 1.0);
})",
                         R"(
precision mediump float;
uniform sampler2D atlas;
uniform vec4 color;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(atlas, v_uv) * color;
})");
        m_position = static_cast<GLuint>(glGetAttribLocation(m_program, "position"));
        m_uv = static_cast<GLuint>(glGetAttribLocation(m_program, "uv"));
        glUseProgram(m_program);
        glUniform2f(glGetUniformLocation(m_program, "scale"), 2.0f / static_cast<float>(width),
                    -2.0f / static_cast<float>(height));
        glUniform4f(glGetUniformLocation(m_program, "color"), 1.0f, 1.0f, 1.0f, 1.0f);
        glUniform1i(glGetUniformLocation(m_program, "atlas"), 0);

        glGenTextures(1, &m_atlas);
        glBindTexture(GL_TEXTURE_2D, m_atlas);
        const std::vector<std::uint8_t> clear(ATLAS_SIZE * ATLAS_SIZE * 4, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, ATLAS_SIZE, ATLAS_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     clear.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenBuffers(1, &m_buffer);
    }
    ~TtfGlyphLabels() {
        glDeleteBuffers(1, &m_buffer);
        glDeleteTextures(1, &m_atlas);
        glDeleteProgram(m_program);
    }
    TtfGlyphLabels(const TtfGlyphLabels&) = delete;
    TtfGlyphLabels& operator=(const TtfGlyphLabels&) = delete;

    /// Draws text `i` with its line's top left at labelPlace(i), rendering the glyphs not cached yet.
    void draw(const std::vector<std::string>& texts) {
        m_vertices.clear();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::array<float, 2> place = labelPlace(static_cast<int>(i));
            layOut(texts[i], place[0], place[1]);
        }
        glUseProgram(m_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_atlas);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)),
                     m_vertices.data(), GL_STREAM_DRAW);
        glEnableVertexAttribArray(m_position);
        glEnableVertexAttribArray(m_uv);
        glVertexAttribPointer(m_position, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glVertexAttribPointer(m_uv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(2 * sizeof(float)));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
        glDisableVertexAttribArray(m_position);
        glDisableVertexAttribArray(m_uv);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    /// Glyphs rendered so far: one per distinct code point drawn.
    int rendered() const { return m_rendered; }

private:
    static constexpr int ATLAS_SIZE = 1024;

    struct Vertex {
        float x, y, u, v;
    };
    /// A cached glyph: its surface's place in the atlas, and where and how far it moves the pen.
    struct Glyph {
        bool made = false;
        int width = 0;
        int height = 0;
        int left = 0; ///< the surface's left edge from the pen
        int advance = 0;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };

    static GLuint compile(GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    static GLuint link(const char* vertex, const char* fragment) {
        const GLuint program = glCreateProgram();
        const GLuint v = compile(GL_VERTEX_SHADER, vertex);
        const GLuint f = compile(GL_FRAGMENT_SHADER, fragment);
        glAttachShader(program, v);
        glAttachShader(program, f);
        glLinkProgram(program);
        glDeleteShader(v);
        glDeleteShader(f);
        return program;
    }

    /// The next code point of UTF-8 `text` at `at`, moving `at` past it; U+FFFD for a bad sequence.
    static Uint32 next(const std::string& text, std::size_t& at) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        const unsigned char lead = byte(at++);
        if (lead < 0x80)
            return lead;
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        if (extra < 0 || at + static_cast<std::size_t>(extra) > text.size())
            return 0xFFFD;
        Uint32 code = lead & (0x3F >> extra);
        for (int i = 0; i < extra; ++i)
            code = code << 6 | (byte(at++) & 0x3F);
        return code;
    }

    const Glyph& glyph(Uint32 code) {
        Glyph& glyph = code < m_ascii.size() ? m_ascii[code] : m_others[code];
        if (!glyph.made)
            make(code, glyph);
        return glyph;
    }

    /// Renders `code` once and places it in the atlas, shelf by shelf.
    void make(Uint32 code, Glyph& glyph) {
        glyph.made = true;
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        TTF_GlyphMetrics32(m_font, code, &minX, &maxX, &minY, &maxY, &glyph.advance);
        SDL_Surface* rendered = TTF_RenderGlyph32_Blended(m_font, code, SDL_Color{255, 255, 255, 255});
        if (!rendered)
            return;
        SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(rendered);
        if (!surface)
            return;
        if (m_shelfX + surface->w > ATLAS_SIZE) {
            m_shelfX = 0;
            m_shelfY += m_shelfHeight + 1;
            m_shelfHeight = 0;
        }
        if (m_shelfY + surface->h <= ATLAS_SIZE && surface->w <= ATLAS_SIZE) {
            glBindTexture(GL_TEXTURE_2D, m_atlas);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexSubImage2D(GL_TEXTURE_2D, 0, m_shelfX, m_shelfY, surface->w, surface->h, GL_RGBA,
                            GL_UNSIGNED_BYTE, surface->pixels);
            glyph.width = surface->w;
            glyph.height = surface->h;
            glyph.left = minX < 0 ? minX : 0;
            const float texel = 1.0f / ATLAS_SIZE;
            glyph.u0 = static_cast<float>(m_shelfX) * texel;
            glyph.v0 = static_cast<float>(m_shelfY) * texel;
            glyph.u1 = static_cast<float>(m_shelfX + surface->w) * texel;
            glyph.v1 = static_cast<float>(m_shelfY + surface->h) * texel;
            m_shelfX += surface->w + 1;
            m_shelfHeight = std::max(m_shelfHeight, surface->h);
            ++m_rendered;
        }
        SDL_FreeSurface(surface);
    }

    void layOut(const std::string& text, float x, float top) {
        Uint32 previous = 0;
        for (std::size_t at = 0; at < text.size();) {
            const Uint32 code = next(text, at);
            if (previous && m_kerning)
                x += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(m_font, previous, code));
            previous = code;
            const Glyph& g = glyph(code);
            if (g.width > 0) {
                const float x0 = x + static_cast<float>(g.left);
                const float x1 = x0 + static_cast<float>(g.width);
                const float y1 = top + static_cast<float>(g.height);
                m_vertices.push_back({x0, top, g.u0, g.v0});
                m_vertices.push_back({x1, top, g.u1, g.v0});
                m_vertices.push_back({x0, y1, g.u0, g.v1});
                m_vertices.push_back({x1, top, g.u1, g.v0});
                m_vertices.push_back({x1, y1, g.u1, g.v1});
                m_vertices.push_back({x0, y1, g.u0, g.v1});
            }
            x += static_cast<float>(g.advance);
        }
    }

    TTF_Font* m_font;
    int m_kerning;
    GLuint m_program = 0;
    GLuint m_position = 0;
    GLuint m_uv = 0;
    GLuint m_atlas = 0;
    GLuint m_buffer = 0;
    std::array<Glyph, 128> m_ascii{};
    std::unordered_map<Uint32, Glyph> m_others;
    int m_shelfX = 0;
    int m_shelfY = 0;
    int m_shelfHeight = 0;
    int m_rendered = 0;
    std::vector<Vertex> m_vertices;
};

/// The peer benchmark of a frame of `count` labels (state.range(0)) on a 1024 x 768 headless screen: each
/// iteration lays out and draws labelTexts() through TtfGlyphLabels at `pixelSize`, then waits for the GL to
/// finish the frame. The glyphs are rendered in a first frame, outside the timing.
inline void drawLabelsSDLttfGlyphCache(benchmark::State& state, int pixelSize) {
    const int count = static_cast<int>(state.range(0));
    HeadlessScreen screen(1024, 768);
    const TtfFont ttf(state, pixelSize);
    if (!ttf.font)
        return;
    const std::vector<std::string> texts = labelTexts(count);
    glBindFramebuffer(GL_FRAMEBUFFER, screen.host.framebuffer());
    glViewport(0, 0, 1024, 768);
    TtfGlyphLabels labels(ttf.font, 1024, 768);
    labels.draw(texts); // the glyph cache warms
    glFinish();
    const int rendered = labels.rendered();
    for (auto _ : state) {
        labels.draw(texts);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["glyphs_made_per_frame"] =
        static_cast<double>(labels.rendered() - rendered) / static_cast<double>(state.iterations());
}

} // namespace bench
