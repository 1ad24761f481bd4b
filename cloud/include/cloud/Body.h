#pragma once

#include <set>
#include <string>

namespace nimbl {

/// The content of a request: the header lines that describe it and its bytes. A nimbl::Request takes both
/// with operator<<.
class Body {
public:
    virtual ~Body();

    /// Whole header lines ("Content-Type: application/protobuf").
    virtual std::set<std::string> getHeaders() const = 0;

    /// The body bytes.
    virtual std::string getBody() const = 0;
};

} // namespace nimbl
