#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <util/JSON.h>

namespace ecs {

/// Marks the entity that hears: it joins ecs::AudioSystem, which keeps the listener that joined last. It has
/// no properties: its scene "data" is neither read nor written back. Created by name as
/// "ecs::AudioListener".
class AudioListener : public Component {
public:
    static inline const TypeIdentifier TYPE{"ecs::AudioListener"};

    AudioListener();
    ~AudioListener() override;

    lang::Identifier type() const override { return TYPE; }

    /// Null.
    util::JSON serialize() const override;
    /// Ignores `data`.
    void deserialize(const util::JSON& data) override;
};

} // namespace ecs
