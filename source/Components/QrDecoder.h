#pragma once

#include <cstddef>
#include <string>

/// Decodes the QR code in one 8-bit luminance frame: a plain try on the whole frame, then a try on
/// the brightened and doubled centre square, which finds small or dim codes held up to the camera.
class QrDecoder {
public:
    /// The decoded text, empty when nothing was found. A frame smaller than width × height bytes,
    /// or with no positive size, is refused (empty text). The first bytes of `data` may be changed.
    std::string processFrame(unsigned char* data, std::size_t size, int width, int height) const;

    /// One plain attempt on the first width × height bytes of `data`.
    std::string recognizeFrame(const unsigned char* data, std::size_t size, int width, int height) const;

    /// The second attempt: crops the centre square of 0.6 × height (over the start of `data`),
    /// brightens it when dim, doubles it and tries again. Frames too narrow for the square give
    /// the empty text.
    std::string preprocessRecognizeFrame(unsigned char* data, std::size_t size, int width, int height) const;

    /// The brightness estimate of `count` pixels: a running blend that weighs the last pixels most.
    static int estimateBrightness(const unsigned char* pixels, std::size_t count);

    /// Whether a square with the estimate `m` is dim enough to be brightened.
    static bool isDim(int m);

    /// Pixel `p` of a square with the estimate `m`, brightened.
    static unsigned char brighten(unsigned char p, int m);
};
