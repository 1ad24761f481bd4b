#pragma once

#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <fstream>
#include <string>
#include <vector>

namespace qrtest {

/// A width × height luma frame of `background` with a QR code of `text` whose modules are `scale`
/// pixels, its top-left corner at (x, y), dark modules `dark` and light ones `light`.
inline std::vector<unsigned char> frameWithCode(const std::string& text, int width, int height, int x, int y,
                                                int scale, unsigned char dark = 0, unsigned char light = 255,
                                                unsigned char background = 255) {
    std::vector<unsigned char> frame(static_cast<std::size_t>(width) * height, background);
    const ZXing::BitMatrix bits =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(2).encode(text, 0, 0);
    for (int my = 0; my < bits.height(); ++my)
        for (int mx = 0; mx < bits.width(); ++mx)
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    const int px = x + mx * scale + dx, py = y + my * scale + dy;
                    if (px >= 0 && py >= 0 && px < width && py < height)
                        frame[static_cast<std::size_t>(py) * width + px] = bits.get(mx, my) ? dark : light;
                }
    return frame;
}

/// The side in modules, quiet zone included, of the code of `text`.
inline int codeSide(const std::string& text) {
    return ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(2).encode(text, 0, 0).width();
}

/// Writes a PGM camera frame of 640 × 480 to `path`: blank for an empty `text`, else with the code of `text`
/// in the middle, 6 pixels a module.
inline void writeCameraFrame(const std::string& path, const std::string& text) {
    std::vector<unsigned char> frame(640 * 480, 255);
    if (!text.empty()) {
        const int side = codeSide(text) * 6;
        frame = frameWithCode(text, 640, 480, (640 - side) / 2, (480 - side) / 2, 6);
    }
    std::ofstream file(path, std::ios::binary);
    file << "P5\n640 480\n255\n";
    file.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
}

} // namespace qrtest
