/*
 * Shows the splash picture, then moves on while filling the scene root's resource scope with the
 * sheets of later screens. Progress rests on m_frames: the first update() sets the picture and
 * makes it -1, and the next one sees a negative value, asks for "SKIP" and loads the sheets. On a
 * GL context the sheet images are queued for decoding before loadSharedSheets() takes the sheets
 * in the same order. firstImages() and sharedImages() work out image lists from the page and sheet
 * files without loading a sheet into a scope.
 */
#include "screens/SplashState.h"

#include "screens/ScreenSupport.h"

#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <exception>
#include <game/SheetLoaderJSON.h>
#include <game/Sprite.h>
#include <gr/gles2/GL_Context.h>
#include <io/BundleFileSystem.h>
#include <io/BundleInputStream.h>
#include <lang/Log.h>
#include <util/JSON.h>
#include <utility>

namespace {

const std::string SPLASH_ROOT_NAME = "splash_root";
const std::string SPLASH_BACKGROUND_ENTITY = "splash_background";
const std::string SPLASH_BACKGROUND_SPRITE = "SPLASH_BACKGROUND";

} // namespace

std::vector<std::string> SplashState::firstImages() {
    std::vector<std::string> images;
    if (!io::BundleFileSystem::exists(PAGE)) {
        return images;
    }
    try {
        io::BundleInputStream stream(PAGE);
        const util::JSON page = util::toJSON(stream);
        for (const util::JSON& component : page.getArray("comps")) {
            // Only resource scope components are searched for sheets; other components, and scopes
            // without data, are passed over.
            if (component.getString("type") != ecs::ResourceScope::TYPE.name() || !component.has("data")) {
                continue;
            }
            for (const util::JSON& sheet : component.get("data").getArray("sheets")) {
                // A sheet missing from the bundle is skipped singly, whereas an exception ends the
                // whole walk and keeps the images found so far.
                if (io::BundleFileSystem::exists(sheet.getString())) {
                    images.push_back(game::SheetLoaderJSON::imageFile(sheet.getString()));
                }
            }
        }
    } catch (const std::exception&) {
    }
    return images;
}

std::vector<std::string> SplashState::sharedImages() {
    std::vector<std::string> images;
    const std::vector<std::string> first = firstImages();
    for (const std::string& sheet : sharedSheets()) {
        // The try sits inside the loop, unlike in firstImages(), so an unreadable sheet costs only
        // its own image.
        try {
            if (!io::BundleFileSystem::exists(sheet)) {
                continue;
            }
            std::string image = game::SheetLoaderJSON::imageFile(sheet);
            // Two sheets may name the same image, and the page may use it as well; either way it
            // is not listed again.
            if (std::find(first.begin(), first.end(), image) == first.end() &&
                std::find(images.begin(), images.end(), image) == images.end()) {
                images.push_back(std::move(image));
            }
        } catch (const std::exception&) {
        }
    }
    return images;
}

SplashState::SplashState() {
    m_root = screens::buildFullScreenPage(SPLASH_ROOT_NAME, {PAGE}).root;
}

SplashState::~SplashState() = default;

void SplashState::update(float dt) {
    // m_frames is a state as well as a counter. With a dt of 0.016 it goes 0, -1, -0.984, so a
    // third update would still find it negative and ask for "SKIP" again, but m_sheetsLoaded keeps
    // the sheets from loading twice.
    if (m_frames < 0) {
        screens::applyTransition("SKIP");
        // The sheets load here, in the last update, rather than while the screen is torn down: a destructor
        // must not throw, and a sheet that fails is only logged.
        if (!m_sheetsLoaded) {
            // Set before the load, so that a load that throws, as without a scene root, is not
            // tried again by a further update.
            m_sheetsLoaded = true;
            loadSharedSheetsDecodedAhead();
        }
    }
    if (m_frames >= 0) {
        if (auto* picture = screens::findComponent<ecs::Sprite>(m_root, SPLASH_BACKGROUND_ENTITY)) {
            picture->setSpriteName(SPLASH_BACKGROUND_SPRITE);
        }
        m_frames = -1;
    } else {
        m_frames += dt;
    }
}

const std::vector<std::string>& SplashState::sharedSheets() {
    static const std::vector<std::string> sheets = {
        "data/sheets/pc/ABOUT_SCREEN_1.sheet.json",    "data/sheets/pc/BIG_FLAG_1.sheet.json",
        "data/sheets/pc/EVENT_POPUP_1.sheet.json",     "data/sheets/pc/FADE_1.sheet.json",
        "data/sheets/pc/GARAGE_SCREEN_1.sheet.json",   "data/sheets/pc/GARAGE_SCREEN_2.sheet.json",
        "data/sheets/pc/GARAGE_SCREEN_3.sheet.json",   "data/sheets/pc/INFO_SCREEN_1.sheet.json",
        "data/sheets/pc/KART_ICONS_1.sheet.json",      "data/sheets/pc/MAIN_SCREEN_1.sheet.json",
        "data/sheets/pc/MAIN_SCREEN_2.sheet.json",     "data/sheets/pc/MAIN_SCREEN_3.sheet.json",
        "data/sheets/pc/PARTICLE_EFFECTS_1.sheet.json", "data/sheets/pc/POPUPS_1.sheet.json",
        "data/sheets/pc/RESULTS_SCREEN_1.sheet.json",  "data/sheets/pc/RESULTS_SCREEN_2.sheet.json",
        "data/sheets/pc/KAVREL_SPLASH_1.sheet.json",   "data/sheets/pc/SPLASH_SCREEN_1.sheet.json",
        "data/sheets/pc/DAZARIZI_SCREEN_1.sheet.json",
    };
    return sheets;
}

void SplashState::loadSharedSheetsDecodedAhead() {
    // The cast also gives null when there is no context at all; the sheets then load without
    // decoding ahead.
    if (!dynamic_cast<gr::gles2::GL_Context*>(ecs::host::getContext())) {
        loadSharedSheets();
        return;
    }
    // The decoding thread goes through the images in the order the loads take them.
    for (const std::string& image : sharedImages()) {
        gr::gles2::GL_Context::decodeImageAhead(image);
    }
    loadSharedSheets();
    // A sheet whose load did not reach its image leaves no pixels behind.
    gr::gles2::GL_Context::dropDecodesAhead();
}

int SplashState::loadSharedSheets() {
    // The scope on the scene root itself is used, not the one on m_root, so the sheets outlast the
    // splash page.
    ecs::ResourceScope* scope = screens::componentOf<ecs::ResourceScope>(screens::sceneRoot());
    if (!scope) {
        lang::log::log("SplashState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "The scene root has no resource scope; the shared sheets are not loaded");
        return 0;
    }
    int loaded = 0;
    for (const std::string& sheet : sharedSheets()) {
        // With a try for each sheet, a failure leaves the count as it was and the loop goes on.
        try {
            scope->load(game::Sprite::assetType(), sheet);
            ++loaded;
        } catch (const std::exception& error) {
            lang::log::log("SplashState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Sheet %s did not load: %s", sheet.c_str(), error.what());
        }
    }
    return loaded;
}
