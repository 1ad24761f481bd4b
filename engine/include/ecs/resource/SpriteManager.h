#pragma once

#include <array>
#include <cstdint>
#include <ecs/resource/AssetBase.h>
#include <ecs/resource/Manager.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <map>
#include <utility>
#include <vector>

namespace ecs::resource {

/// The asset manager of sprites (asset type game::Sprite::assetType()). Scopes load whole sprite sheets
/// through it, by file name, but the assets it hands out are the single sprites, found by sprite name across
/// every loaded sheet. Each sheet file is read once, by the sheet loader of its extension (".dat" or ".json",
/// see ecs/resource/SheetLoaders.h), and unloaded at the first collect after no scope uses any of its
/// sprites. A sprite name that no loaded sheet provides gets a placeholder: a 16 x 16 sprite with its pivot
/// at (8, 8) on a small checker image.
///
/// Main thread only; the render context must exist before the first placeholder is made.
class SpriteManager : public Manager {
public:
    using Record = Asset<game::Sprite>;
    using Sheets = std::map<lang::Identifier, lang::Ptr<game::SpriteSheet>>;
    using Records = std::map<lang::Identifier, Record>;
    /// The placeholder image: 16 x 16 pixels of 4 bytes (A8B8G8R8), rows from the top.
    using MissingImage = std::array<std::uint8_t, 16 * 16 * 4>;

    SpriteManager();
    ~SpriteManager() override;

    /// Loads the sheet file `name` unless it is loaded already, and makes `scope` a user of every sprite of
    /// the sheet (ecs::ResourceScope::get). A sprite whose name is taken already, by another sheet or by a
    /// placeholder, logs the ERROR "Scope attached to "%s" is trying to load sprite "%s" but it has already
    /// been loaded by:" under the tag "SpriteManager" (with the scope's entity name, or "<deserializing>")
    /// and takes the name over; the scopes that used the name go on using it.
    /// @throws as createSheet; nothing is recorded then, and a later load tries again.
    void load(ResourceScope& scope, const lang::Identifier& name) override;
    /// Gives the sheet `name` up for `scope`: releases each of its sprites that the scope uses, drops the
    /// sheet's sprite records and the sheet. Nothing happens for a sheet that is not loaded.
    void unload(ResourceScope& scope, const lang::Identifier& name) override;
    /// A record, kept until the manager is destroyed, of a placeholder sprite named `id` on the missing
    /// sheet.
    AssetBase* createPlaceholder(const lang::Identifier& id) override;
    /// The record of the sprite named `id`, or null.
    AssetBase* find(const lang::Identifier& id) override;
    /// Unloads every loaded sheet none of whose sprites any scope uses, logging INFO "Unloading %s" with the
    /// sheet's file name under the tag "SpriteManager"; the sheet's sprite records go with it.
    void collect() override;

    /// Reads the sheet file `name` with the loader of its extension and the host's render context.
    /// @throws lang::Exception naming the file for an extension other than ".dat" or ".json"; the loader's
    ///         exceptions for a file it cannot read or parse.
    lang::Ptr<game::SpriteSheet> createSheet(const lang::Identifier& name);
    /// The sheet of the placeholders, made on first use over a 16 x 16 image of missingImage() that the
    /// host's render context makes (no image when there is no context).
    game::SpriteSheet* getMissingSheet();

    /// Whether `sprite` is one of the placeholders of names no loaded sheet provides.
    bool isPlaceholder(const game::Sprite& sprite) const {
        return m_missingSheet && sprite.getSheet() == m_missingSheet.get();
    }
    /// The loaded sheets by file name.
    const Sheets& sheets() const { return m_sheets; }
    /// The sprite records by sprite name.
    const Records& records() const { return m_sprites; }

    /// The picture of the placeholder sheet: an 8 x 8 grid of 2 x 2-pixel cells.
    static const MissingImage& missingImage();

private:
    Sheets m_sheets;
    Records m_sprites;
    lang::Ptr<game::SpriteSheet> m_missingSheet;
    std::vector<std::pair<const game::SpriteSheet*, int>> m_totals; // collect's use count per sheet
};

} // namespace ecs::resource
