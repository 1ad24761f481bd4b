#pragma once

#include <cloud/Body.h>

namespace nimbl {

/// Serialised protocol-buffer bytes as a request body: "Content-Type: application/protobuf" and the bytes
/// unchanged.
class ProtoBufBody : public Body {
public:
    /// Keeps a copy of `bytes`.
    explicit ProtoBufBody(const std::string& bytes);

    std::set<std::string> getHeaders() const override;
    std::string getBody() const override;

private:
    std::string m_bytes;
};

} // namespace nimbl
