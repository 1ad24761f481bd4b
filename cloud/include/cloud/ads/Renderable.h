#pragma once

#include <string>

namespace nimbl::ads {

/// The downloaded content of an ad that the application draws itself.
struct Renderable {
    /// The value of the content's "Content-Type" header line, trimmed; empty when the reply had none.
    std::string contentType;
    /// The downloaded bytes.
    std::string content;
};

} // namespace nimbl::ads
