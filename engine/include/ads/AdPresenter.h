#pragma once

namespace ads {

/// The screen the ads appear over: the view that receives banners and presents full-screen ads, with the
/// facts the bridge places them by. The shell keeps main() up to date. Main thread only.
class AdPresenter {
public:
    /// The application's own view, which the facades use.
    static AdPresenter& main();

    /// Pixels per point.
    float screenScale = 1;
    /// The main screen's bounds in points, in portrait: the height measures the long side.
    float screenWidth = 320;
    float screenHeight = 480;
    /// The interface orientation in the platform's values: 1 portrait, 2 upside down, 3 and 4 landscape.
    int interfaceOrientation = 3;
};

} // namespace ads
