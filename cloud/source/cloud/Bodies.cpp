/*
 * Supplies the header lines and the bytes of a request body in several forms: URL-encoded form
 * data, ready-made protobuf bytes, and a wrapper that asks another Body for both.
 */
#include <cloud/Body.h>
#include <cloud/CompressGzip.h>
#include <cloud/FormDataBody.h>
#include <cloud/ProtoBufBody.h>

namespace nimbl {

Body::~Body() = default;

FormDataBody::FormDataBody(const FormData& form) : m_form(form) {}

std::set<std::string> FormDataBody::getHeaders() const {
    return {"Content-type: application/x-www-form-urlencoded"};
}

// Encoded anew on each call from the pairs given at construction.
std::string FormDataBody::getBody() const {
    return m_form.to_url_encoded_string();
}

ProtoBufBody::ProtoBufBody(const std::string& bytes) : m_bytes(bytes) {}

std::set<std::string> ProtoBufBody::getHeaders() const {
    return {"Content-Type: application/protobuf"};
}

// The bytes go out unchanged; zero bytes survive because std::string keeps its length.
std::string ProtoBufBody::getBody() const {
    return m_bytes;
}

CompressGzip::CompressGzip(const Body& body) : m_body(body) {}

std::set<std::string> CompressGzip::getHeaders() const {
    std::set<std::string> headers = m_body.getHeaders();
    headers.insert("Content-Encoding: gzip");
    return headers;
}

std::string CompressGzip::getBody() const {
    return m_body.getBody();
}

} // namespace nimbl
