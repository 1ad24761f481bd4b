#pragma once

#include <lang/FastDelegate.h>
#include <map>

namespace lang {

/// A registry from a key to the creator of a product.
///
/// Creating by an unregistered key gives the null product (a null lang::Ptr
/// or a null pointer) and leaves reporting the failure to the caller.
///
/// ```
/// lang::Factory<lang::Ptr<Component>, std::string> components;
/// components.registerCreator("ecs::Sprite", &createSprite);
/// lang::Ptr<Component> sprite = components.create("ecs::Sprite");
/// ```
template <class Product, class Key, class Creator = FastDelegate0<Product>>
class Factory {
public:
    /// Stores `creator` under `key`, replacing any creator stored there before.
    void registerCreator(const Key& key, const Creator& creator) { m_creators[key] = creator; }

    /// The product of the creator stored under `key`, or `Product()` when none is.
    Product create(const Key& key) const {
        auto found = m_creators.find(key);
        return found == m_creators.end() ? Product() : found->second();
    }

private:
    std::map<Key, Creator> m_creators;
};

} // namespace lang
