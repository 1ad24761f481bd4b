#pragma once

// Test doubles and a fixture for the bundle and resource tests: a bundle folder of files the test writes,
// a render context whose images keep their pixels, a sheet loader that reads a small JSON form, and fonts
// that only say how they were made.

#include "SceneSupport.h"
#include "gr/StubContext.h"
#include "io/TestFiles.h"

#include <cstdint>
#include <ecs/BundleSystem.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/ResourceSystem.h>
#include <ecs/resource/SheetLoaders.h>
#include <game/IFont.h>
#include <game/SheetLoader.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <io/BundleInputStream.h>
#include <io/DirectoryRoots.h>
#include <lang/Exception.h>
#include <map>
#include <string>
#include <support/StubImage.h>
#include <util/JSON.h>
#include <vector>

namespace test {

/// An image that keeps the bytes blitted into it, over a texture of its own size.
class PixelImage : public support::StubImage {
public:
    PixelImage(int width, int height) : StubImage(width, height, width, height) {}

    std::vector<std::uint8_t> pixels; ///< what the last blt copied, row after row
    int pitch = 0;

    void blt(int, int, const void* data, int rowPitch, int, int, int height,
             const img::SurfaceFormat&) override {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        pitch = rowPitch;
        pixels.assign(bytes, bytes + rowPitch * height);
    }
};

/// A context whose empty images are PixelImages.
class PixelContext : public gr::test::StubContext {
public:
    using StubContext::createImage;
    gr::Image* createImage(int width, int height, int, const img::SurfaceFormat&, UsageFlags) override {
        return new PixelImage(width, height);
    }
};

/// The sheet files read by SheetReader, by name, in reading order.
inline std::vector<std::string>& sheetReads() {
    static std::vector<std::string> reads;
    return reads;
}

/// A sheet loader for a small JSON form of its own: {"size": [w, h], "sprites": {"name": [x, y, width,
/// height, pivotX, pivotY], ...}, "compos": any}. A sheet gets a PixelImage of "size" (64 x 64 by default).
class SheetReader : public game::SheetLoader {
public:
    lang::Ptr<game::SpriteSheet> loadSheet(gr::Context*, const std::string& fileName) override {
        const util::JSON json = read(fileName);
        sheetReads().push_back(fileName);
        const bool sized = json.hasArray("size");
        lang::Ptr<gr::Image> image = new PixelImage(sized ? json.get("size")[0].getInt() : 64,
                                                    sized ? json.get("size")[1].getInt() : 64);
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.get());
        if (json.hasObject("sprites")) {
            for (const auto& [name, box] : json.getObject("sprites")) {
                sheet->createSprite(name, box[0].getInt(), box[1].getInt(), box[2].getInt(), box[3].getInt(),
                                    box[4].getInt(), box[5].getInt(), game::Sprite::ROTATION_NONE);
            }
        }
        return sheet;
    }
    lang::Ptr<game::SpriteSheet> loadSheet(gr::Context*, io::InputStream&, io::InputStream&) override {
        return nullptr;
    }
    void loadSheetClips(const std::string&, game::SpriteSheet&) override {}

protected:
    void readDescription(gr::Context*, io::InputStream&, game::SpriteSheet&, const std::string&) override {}

public:
    game::CompoSpriteSet* loadCompositeSet(const std::string&, const SheetMap&) override { return nullptr; }
    lang::Ptr<util::JSON> loadCompositeInfo(const std::string& fileName) override {
        const util::JSON json = read(fileName);
        return json.has("compos") ? new util::JSON(json.get("compos")) : nullptr;
    }

private:
    static util::JSON read(const std::string& fileName) {
        io::BundleInputStream stream(fileName);
        return util::toJSON(stream);
    }
};

/// A font that tells how it was made.
class Made : public lang::Object {
public:
    explicit Made(std::string how) : description(std::move(how)) {}
    const std::string description;
};

inline std::string describe(const lang::Object* object) {
    return object ? static_cast<const Made*>(object)->description : "null";
}

/// A font that tells how it was made, and draws nothing.
class MadeFont : public game::IFont {
public:
    explicit MadeFont(std::string how) : description(std::move(how)) {}
    const std::string description;

    void drawString(gr::Context*, const std::string&, float, float, game::Anchor, float, float) override {}
    void drawString(gr::Context*, const std::string&, int, int, float, float, game::Anchor, float,
                    float) override {}
    std::string filter(const std::string& text) override { return text; }
    bool isCharacterSupported(int) override { return true; }
    int getStringWidth(const std::string&, int, int) override { return 0; }
    int getStringHeight(const std::string&, int, int) override { return 0; }
    int getHeight() override { return 0; }
    int getMaxAscending() override { return 0; }
    int getMaxDescending() override { return 0; }
    int getLeading() override { return 0; }
    int getTracking() override { return 0; }
    gr::Rect getBounds(const std::string&, game::Anchor, int, int) override { return {}; }
};

inline std::string describe(const game::IFont* font) {
    return font ? static_cast<const MadeFont*>(font)->description : "null";
}

/// The fonts offered by the "operating system" of the tests.
inline std::vector<std::string>& offeredFonts() {
    static std::vector<std::string> names;
    return names;
}

/// Loaders whose fonts describe their arguments: "bitmap <file>", "system <name>/<size>/<argb in hex>".
/// Clips come from the default loader.
inline ecs::ResourceScope::MediaLoaders describingLoaders() {
    ecs::ResourceScope::MediaLoaders loaders;
    loaders.bitmapFont = [](gr::Context*, const std::string& file) -> lang::Ptr<game::IFont> {
        io::BundleInputStream stream(file); // a missing file fails as a real font would
        return new MadeFont("bitmap " + file);
    };
    loaders.systemFont = [](gr::Context*, const std::string& name, int size,
                            std::uint32_t argb) -> lang::Ptr<game::IFont> {
        char colour[16];
        std::snprintf(colour, sizeof colour, "%08X", argb);
        return new MadeFont("system " + name + "/" + std::to_string(size) + "/" + colour);
    };
    loaders.fontNames = [] { return offeredFonts(); };
    return loaders;
}

/// A component that keeps the "data" it was read from.
class Recorder : public ecs::Component {
public:
    static inline const ecs::TypeIdentifier TYPE{"test::Recorder"};
    lang::Identifier type() const override { return TYPE; }
    void deserialize(const util::JSON& read) override { data = read; }
    util::JSON data;
};

inline lang::Ptr<ecs::Component> createRecorder() {
    return new Recorder;
}

/// The subtree of `entity` as text: name, then in braces each component's type (a recorder with its data),
/// then the children in brackets.
inline std::string dump(const ecs::Entity* entity) {
    std::string text = entity->name() + "{";
    for (const lang::Ptr<ecs::Component>& component : entity->components()) {
        text += component->type().text();
        if (component->type() == Recorder::TYPE) {
            text += static_cast<const Recorder*>(component.get())->data.toString();
        }
        text += ";";
    }
    text += "}";
    if (entity->firstChild()) {
        text += "[";
        for (const ecs::Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
            text += dump(child) + (child->nextSibling() ? "," : "");
        }
        text += "]";
    }
    return text;
}

/// A started scene whose root carries the root resource scope, with a bundle system and a resource system,
/// over a fresh bundle folder; ".json" sheets read by SheetReader, fonts by describingLoaders().
class ResourceTest : public SceneTest {
protected:
    void SetUp() override {
        m_previousBundle = io::detail::bundlePath();
        io::detail::setBundlePath(m_folder.path() + "/");
        ecs::resource::setSheetLoader(".json", [] { return lang::Ptr<game::SheetLoader>(new SheetReader); });
        ecs::ResourceScope::setMediaLoaders(describingLoaders());
        ecs::host::detail::setContext(m_context.get());
        sheetReads().clear();
        offeredFonts().clear();
        SceneTest::SetUp();
        ecs::host::getComponentFactory().registerCreator("test::Recorder", &createRecorder);
        m_scope = new ecs::ResourceScope;
        m_root->addComponent(m_scope.get());
        ecs::flushEntityEvents();
    }

    void TearDown() override {
        m_scope = nullptr;
        SceneTest::TearDown();
        ecs::host::detail::setContext(nullptr);
        ecs::ResourceScope::setMediaLoaders({});
        ecs::resource::setSheetLoader(".json", {});
        io::detail::setBundlePath(m_previousBundle);
    }

    void addSystems() override {
        SceneTest::addSystems();
        ecs::host::addSystem(ecs::BundleSystem::TYPE, new ecs::BundleSystem);
        ecs::host::addSystem(ecs::ResourceSystem::TYPE, new ecs::ResourceSystem);
    }

    /// Writes the bundle file `name` (folders must exist).
    void write(const std::string& name, const std::string& text) {
        io::test::writeFile(m_folder / name, text);
    }

    ecs::BundleSystem* bundleSystem() const {
        return static_cast<ecs::BundleSystem*>(ecs::host::getSystem(ecs::BundleSystem::TYPE));
    }
    ecs::ResourceSystem* resourceSystem() const {
        return static_cast<ecs::ResourceSystem*>(ecs::host::getSystem(ecs::ResourceSystem::TYPE));
    }

    io::test::TemporaryFolder m_folder;
    lang::Ptr<PixelContext> m_context = new PixelContext;
    lang::Ptr<ecs::ResourceScope> m_scope;

private:
    std::string m_previousBundle;
};

} // namespace test
