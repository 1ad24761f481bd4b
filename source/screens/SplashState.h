#pragma once

#include "core/GameStateManager.h"

#include <string>
#include <vector>

/// The splash screen, the first screen of a run: the page "splash_page" under "splash_root", whose picture
/// "SPLASH_BACKGROUND" shows from the first drawn frame. The second update asks for "SKIP", and the main
/// screen follows at the next update.
///
/// Before it goes, in its last update, the splash screen loads the sprite sheets that the later screens draw
/// from (sharedSheets()) into the scene root's resource scope, where they stay for the rest of the run. A
/// sheet that does not load is logged as an ERROR and the others still load. On a GL context their images
/// are decoded one ahead of the loads meanwhile (gr::gles2::GL_Context::decodeImageAhead()), so that each
/// load finds its pixels decoded while the one before it hands its pixels to the GL.
///
/// Main thread only.
class SplashState : public GameStateManager::State<SplashState> {
public:
    static inline const std::string PAGE = "data/layouts/splash_page.json";

    /// Builds "splash_root" with its scope under the scene root and appends the page.
    /// @throws std::out_of_range without a scene root; what loading the page throws.
    SplashState();
    ~SplashState() override;

    /// The first update shows the picture; the second asks for "SKIP" (whatever dt is) and loads the shared
    /// sheets, their images decoded ahead on a GL context.
    void update(float dt) override;

    /// The bundle images of the sheets that the page's resource scope loads: the images of the first frame,
    /// which a start may decode while the GL driver loads (framework::prepareStartUp()). What cannot be
    /// read is left out: the page's load meets it.
    static std::vector<std::string> firstImages();

    /// The bundle images of sharedSheets() that firstImages() does not hold, each once, in loading order:
    /// those that loadSharedSheets() reads. What cannot be read is left out: the load meets it.
    static std::vector<std::string> sharedImages();

    /// The 19 sheets that stay loaded for the whole run, in loading order.
    static const std::vector<std::string>& sharedSheets();

    /// Loads sharedSheets() into the resource scope of the scene root, one after the other; one that fails
    /// is logged as an ERROR under the tag "SplashState" and skipped.
    /// @return the number of sheets that loaded.
    /// @throws std::out_of_range without a scene root.
    static int loadSharedSheets();

private:
    /// loadSharedSheets(), with the images of sharedImages() decoded ahead on a GL context.
    static void loadSharedSheetsDecodedAhead();

    /// 0 after construction, -1 once the picture is set, then counting up by dt.
    float m_frames = 0;
    /// Whether the shared sheets were loaded (once, with the first "SKIP").
    bool m_sheetsLoaded = false;
};
