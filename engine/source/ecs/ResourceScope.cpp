/*
 * Loads and holds what a scene document lists: systems, sprite sheets, composite infos, fonts and
 * audio clips. deserialize() keeps the document and reads it section by section; createSystem(),
 * createBitmapFont() and createAudioClip() add a record for what they make, so serialize()
 * includes it. Systems go to the host and sheets through the ResourceSystem, while composite
 * infos, fonts and clips are held here by name. Fonts and clips come from a process-wide set of
 * loaders that can be replaced.
 */
#include <algorithm>
#include <ecs/AudioSystem.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/ResourceSystem.h>
#include <ecs/resource/AssetBase.h>
#include <ecs/resource/SheetLoaders.h>
#include <game/BitmapFont.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SystemFont.h>
#include <io/BundleInputStream.h>
#include <gr/Color.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <utility>

namespace ecs {
namespace {

/// The face of last resort, which every machine of the project has.
const char* const FALLBACK_FACE = "DejaVu Sans";

/// A clip of the bundle file `fileName`, made by the application's resource registry so that scenes and
/// the registry decode sound the same way.
lang::Ptr<ResourceScope::AudioClip> loadBundleClip(const std::string& fileName, bool stream) {
    static const char* const NAME = "clip";
    // A registry for this one clip, so the fixed name can't clash; the returned pointer keeps the
    // clip once the registry is gone.
    const lang::Ptr<game::Resources> registry = new game::Resources(nullptr);
    registry->createAudio(fileName, NAME, stream);
    return registry->getAudio(NAME);
}

ResourceScope::MediaLoaders defaultLoaders() {
    ResourceScope::MediaLoaders media;
    media.bitmapFont = [](gr::Context* context,
                          const std::string& fileName) -> lang::Ptr<ResourceScope::Font> {
        return new game::BitmapFont(context, fileName);
    };
    media.systemFont = [](gr::Context* context, const std::string& name, int size,
                          std::uint32_t argb) -> lang::Ptr<ResourceScope::Font> {
        const std::vector<std::string>& offered = game::SystemFont::getAvailableFontNames();
        const bool known = std::find(offered.begin(), offered.end(), name) != offered.end();
        // A face that isn't offered is replaced, so a font is still made on a machine without it.
        return new game::SystemFont(context, known ? name : FALLBACK_FACE, size, gr::Color(argb),
                                    game::SystemFont::NORMAL);
    };
    media.fontNames = [] { return game::SystemFont::getAvailableFontNames(); };
    media.audioClip = &loadBundleClip;
    return media;
}

ResourceScope::MediaLoaders& loaders() {
    static ResourceScope::MediaLoaders instance = defaultLoaders();
    return instance;
}

[[noreturn]] void throwNoLoader(const char* what, const std::string& name) {
    throw lang::Exception(lang::Format("No {0} loader is set to load \"{1}\"", what, name));
}

/// The bitmap font of the bundle file `fileName`, made by the loader set.
lang::Ptr<ResourceScope::Font> loadBitmapFont(const std::string& fileName) {
    if (!loaders().bitmapFont) {
        throwNoLoader("bitmap font", fileName);
    }
    return loaders().bitmapFont(host::getContext(), fileName);
}

/// The 0xAARRGGBB word of a font entry's "color": [R, G, B] with alpha 255, or [A, R, G, B]; opaque white
/// for no array or another length.
std::uint32_t fontColor(const util::JSON& entry) {
    if (!entry.hasArray("color")) {
        return 0xFFFFFFFFu;
    }
    const util::JSON::Elements& color = entry.getArray("color");
    // Each channel has to be 0 to 255, as it is shifted in without clamping. [255, 128, 0] gives
    // 0xFFFF8000 and [128, 255, 0, 0] gives 0x80FF0000.
    const auto channel = [&](std::size_t index) { return static_cast<std::uint32_t>(color[index].getInt()); };
    if (color.size() == 3) {
        return 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
    }
    if (color.size() == 4) {
        return channel(0) << 24 | channel(1) << 16 | channel(2) << 8 | channel(3);
    }
    return 0xFFFFFFFFu;
}

/// The face name of a font entry: its String "name", or the first of its Array "name" that the operating
/// system offers; empty otherwise.
std::string fontName(const util::JSON& entry) {
    if (entry.hasString("name")) {
        return entry.getString("name");
    }
    if (!entry.hasArray("name")) {
        return std::string();
    }
    const auto& names = loaders().fontNames;
    // Without a fontNames loader nothing counts as offered, so an array of names yields the empty
    // name.
    const std::vector<std::string> available = names ? names() : std::vector<std::string>();
    for (const util::JSON& name : entry.getArray("name")) {
        if (std::find(available.begin(), available.end(), name.getString()) != available.end()) {
            return name.getString();
        }
    }
    return std::string();
}

// The caller passes its own __LINE__, so the log points at the place that met the entry and not at
// this helper.
void warn(int line, const char* message) {
    lang::log::log("", __FILE__, "deserialize", line, lang::log::PRIORITY_WARNING, "%s", message);
}

} // namespace

void ResourceScope::setMediaLoaders(MediaLoaders media) {
    // loadAudioClip() calls this loader without testing it, so it must be set. The font loaders
    // may stay empty; a font that needs one then throws.
    if (!media.audioClip) {
        media.audioClip = &loadBundleClip;
    }
    // Replaces the whole set; loaders set before are not merged in.
    loaders() = std::move(media);
}

const ResourceScope::MediaLoaders& ResourceScope::mediaLoaders() {
    return loaders();
}

ResourceScope* ResourceScope::findNearest(const Entity* entity) {
    for (; entity; entity = entity->parent()) {
        for (const lang::Ptr<Component>& component : entity->components()) {
            // The exact type match is what makes the static_cast below valid.
            if (component->type() == TYPE) {
                return static_cast<ResourceScope*>(component.get());
            }
        }
    }
    return nullptr;
}

ResourceScope::ResourceScope() {
    registerToSystem(ResourceSystem::TYPE);
}

ResourceScope::~ResourceScope() {
    // Released from a copy: a manager may unref while releasing.
    const std::set<AssetRef> assets = m_assets;
    for (const AssetRef& asset : assets) {
        ResourceSystem::releaseAsset(asset, this);
    }
}

util::JSON ResourceScope::serialize() const {
    return m_document;
}

void ResourceScope::deserialize(const util::JSON& document) {
    // Kept whole, with the keys that are not read here, so serialize() returns those too.
    m_document = document;
    if (document.hasArray("systems")) {
        // Systems come first, so the sections below load with them already on the host.
        readSystems(document.get("systems"));
    }
    if (document.hasArray("sheets")) {
        for (const util::JSON& sheet : document.getArray("sheets")) {
            load(game::Sprite::assetType(), sheet.getString());
        }
    }
    if (document.hasArray("compos")) {
        for (const util::JSON& compo : document.getArray("compos")) {
            createCompositeInfo(compo.getString());
        }
    }
    if (document.hasArray("fonts")) {
        readFonts(document.get("fonts"));
    }
    if (document.hasArray("audioclips")) {
        readAudioClips(document.get("audioclips"));
    }
}

void ResourceScope::readSystems(const util::JSON& entries) {
    for (const util::JSON& entry : entries.getArray()) {
        const std::string& type = entry.getString("type");
        // Holds the new object until the host is given it. A null result and a component that is
        // no System both end in the exception below.
        const lang::Ptr<Component> component = host::getComponentFactory().create(type);
        auto* const system = dynamic_cast<System*>(component.get());
        if (!system) {
            throw lang::Exception(lang::Format("Failed to find system: \"{0}\"", type));
        }
        if (entry.hasObject("data")) {
            system->deserialize(entry.get("data"));
        }
        // A name lets two systems of one type be added under different keys. Without it the type
        // is the key, which is what createSystem() looks for.
        const lang::Identifier key =
            entry.hasString("name") ? lang::Identifier(entry.getString("name")) : system->type();
        host::addSystem(key, system);
    }
}

void ResourceScope::readFonts(const util::JSON& entries) {
    for (const util::JSON& entry : entries.getArray()) {
        const std::string& type = entry.getString("type");
        const std::string& id = entry.getString("id");
        // An ID is taken whether its font is loaded or just registered by file, and the first
        // entry wins.
        if (m_fonts.count(id) || m_bitmapFontFiles.count(id)) {
            warn(__LINE__, "Font with same ID already exists, preventing overwrite");
            continue;
        }
        lang::Ptr<Font> font;
        if (type == "bitmap") {
            const std::string& filename = entry.getString("filename");
            if (!loaders().bitmapFont) {
                throwNoLoader("bitmap font", filename);
            }
            {
                // a missing file fails the scene here, as a load would
                const io::BundleInputStream file(filename);
            }
            // Nothing but the file name is kept; getFont() makes the font when it is first asked
            // for.
            m_bitmapFontFiles[id] = filename;
            continue;
        } else if (type == "system") {
            const int size = entry.getInt("size");
            const std::uint32_t color = fontColor(entry);
            const std::string name = fontName(entry);
            if (!loaders().systemFont) {
                throwNoLoader("system font", name);
            }
            font = loaders().systemFont(host::getContext(), name, size, color);
        } else {
            // An entry of another type is passed over without a warning.
            continue;
        }
        m_fonts[id] = font;
    }
}

void ResourceScope::readAudioClips(const util::JSON& entries) {
    for (const util::JSON& entry : entries.getArray()) {
        const std::string& id = entry.getString("id");
        const bool stream = entry.getBool("stream");
        const std::string& filename = entry.getString("filename");
        // A clip that loaded as null doesn't count as present, so a later entry can still fill its
        // ID.
        if (getAudioClip(id)) {
            warn(__LINE__, "Audio clip with same ID already exists, preventing overwrite");
            continue;
        }
        // Not createAudioClip(), which would add a second record for an entry the document already
        // has.
        loadAudioClip(filename, id, stream);
    }
}

// Adds to the list under key, and starts an empty one where the document has nothing there or
// something other than an array.
void ResourceScope::appendRecord(const char* key, util::JSON record) {
    util::JSON& list = m_document[key];
    if (!list.isArray()) {
        list = util::JSON(util::JSON::Elements());
    }
    list.getArray().push_back(std::move(record));
}

System* ResourceScope::createSystem(const std::string& type) {
    const lang::Identifier key(type);
    // Asked first, so a second call for the same type adds neither a system nor a record.
    if (System* const existing = host::getSystem(key)) {
        return existing;
    }
    const lang::Ptr<Component> component = host::getComponentFactory().create(type);
    auto* const system = dynamic_cast<System*>(component.get());
    if (!system) {
        // A type that makes no system is answered with null here, where readSystems() throws.
        return nullptr;
    }
    util::JSON record;
    record["type"] = type;
    appendRecord("systems", std::move(record));
    host::addSystem(key, system);
    return system;
}

ResourceScope::Font* ResourceScope::createBitmapFont(const std::string& filename) {
    // The base name is the ID, so "a/title.fnt" and "b/title.fnt" share one font: the second call
    // returns the one made from the first file. getFont() also loads a font that was just
    // registered.
    const std::string id = io::PathName(filename).basename();
    if (Font* registered = getFont(id)) {
        return registered;
    }
    // Loaded before the record is made, so a load that throws leaves the document unchanged.
    const lang::Ptr<Font> font = loadBitmapFont(filename);
    util::JSON record;
    record["id"] = id;
    record["type"] = "bitmap";
    record["filename"] = filename;
    appendRecord("fonts", std::move(record));
    m_fonts[id] = font;
    return font.get();
}

ResourceScope::AudioClip* ResourceScope::loadAudioClip(const std::string& filename, const std::string& id,
                                                       bool stream) {
    // The new clip is loaded before the map is touched: if the loader throws, the old clip stays
    // and no empty entry appears.
    const lang::Ptr<AudioClip> clip = loaders().audioClip(filename, stream);
    lang::Ptr<AudioClip>& entry = m_audioClips[id];
    if (entry) {
        if (auto* const audio = dynamic_cast<AudioSystem*>(host::getSystem(AudioSystem::TYPE))) {
            // Stopped while the map still holds the old clip, since the assignment below may free
            // it.
            audio->getAudioOutput()->stopClip(entry.get());
        }
    }
    entry = clip;
    return clip.get();
}

ResourceScope::AudioClip* ResourceScope::createAudioClip(const std::string& filename, const std::string& id,
                                                         bool stream) {
    AudioClip* const clip = loadAudioClip(filename, id, stream);
    util::JSON record;
    record["id"] = id;
    record["stream"] = stream;
    record["filename"] = filename;
    appendRecord("audioclips", std::move(record));
    return clip;
}

// Stores nothing but a non-empty object. For a file that is no sheet or has no composite info, the
// map is unchanged, so the result is what an earlier call stored, or null.
util::JSON* ResourceScope::createCompositeInfo(const std::string& filename) {
    if (resource::isSheetFile(filename)) {
        const lang::Ptr<util::JSON> info = resource::createSheetLoader(filename)->loadCompositeInfo(filename);
        if (info && info->isObject() && !info->getObject().empty()) {
            m_compositeInfos[filename] = info;
        }
    }
    return getCompositeInfo(filename);
}

// Loads a registered bitmap font on first request and moves its ID from the file map to the font
// map, which is why a const call changes both. If the load throws, the file stays registered and
// the next call tries again.
ResourceScope::Font* ResourceScope::getFont(const std::string& id) const {
    const auto found = m_fonts.find(id);
    if (found != m_fonts.end()) {
        return found->second.get();
    }
    const auto registered = m_bitmapFontFiles.find(id);
    if (registered == m_bitmapFontFiles.end()) {
        return nullptr;
    }
    const std::string filename = registered->second;
    const lang::Ptr<Font> font = loadBitmapFont(filename);
    // Erased by ID and not through the iterator, which was taken before the load ran.
    m_bitmapFontFiles.erase(id);
    m_fonts[id] = font;
    return font.get();
}

ResourceScope::AudioClip* ResourceScope::getAudioClip(const std::string& id) const {
    const auto found = m_audioClips.find(id);
    return found == m_audioClips.end() ? nullptr : found->second.get();
}

util::JSON* ResourceScope::getCompositeInfo(const std::string& filename) const {
    const auto found = m_compositeInfos.find(filename);
    return found == m_compositeInfos.end() ? nullptr : found->second.get();
}

void ResourceScope::load(const lang::Identifier& assetType, const std::string& name) {
    ResourceSystem::load(*this, assetType, name);
}

resource::AssetBase* ResourceScope::get(const lang::Identifier& assetType, const lang::Identifier& id) {
    return ResourceSystem::get(*this, assetType, id);
}

game::Sprite* ResourceScope::getSprite(const std::string& name) {
    resource::AssetBase* const record = get(game::Sprite::assetType(), lang::Identifier(name));
    // The cast relies on get() having been asked for the sprite asset type; without a record the
    // answer is null.
    return record ? static_cast<game::Sprite*>(record->object()) : nullptr;
}

ResourceSystem* ResourceScope::getResourceSystem() const {
    return dynamic_cast<ResourceSystem*>(host::getSystem(ResourceSystem::TYPE));
}

} // namespace ecs
