#pragma once

#include <cloud/Body.h>

namespace nimbl {

/// Labels a body whose bytes are already gzip-compressed: the inner body's header lines plus
/// "Content-Encoding: gzip", and its bytes unchanged. It compresses nothing itself.
class CompressGzip : public Body {
public:
    /// Refers to `body`, which must outlive this decorator.
    explicit CompressGzip(const Body& body);

    std::set<std::string> getHeaders() const override;
    std::string getBody() const override;

private:
    const Body& m_body;
};

} // namespace nimbl
