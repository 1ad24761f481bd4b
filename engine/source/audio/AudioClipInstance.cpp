#include <audio/AudioClipInstance.h>

namespace audio {

int AudioClipInstance::fetchData(void* dst, int length) {
    unsigned char* out = static_cast<unsigned char*>(dst);
    int total = 0;
    bool rewound = false;
    while (total < length) {
        const int count = clip->getData(out + total, length - total, *cursor);
        if (count <= 0) {
            // A looping clip that has nothing even at its start would be read forever.
            if (loop && !rewound) {
                cursor->setPosition(0);
                rewound = true;
                continue;
            }
            finish();
            break;
        }
        total += count;
        rewound = false;
        if (!loop)
            break;
    }
    return total;
}

} // namespace audio
