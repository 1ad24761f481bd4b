#pragma once

#include <ecs/animation/Playback.h>
#include <lang/Object.h>
#include <string>

namespace ecs::animation {

class Control;

/// Something an ecs::animation::Interface animates: it takes the states of the controls that play on it
/// and writes their values into what it stands for. See ecs::animation::EntityTarget.
class Target : public lang::Object {
public:
    ~Target() override;

    /// The name that the clips' timelines are grouped by.
    virtual const std::string& name() const = 0;
    /// Takes the states of `control`'s timelines for this target.
    virtual void startControl(Control* control) = 0;
    /// Drops the states of `control`; what was written stays.
    virtual void stopControl(Control* control) = 0;
    /// Writes the current values, for `event`.
    virtual void apply(ApplyEvent event) = 0;
};

} // namespace ecs::animation
