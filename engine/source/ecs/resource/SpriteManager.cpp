/*
 * Loads sprite sheets and serves their sprites by name. Loading registers a record for each sprite
 * of a sheet and fetches each one through the scope; unloading releases what that scope holds and
 * drops the sheet, while collect drops sheets whose sprites are no longer in use. A sprite name
 * can pass from one sheet to another, so records are erased only after comparing the sprite itself
 * and not just its name. Names without a sprite can be given a placeholder cut from a generated
 * image.
 */
#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/ResourceSystem.h>
#include <ecs/resource/SheetLoaders.h>
#include <ecs/resource/SpriteManager.h>
#include <gr/Context.h>
#include <lang/Exception.h>
#include <lang/Log.h>

namespace ecs::resource {
namespace {

// Works in 8 by 8 blocks of 2 by 2 pixels. Each corner block has a colour of its own, so the
// corners can be told apart, and the other blocks alternate like a chessboard. Pixel (5, 2) lies
// in column 2 and row 1; the sum 3 is odd, so it gets the first of the two board colours.
SpriteManager::MissingImage makeMissingImage() {
    SpriteManager::MissingImage pixels{};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int column = x / 2;
            const int row = y / 2;
            std::array<std::uint8_t, 4> bytes;
            if (column == 0 && row == 0) {
                bytes = {0x00, 0xFF, 0x00, 0x7F};
            } else if (column == 7 && row == 0) {
                bytes = {0x00, 0xFF, 0xFF, 0x7F};
            } else if (column == 0 && row == 7) {
                bytes = {0xFF, 0x00, 0xFF, 0x7F};
            } else if (column == 7 && row == 7) {
                bytes = {0xFF, 0xFF, 0xFF, 0x7F};
            } else if ((column + row) % 2 == 1) {
                bytes = {0x55, 0x55, 0xAA, 0x7F};
            } else {
                bytes = {0xAA, 0x55, 0x55, 0x7F};
            }
            // Pixels are stored row by row with four bytes each: pixel (5, 2) starts at (2 * 16 +
            // 5) * 4 = 148.
            std::copy(bytes.begin(), bytes.end(), pixels.begin() + (y * 16 + x) * 4);
        }
    }
    return pixels;
}

} // namespace

SpriteManager::SpriteManager() = default;
SpriteManager::~SpriteManager() = default;

const SpriteManager::MissingImage& SpriteManager::missingImage() {
    static const MissingImage pixels = makeMissingImage();
    return pixels;
}

void SpriteManager::load(ResourceScope& scope, const lang::Identifier& name) {
    const lang::Identifier type = game::Sprite::assetType();
    const auto loaded = m_sheets.find(name);
    if (loaded != m_sheets.end()) {
        // The sheet is not read a second time, but this scope still has to fetch each sprite for
        // itself.
        for (const auto& [spriteName, sprite] : loaded->second->getSprites()) {
            scope.get(type, lang::Identifier(spriteName));
        }
        return;
    }
    // Throws when the sheet can't be made, at a point where neither map has changed.
    const lang::Ptr<game::SpriteSheet> sheet = createSheet(name);
    m_sheets[name] = sheet;
    for (const auto& [spriteName, sprite] : sheet->getSprites()) {
        const lang::Identifier id(spriteName);
        const auto taken = m_sprites.find(id);
        if (taken != m_sprites.end()) {
            const Entity* const entity = scope.getEntity();
            lang::log::log("SpriteManager", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Scope attached to \"%s\" is trying to load sprite \"%s\" but it has already been "
                           "loaded by:",
                           entity ? entity->name().c_str() : "<deserializing>", spriteName.c_str());
            // Replaced in place, because find() and createPlaceholder() hand out pointers to the
            // records in this map.
            taken->second.replace(sprite.get());
        } else {
            m_sprites.emplace(id, Record(sprite.get()));
        }
        // Comes after the record is stored, so that a lookup by this name has something to find.
        scope.get(type, id);
    }
}

void SpriteManager::unload(ResourceScope& scope, const lang::Identifier& name) {
    const auto loaded = m_sheets.find(name);
    if (loaded == m_sheets.end()) {
        return;
    }
    // Keeps the sheet alive while the loop walks its sprites, even if a release should remove it
    // from m_sheets.
    const lang::Ptr<game::SpriteSheet> sheet = loaded->second;
    const lang::Identifier type = game::Sprite::assetType();
    for (const auto& [spriteName, sprite] : sheet->getSprites()) {
        const ResourceScope::AssetRef asset(type, lang::Identifier(spriteName));
        // Sprites this scope doesn't refer to are not released on its behalf.
        if (scope.assetReferences().count(asset)) {
            ResourceSystem::releaseAsset(asset, &scope);
            scope.unref(asset);
        }
        const auto record = m_sprites.find(asset.second);
        // The record may by now hold a sprite of the same name from another sheet, and then it has
        // to stay.
        if (record != m_sprites.end() && record->second.get() == sprite.get()) {
            m_sprites.erase(record);
        }
    }
    // Erased by name and not through the iterator, which would be invalid if the entry had gone in
    // the meantime.
    m_sheets.erase(name);
}

AssetBase* SpriteManager::createPlaceholder(const lang::Identifier& id) {
    // The sprite covers the whole 16 by 16 image and carries the requested id as its name. When a
    // sheet with a sprite of that name is loaded later, load puts the real sprite into the same
    // record.
    game::Sprite* const sprite =
        getMissingSheet()->createSprite(id.text(), 0, 0, 16, 16, 8, 8, game::Sprite::ROTATION_NONE);
    Record& record = m_sprites[id];
    record = Record(sprite);
    return &record;
}

AssetBase* SpriteManager::find(const lang::Identifier& id) {
    const auto found = m_sprites.find(id);
    return found == m_sprites.end() ? nullptr : &found->second;
}

// Lists the loaded sheets with a total of 0, adds the use counts of their sprites to it and erases
// the sheets still at 0. A sheet stays or goes as a whole: sprites with counts of 0, 2 and 1 total
// 3, so all three stay loaded.
void SpriteManager::collect() {
    // Rebuilt on every run. The entries are plain pointers that may outlive the sheets erased
    // below, so they must not be followed afterwards.
    m_totals.clear();
    for (const auto& [name, sheet] : m_sheets) {
        m_totals.emplace_back(sheet.get(), 0);
    }
    // Sorted by address for the binary search in totalOf. The totals are all 0 at this point and
    // don't affect the order.
    std::sort(m_totals.begin(), m_totals.end());
    // The total of a loaded sheet; end() for a sheet that is not loaded here.
    const auto totalOf = [this](const game::SpriteSheet* sheet) {
        const auto total = std::lower_bound(m_totals.begin(), m_totals.end(), sheet,
                                            [](const std::pair<const game::SpriteSheet*, int>& entry,
                                               const game::SpriteSheet* key) { return entry.first < key; });
        return total != m_totals.end() && total->first == sheet ? total : m_totals.end();
    };
    for (const auto& [id, record] : m_sprites) {
        const game::Sprite* const sprite = record.get();
        const game::SpriteSheet* const sheet = sprite ? sprite->getSheet() : nullptr;
        const auto total = sheet ? totalOf(sheet) : m_totals.end();
        // Placeholders belong to the missing sheet, which is not listed in m_sheets, so they are
        // not counted and their records are left alone.
        if (total != m_totals.end()) {
            total->second += record.useCount();
        }
    }
    for (auto loaded = m_sheets.begin(); loaded != m_sheets.end();) {
        const game::SpriteSheet* const sheet = loaded->second.get();
        // Each sheet in m_sheets was listed above, and m_totals does not shrink during this loop,
        // so totalOf finds an entry that can be dereferenced.
        if (totalOf(sheet)->second != 0) {
            ++loaded;
            continue;
        }
        for (const auto& [spriteName, sprite] : sheet->getSprites()) {
            // Only the sheet's own records: a name another sheet took over stays with that sheet.
            const auto record = m_sprites.find(lang::Identifier(spriteName));
            if (record != m_sprites.end() && record->second.get() == sprite.get()) {
                m_sprites.erase(record);
            }
        }
        // Logged before the erase, which destroys the name. The erase then returns the next entry,
        // so the loop goes on with a valid iterator.
        lang::log::log("SpriteManager", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "Unloading %s", loaded->first.text().c_str());
        loaded = m_sheets.erase(loaded);
    }
}

// Does not return null: an unsupported extension throws in createSheetLoader, and a loader that
// yields no sheet leads to the exception here.
lang::Ptr<game::SpriteSheet> SpriteManager::createSheet(const lang::Identifier& name) {
    const std::string& file = name.text();
    const lang::Ptr<game::SheetLoader> loader = createSheetLoader(file);
    lang::Ptr<game::SpriteSheet> sheet = loader->loadSheet(host::getContext(), file);
    if (!sheet) {
        throw lang::Exception(lang::Format("Sprite sheet \"{0}\" could not be loaded", file));
    }
    return sheet;
}

game::SpriteSheet* SpriteManager::getMissingSheet() {
    // Made on first use and kept for later placeholders. Without a context or an image, the sheet
    // is made around a null image.
    if (!m_missingSheet) {
        gr::Context* const context = host::getContext();
        lang::Ptr<gr::Image> image;
        if (context) {
            image = context->createImage(16, 16, 1, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        }
        if (image) {
            image->blt(0, 0, missingImage().data(), 64, 0, 16, 16, img::SurfaceFormat::A8B8G8R8);
        }
        m_missingSheet = new game::SpriteSheet(image.get());
    }
    return m_missingSheet.get();
}

} // namespace ecs::resource
