#pragma once

#include <audio/AudioClip.h>
#include <cstdint>
#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <functional>
#include <game/IFont.h>
#include <lang/Identifier.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <set>
#include <string>
#include <util/JSON.h>
#include <utility>
#include <vector>

namespace gr {
class Context;
}

namespace game {
class Sprite;
}

namespace ecs {

class Entity;
class ResourceSystem;
class System;

namespace resource {
class AssetBase;
}

/// Owns what a subtree of the scene loaded: the systems its scene data names, sprite sheets, composite-sprite
/// descriptions, fonts and sound clips. Components below its entity find it by climbing the tree
/// (findNearest) and ask it for sprites, bundles, fonts and clips.
///
/// Everything is loaded when the component's "data", the scope document, is read (deserialize):
///
/// ```
/// {"type": "ecs::ResourceScope", "data": {
///     "systems": [{"type": "ecs::AudioSystem", "data": {"channels": 2}}],
///     "sheets": ["data/ui.json"],
///     "compos": ["data/hero.json"],
///     "fonts": [{"type": "bitmap", "id": "big", "filename": "data/big.dat"},
///               {"type": "system", "id": "body", "size": 14, "color": [255, 0, 0], "name": ["Avenir",
///               "Sans"]}],
///     "audioclips": [{"id": "click", "stream": false, "filename": "data/audio/click.wav"}]}}
/// ```
///
/// Sheets, bundles and other assets of the asset managers are shared process-wide; the scope counts as one
/// user of each asset it fetched (get) until it is destroyed. Fonts, clips and composite descriptions belong
/// to the scope alone. Systems go to the host and stay there.
///
/// Fonts and clips are made through the media loaders (setMediaLoaders). The application wires the font
/// loaders to its font library; clips are decoded from the bundle by audio::AudioReader unless a clip
/// loader of its own is set.
///
/// Main thread only.
class ResourceScope : public Component {
public:
    static inline const TypeIdentifier TYPE{"ecs::ResourceScope"};

    /// A font as the scope keeps it.
    using Font = game::IFont;
    /// A sound clip as the scope keeps it.
    using AudioClip = audio::AudioClip;
    /// An asset of an asset manager: (asset type, asset id).
    using AssetRef = std::pair<lang::Identifier, lang::Identifier>;

    /// How scopes make fonts and clips. A font loader that is not set makes the operation that needs it
    /// throw lang::Exception; a clip loader that is not set stands for the default one. The loaders start
    /// set: game::BitmapFont, game::SystemFont (a face the system lacks, or none, gives "DejaVu Sans"),
    /// game::SystemFont::getAvailableFontNames and the default clip loader.
    struct MediaLoaders {
        /// The bitmap font of a bundle file.
        std::function<lang::Ptr<Font>(gr::Context* context, const std::string& fileName)> bitmapFont;
        /// An operating-system font of a face name, a pixel size and a colour 0xAARRGGBB.
        std::function<lang::Ptr<Font>(gr::Context* context, const std::string& name, int size,
                                      std::uint32_t argb)>
            systemFont;
        /// The names of the font faces the operating system offers.
        std::function<std::vector<std::string>()> fontNames;
        /// A clip of a bundle file: decoded while it plays when `stream`, decoded whole at once otherwise.
        /// The default opens the bundle file and reads it with audio::AudioReader in the format its
        /// extension names, as game::Resources::createAudio does; it throws io::IOException for a file that
        /// cannot be opened and the reader's exceptions for one it cannot decode.
        std::function<lang::Ptr<AudioClip>(const std::string& fileName, bool stream)> audioClip;
    };

    /// Sets the loaders of every scope; an empty clip loader restores the default.
    static void setMediaLoaders(MediaLoaders loaders);
    /// The loaders set.
    static const MediaLoaders& mediaLoaders();

    /// The scope nearest to `entity`: the first component of type TYPE of the entity, in component order,
    /// else of its parent, and so on up; null when there is none.
    static ResourceScope* findNearest(const Entity* entity);

    /// An empty scope, joining "ecs::ResourceSystem" while attached.
    ResourceScope();
    /// Releases each fetched asset (ecs::ResourceSystem::releaseAsset), then the fonts, clips and
    /// descriptions. Systems stay in the host; clips still playing go on.
    ~ResourceScope() override;

    lang::Identifier type() const override { return TYPE; }

    /// A copy of the stored document: the last one read, with the records of the create operations.
    util::JSON serialize() const override;
    /// Stores `document` and loads what it names, in this order:
    /// - "systems": each {"type", "data", "name"} is made by the component factory, given its "data" (an
    ///   Object) through its deserialize, and added to the host under "name" or, without one, its type;
    ///   an unknown type throws lang::Exception "Failed to find system: "<type>"" and the rest is not read;
    /// - "sheets": each file name is loaded as sprite assets (load of "game::Sprite");
    /// - "compos": createCompositeInfo of each file name;
    /// - "fonts": {"type": "bitmap", "id", "filename"} or {"type": "system", "id", "size", "color", "name"};
    ///   an id registered already logs the WARNING "Font with same ID already exists, preventing
    ///   overwrite" (empty tag) and the entry is skipped; other types load nothing. A bitmap font's file
    ///   must open here, but the font is loaded when it is first asked for (getFont), so that a scene's
    ///   start does not wait for fonts its first frame does not show;
    /// - "audioclips": {"id", "stream", "filename"}; an id registered already logs the WARNING "Audio clip
    ///   with same ID already exists, preventing overwrite" (empty tag) and the entry is skipped.
    /// Fonts, clips and systems read from the document are not recorded again: serialize returns the
    /// document as given (plus later create records).
    /// @throws util::JSON::JSONException for a required member that is missing or of another type;
    ///         the loaders' and the asset managers' exceptions. What was loaded before stays.
    void deserialize(const util::JSON& document) override;

    /// The host's system under the identifier of `type`; when there is none, makes one with the component
    /// factory, adds it to the host and appends {"type": type} to "systems" of the stored document.
    /// @return the system, held by the host; null when the factory does not know the type.
    System* createSystem(const std::string& type);
    /// The font registered under the base name of `filename` (no folder, no extension); when there is none,
    /// loads it as a bitmap font, registers it and appends {"id", "type": "bitmap", "filename"} to "fonts".
    /// @return the font, held by the scope.
    Font* createBitmapFont(const std::string& filename);
    /// Loads a clip and registers it under `id`, replacing a clip of that id (whose playing instances are
    /// stopped through the host's ecs::AudioSystem, when there is one), and appends {"id", "stream",
    /// "filename"} to "audioclips".
    /// @return the clip, held by the scope.
    AudioClip* createAudioClip(const std::string& filename, const std::string& id, bool stream);
    /// Reads the composite-sprite description of a ".json" or ".dat" file through the sheet loader of its
    /// extension and keeps it under the file name when it is a non-empty Object. Other extensions read
    /// nothing.
    /// @return the description kept under the file name, held by the scope, or null.
    util::JSON* createCompositeInfo(const std::string& filename);

    /// The font registered in this scope under `id`, or null; other scopes are not asked. A bitmap font
    /// registered by deserialize is loaded by its first getFont.
    /// @throws what the bitmap font's loader throws for its file.
    Font* getFont(const std::string& id) const;
    /// The clip registered in this scope under `id`, or null; other scopes are not asked.
    AudioClip* getAudioClip(const std::string& id) const;
    /// The composite-sprite description kept under `filename`, or null.
    util::JSON* getCompositeInfo(const std::string& filename) const;

    /// Has the asset manager of `assetType` load `name` for this scope (ecs::ResourceSystem::load).
    void load(const lang::Identifier& assetType, const std::string& name);
    /// load(T::assetType(), name).
    template <class T>
    void load(const std::string& name) {
        load(T::assetType(), name);
    }
    /// The record of the asset (ecs::ResourceSystem::get): the loaded one, else a placeholder; the first call
    /// for a pair makes this scope a user of the asset. Null when no manager serves the type.
    resource::AssetBase* get(const lang::Identifier& assetType, const lang::Identifier& id);
    /// The sprite of get("game::Sprite", name): the loaded sprite or a 16 x 16 placeholder; null when no
    /// manager serves sprites.
    game::Sprite* getSprite(const std::string& name);

    /// The assets this scope uses, in order.
    const std::set<AssetRef>& assetReferences() const { return m_assets; }
    /// Records `asset` among the assets this scope uses. @return false when it was recorded already.
    bool addAssetReference(const AssetRef& asset) { return m_assets.insert(asset).second; }
    /// Forgets `asset` without releasing it; for a manager that unloads the asset for this scope.
    void unref(const AssetRef& asset) { m_assets.erase(asset); }

    /// The host's resource system, or null.
    ResourceSystem* getResourceSystem() const;

private:
    /// Loads a clip and registers it under `id`, stopping the old clip's instances.
    AudioClip* loadAudioClip(const std::string& filename, const std::string& id, bool stream);
    /// Appends `record` to the Array `key` of the stored document.
    void appendRecord(const char* key, util::JSON record);
    void readSystems(const util::JSON& entries);
    void readFonts(const util::JSON& entries);
    void readAudioClips(const util::JSON& entries);

    mutable std::map<std::string, lang::Ptr<Font>> m_fonts;
    /// The files of the bitmap fonts registered but not loaded yet, by id.
    mutable std::map<std::string, std::string> m_bitmapFontFiles;
    std::map<std::string, lang::Ptr<AudioClip>> m_audioClips;
    std::map<std::string, lang::Ptr<util::JSON>> m_compositeInfos;
    util::JSON m_document;
    std::set<AssetRef> m_assets;
};

} // namespace ecs
