#pragma once

#include <gr/Rect.h>
#include <gr/Texture.h>
#include <img/SurfaceFormat.h>
#include <string>

namespace support {

/// A texture of a given size that holds nothing: for code that only asks a texture its size.
class SizedTexture : public gr::Texture {
public:
    SizedTexture(int width, int height) : m_width(width), m_height(height) {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    img::SurfaceFormat format() const override { return img::SurfaceFormat::A8B8G8R8; }
    void blt(int, int, const void*, int, int, int, int, const img::SurfaceFormat&) override {}
    void clear() override {}
    gr::Rect rect() const override { return gr::Rect(0, 0, m_width, m_height); }
    void getData(void**, int*) const override {}
    std::string getName() const override { return std::string(); }
    void setName(const std::string&) override {}

private:
    int m_width;
    int m_height;
};

} // namespace support
