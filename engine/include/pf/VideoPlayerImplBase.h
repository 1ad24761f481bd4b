#pragma once

#include <string>

namespace pf {

/// The owner of a pf::ZMVideoPlayerDelegate: the close button's images and the reports of the player, on
/// the main thread.
class VideoPlayerImplBase {
public:
    /// Why a movie ended (onEnded).
    enum EndReason : int {
        END_FINISHED = 0,      ///< the movie played to its end
        END_USER_EXITED = 2,   ///< the user closed or left it
        END_NETWORK_ERROR = 4, ///< it did not load, or the network failed
        END_ERROR = 6,         ///< any other playback error, or a bundle movie that does not exist
    };

    virtual ~VideoPlayerImplBase() = default;

    /// The movie of the current load started playing; once per load.
    virtual void onPlayingStarted() = 0;
    /// The movie ended for `reason` at `position` of `duration` seconds.
    virtual void onEnded(int reason, double position, double duration) = 0;
    /// The user pressed the close button.
    virtual void onClosePressed() = 0;
    /// The user pressed the overlay button `buttonId`.
    virtual void onExtraButtonPressed(const std::string& buttonId) = 0;

    /// The images of the close button for its normal and highlighted states; with an empty first name the
    /// button shows the title "x".
    std::string closeButtonImage;
    std::string closeButtonHighlightedImage;
};

} // namespace pf
