#pragma once

#include <lang/Throwable.h>

namespace lang {

/// The exception every engine library throws for general errors; libraries
/// derive their own kinds from it.
class Exception : public Throwable {
public:
    using Throwable::Throwable;
};

} // namespace lang
