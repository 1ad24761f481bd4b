/*
 * Copies the rendered picture out of the framebuffer, into an encoded stream, a file or a texture,
 * and looks after the context's GL state across a pause. The file capture encodes into memory
 * through the stream capture and then swaps the finished file into place. hibernateContext and
 * resumeContext form a pair: the first releases the textures, the second rebuilds them from their
 * creation parameters and stored uploads. The last three methods save, restore and reset
 * GL_State's record of the current state.
 */
#include "gr/gl/GLError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Texture.h>
#include <img/ImageWriter.h>
#include <io/FileFormat.h>
#include <io/IOException.h>
#include <io/OutputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace gr::gles2 {

namespace {

// A missing texture and one of another class both end in the exception, so callers can use the
// result unchecked; `image` itself must not be null.
GL_Texture* glTexture(Image* image) {
    auto* texture = dynamic_cast<GL_Texture*>(image->getTexture());
    if (!texture)
        throw lang::Exception(lang::Format("Capture target image has no OpenGL ES texture"));
    return texture;
}

/// The bytes of an encoded capture, kept until the whole picture is written.
class CaptureBuffer : public io::OutputStream {
public:
    explicit CaptureBuffer(std::string name) : io::OutputStream(nullptr), m_name(std::move(name)) {}
    // A count of zero or less is ignored, so `data` is not touched in that case.
    void write(const void* data, int count) override {
        if (count > 0)
            bytes.insert(bytes.end(), static_cast<const unsigned char*>(data),
                         static_cast<const unsigned char*>(data) + count);
    }
    std::string toString() const override { return m_name; }

    std::vector<unsigned char> bytes;

private:
    std::string m_name;
};

// Takes the error as an argument because cleanup calls made before the throw may overwrite errno.
[[noreturn]] void failWriting(const std::string& fileName, int error) {
    throw io::IOException(
        lang::Format("Failed to write {0} with errno {1} ({2})", fileName, error, std::strerror(error)));
}

/// Writes `bytes` to "<fileName>.tmp" and renames it over `fileName` once it is complete on the storage
/// device; on any failure the temporary file is removed and an existing `fileName` stays as it was.
void replaceFile(const std::string& fileName, const std::vector<unsigned char>& bytes) {
    const std::string temporary = fileName + ".tmp";
    // The "x" mode below refuses an existing file, so a leftover temporary has to go first.
    std::remove(temporary.c_str());
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (!file)
        failWriting(fileName, errno);
    int error = 0;
    // The order matters: fflush moves the C library's buffer to the system, and fsync then moves
    // it to the device. The first failure skips the remaining steps, and EIO stands in when errno
    // holds no reason.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0 ||
        ::fsync(::fileno(file)) != 0)
        error = errno ? errno : EIO;
    // The file is closed even after a failure, and an earlier error is kept over one from closing.
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    // Renaming comes last, so `fileName` is replaced by complete contents or not at all.
    if (error == 0 && std::rename(temporary.c_str(), fileName.c_str()) != 0)
        error = errno;
    if (error != 0) {
        std::remove(temporary.c_str());
        failWriting(fileName, error);
    }
}

// Reads from whichever framebuffer is bound at the time and redefines level 0 of the texture as
// RGB, so alpha is not carried over.
void copyFramebufferInto(GL_Texture* texture, int width, int height) {
    GL_State::bindTexture(GL_TEXTURE_2D, texture->textureName(), false);
    gl().copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, width, height, 0);
    ZELMAR_GL_CHECK();
}

} // namespace

void GL_Context::capture(const std::string& fileName) {
    CaptureBuffer encoded(fileName);
    // Encoding finishes before the disk is touched, so an exception here leaves an existing file
    // alone.
    capture(encoded, io::guessFileFormat(fileName));
    replaceFile(fileName, encoded.bytes);
}

void GL_Context::capture(io::OutputStream& stream, io::FileFormat format) {
    // Batched drawing has to reach the framebuffer before it is read.
    flush();
    const int width = targetWidth();
    const int height = targetHeight();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> readBack(rowBytes * static_cast<std::size_t>(height));
    std::vector<unsigned char> picture(readBack.size());
    // GL counts rows from the bottom: with a height of 600 and a viewport bottom of 500, reading
    // starts at row 100. Four bytes a pixel keep each row a multiple of 4, so GL's default pack
    // alignment adds no padding.
    gl().readPixels(m_viewport.left, height - m_viewport.bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                    readBack.data());
    ZELMAR_GL_CHECK();
    // GL delivers the bottom row first; with 3 rows, row 0 moves to row 2.
    for (int row = 0; row < height; ++row)
        std::memcpy(picture.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes,
                    readBack.data() + static_cast<std::size_t>(row) * rowBytes, rowBytes);
    // The back buffer's alpha is what blending left there, not part of the picture: captures are opaque.
    for (std::size_t alpha = 3; alpha < picture.size(); alpha += 4)
        picture[alpha] = 255;
    img::ImageWriter::write(stream, format, picture.data(), width, height, img::SurfaceFormat::A8B8G8R8,
                            img::SurfaceFormat::A8B8G8R8);
}

// Fills `image`, or a new one if it is null, in two passes: the framebuffer is copied into its
// texture, that texture is drawn into m_captureImage, and the result is copied back. The scratch
// image is needed because GL does not define sampling a texture while rendering into it. A given
// image must match the target's size.
lang::Ptr<Image> GL_Context::capture(lang::Ptr<Image> image) {
    flush();
    const int width = targetWidth();
    const int height = targetHeight();
    if (!image)
        image = createImage(width, height, 0, img::SurfaceFormat::B8G8R8, USAGE_DEFAULT);
    if (image->width() != width || image->height() != height)
        throw lang::Exception(lang::Format("Wrong size capture target image"));
    GL_Texture* texture = glTexture(image.get());
    copyFramebufferInto(texture, width, height);

    // The scratch image is kept between captures and replaced when the size changes.
    if (!m_captureImage || m_captureImage->width() != width || m_captureImage->height() != height)
        m_captureImage = createImage(width, height, 0, img::SurfaceFormat::A8B8G8R8, USAGE_RENDER_TARGET);
    GL_Texture* scratch = glTexture(m_captureImage.get());
    setRenderTarget(scratch);
    // v runs from 1 at the quad's y = 0 edge to 0 at the other, since the copied texture starts
    // with the framebuffer's bottom row.
    const math::float2 uvs[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
    image->draw(this, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), uvs);
    // The draw above may still sit in the batch, and the copy below reads the bound framebuffer,
    // so flush and bind must both come first.
    flush();
    gl().bindFramebuffer(GL_FRAMEBUFFER, scratch->framebufferName());
    ZELMAR_GL_CHECK();
    copyFramebufferInto(texture, width, height);
    setRenderTarget(nullptr);
    return image;
}

// Does nothing without texture shadowing, as resumeContext would have no stored uploads to rebuild
// from. The units are unbound first so that none refers to a texture being released.
void GL_Context::hibernateContext() {
    if (!isTextureShadowingEnabled())
        return;
    for (int unit = 0; unit < GL_State::TEXTURE_UNITS; ++unit) {
        GL_State::activeTexture(GL_TEXTURE0 + static_cast<GLenum>(unit), true);
        GL_State::bindTexture(GL_TEXTURE_2D, 0, true);
    }
    GL_State::activeTexture(GL_TEXTURE0, true);
    for (GL_Texture* texture : m_textures)
        texture->deallocate();
    gl().finish();
}

void GL_Context::resumeContext() {
    if (!isTextureShadowingEnabled())
        return;
    for (GL_Texture* texture : m_textures) {
        const GL_Texture::CreationParameters& created = texture->creationParameters();
        texture->allocate(this, created.width, created.height, created.mipLevels, created.format,
                          created.usage);
        // Uploads are replayed in stored order, so where two overlap the later one wins.
        for (const lang::Ptr<ShadowingSurfaceData>& upload : texture->shadows()) {
            texture->setRestoring(true);
            texture->blt(upload->x, upload->y, upload->pixels.data(), upload->pitch, upload->level,
                         upload->width, upload->height, upload->format);
            texture->setRestoring(false);
        }
    }
    gl().finish();
}

// Stores a copy of the record under `name`, replacing an earlier one of that name; GL itself is
// not changed.
void GL_Context::saveCachedState(const std::string& name) {
    m_savedStates[name] = GL_State::sm_current;
}

// An unknown name leaves the current record as it is.
void GL_Context::restoreCachedState(const std::string& name) {
    const auto saved = m_savedStates.find(name);
    if (saved != m_savedStates.end())
        GL_State::sm_current = saved->second;
}

void GL_Context::resetCachedState() {
    GL_State::sm_current = GL_State();
}

} // namespace gr::gles2
