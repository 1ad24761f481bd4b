#include "gr/gl/GLError.h"

#include <cstring>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Texture.h>
#include <img/ImageWriter.h>
#include <io/FileFormat.h>
#include <io/FileOutputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <vector>

namespace gr::gles2 {

namespace {

GL_Texture* glTexture(Image* image) {
    auto* texture = dynamic_cast<GL_Texture*>(image->getTexture());
    if (!texture)
        throw lang::Exception(lang::Format("Capture target image has no OpenGL ES texture"));
    return texture;
}

void copyFramebufferInto(GL_Texture* texture, int width, int height) {
    GL_State::bindTexture(GL_TEXTURE_2D, texture->textureName(), false);
    gl().copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, width, height, 0);
    ZELMAR_GL_CHECK();
}

} // namespace

void GL_Context::capture(const std::string& fileName) {
    io::FileOutputStream stream(fileName);
    capture(stream, io::guessFileFormat(fileName));
}

void GL_Context::capture(io::OutputStream& stream, io::FileFormat format) {
    flush();
    const int width = targetWidth();
    const int height = targetHeight();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> readBack(rowBytes * static_cast<std::size_t>(height));
    std::vector<unsigned char> picture(readBack.size());
    gl().readPixels(m_viewport.left, height - m_viewport.bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                    readBack.data());
    ZELMAR_GL_CHECK();
    for (int row = 0; row < height; ++row)
        std::memcpy(picture.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes,
                    readBack.data() + static_cast<std::size_t>(row) * rowBytes, rowBytes);
    img::ImageWriter::write(stream, format, picture.data(), width, height, img::SurfaceFormat::A8B8G8R8,
                            img::SurfaceFormat::A8B8G8R8);
}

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

    if (!m_captureImage || m_captureImage->width() != width || m_captureImage->height() != height)
        m_captureImage = createImage(width, height, 0, img::SurfaceFormat::A8B8G8R8, USAGE_RENDER_TARGET);
    GL_Texture* scratch = glTexture(m_captureImage.get());
    setRenderTarget(scratch);
    const math::float2 uvs[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
    image->draw(this, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), uvs);
    flush();
    gl().bindFramebuffer(GL_FRAMEBUFFER, scratch->framebufferName());
    ZELMAR_GL_CHECK();
    copyFramebufferInto(texture, width, height);
    setRenderTarget(nullptr);
    return image;
}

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
        for (const lang::Ptr<ShadowingSurfaceData>& upload : texture->shadows()) {
            texture->setRestoring(true);
            texture->blt(upload->x, upload->y, upload->pixels.data(), upload->pitch, upload->level,
                         upload->width, upload->height, upload->format);
            texture->setRestoring(false);
        }
    }
    gl().finish();
}

void GL_Context::saveCachedState(const std::string& name) {
    m_savedStates[name] = GL_State::sm_current;
}

void GL_Context::restoreCachedState(const std::string& name) {
    const auto saved = m_savedStates.find(name);
    if (saved != m_savedStates.end())
        GL_State::sm_current = saved->second;
}

void GL_Context::resetCachedState() {
    GL_State::sm_current = GL_State();
}

} // namespace gr::gles2
