#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace ecs::resource {

/// The record an asset manager keeps per asset: the asset itself and its use count, the number of resource
/// scopes that fetched it (ecs::ResourceSystem::get) and have not released it. The use count is separate from
/// the record's own reference count.
///
/// Records are handed out as borrowed pointers: the manager keeps them, and they stay valid until the manager
/// drops them (see the manager's collect) or is destroyed.
class AssetBase : public lang::Object {
public:
    /// No asset, use count 0.
    AssetBase() = default;
    /// Holds `asset`, use count 0.
    explicit AssetBase(lang::Object* asset) : m_asset(asset) {}

    /// The asset, or null.
    lang::Object* object() const { return m_asset.get(); }
    /// Holds `asset` in place of the present one; the use count stays, since the scopes that use the asset's
    /// id go on using it.
    void replace(lang::Object* asset) { m_asset = asset; }

    /// How many resource scopes use the asset.
    int useCount() const { return m_useCount; }
    /// One more scope uses the asset.
    void addUse() { ++m_useCount; }
    /// One scope fewer uses the asset.
    void removeUse() { --m_useCount; }

protected:
    lang::Ptr<lang::Object> m_asset;

private:
    int m_useCount = 0;
};

/// The record of an asset of type T, which derives from lang::Object.
template <class T>
class Asset : public AssetBase {
public:
    Asset() = default;
    explicit Asset(T* asset) : AssetBase(asset) {}

    /// The asset, or null.
    T* get() const { return static_cast<T*>(m_asset.get()); }
};

} // namespace ecs::resource
