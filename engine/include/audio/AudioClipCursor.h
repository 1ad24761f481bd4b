#pragma once

#include <lang/Object.h>

namespace audio {

/// The play position of one instance of a clip: a byte offset into the clip's PCM, starting at 0.
/// Each play instance has its own cursor, so one clip can play several times at once.
class AudioClipCursor : public lang::Object {
public:
    AudioClipCursor() = default;

    /// Bytes of PCM already delivered.
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    /// Moves forward by `bytes`.
    void advance(int bytes) { m_position += bytes; }

private:
    int m_position = 0;
};

} // namespace audio
