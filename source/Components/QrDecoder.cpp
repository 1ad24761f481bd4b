/*
 * Reads a QR code from a luminance frame in two passes. processFrame() tries the untouched frame
 * first; only when that gives no text does it crop, brighten and enlarge the centre and send the
 * result through recognizeFrame() again. The order matters, because the second pass overwrites the
 * start of the frame.
 */
#include "Components/QrDecoder.h"

#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/ReadBarcode.h>
#include <exception>
#include <vector>

namespace {

// Dividing avoids overflow in width * height: 10 bytes for 4 x 3 give 10 / 4 = 2, less than 3, so
// the frame is refused.
bool fits(std::size_t size, int width, int height) {
    return width > 0 && height > 0 &&
           size / static_cast<std::size_t>(width) >= static_cast<std::size_t>(height);
}

} // namespace

std::string QrDecoder::processFrame(unsigned char* data, std::size_t size, int width, int height) const {
    std::string text = recognizeFrame(data, size, width, height);
    if (!text.empty())
        return text;
    return preprocessRecognizeFrame(data, size, width, height);
}

std::string QrDecoder::recognizeFrame(const unsigned char* data, std::size_t size, int width,
                                      int height) const {
    if (!data || !fits(size, width, height))
        return {};
    try {
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setTryHarder(false);
        hints.setTryRotate(false);
        hints.setTryDownscale(false);
        hints.setBinarizer(ZXing::Binarizer::LocalAverage);
        // No row stride is passed, so rows must follow each other without padding.
        const ZXing::Result result =
            ZXing::ReadBarcode({data, width, height, ZXing::ImageFormat::Lum}, hints);
        return result.isValid() ? result.text() : std::string();
    } catch (const std::exception&) {
        // A decoder exception counts as no code found, so the caller goes on to its next attempt.
        return {};
    }
}

int QrDecoder::estimateBrightness(const unsigned char* pixels, std::size_t count) {
    if (count == 0)
        return 0;
    int m = pixels[0];
    // Each pixel gets half the weight, truncated: 100, 200, 50 runs 100, 150, 100.
    for (std::size_t i = 1; i < count; ++i)
        m = static_cast<int>((m + pixels[i]) * 0.5);
    return m;
}

bool QrDecoder::isDim(int m) {
    // Scales 0..255 to 0..1, so 114 (0.447) is dim and 115 (0.451) is not.
    const float ratio = static_cast<float>(m) * 0.003921569f;
    return static_cast<double>(ratio) < 0.45;
}

unsigned char QrDecoder::brighten(unsigned char p, int m) {
    // Avoids dividing by zero: black stays black, everything else turns white.
    if (m <= 0)
        return p == 0 ? 0 : 255;
    // With m = 102 the factor is 3: pixel 50 becomes 170, and 80 gives 260, capped at 255.
    const float factor = 306.0f / static_cast<float>(m);
    const int value = static_cast<int>(static_cast<double>(factor) * p + 20.0);
    return static_cast<unsigned char>(value > 255 ? 255 : value);
}

std::string QrDecoder::preprocessRecognizeFrame(unsigned char* data, std::size_t size, int width,
                                                int height) const {
    if (!data || !fits(size, width, height))
        return {};
    const auto n = static_cast<std::size_t>(height * 0.6);
    if (n == 0 || n > static_cast<std::size_t>(width))
        return {};
    // 640 x 480 gives n = 288, x0 = 176, y0 = 96. The check above keeps the unsigned width - n
    // from wrapping.
    const std::size_t x0 = (width - n) / 2, y0 = (height - n) / 2;
    // Rows move towards the start only, so the crop can overwrite the frame in place.
    for (std::size_t y = 0; y < n; ++y) {
        const unsigned char* from = data + (y0 + y) * width + x0;
        unsigned char* to = data + y * n;
        for (std::size_t x = 0; x < n; ++x)
            to[x] = from[x];
    }
    const std::size_t count = n * n;
    const int m = estimateBrightness(data, count);
    if (isDim(m)) {
        for (std::size_t i = 0; i < count; ++i)
            data[i] = brighten(data[i], m);
    }
    // Each pixel becomes a 2 x 2 block, so a 288 square grows to 576.
    const std::size_t side = 2 * n;
    std::vector<unsigned char> enlarged(side * side, 0);
    for (std::size_t y = 0; y < n; ++y) {
        for (std::size_t x = 0; x < n; ++x) {
            const unsigned char p = data[y * n + x];
            unsigned char* row = enlarged.data() + (2 * y) * side + 2 * x;
            row[0] = row[1] = p;
            row[side] = row[side + 1] = p;
        }
    }
    return recognizeFrame(enlarged.data(), enlarged.size(), static_cast<int>(side), static_cast<int>(side));
}
