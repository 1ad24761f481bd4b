#pragma once

#include <cloud/Body.h>
#include <cloud/FormData.h>

namespace nimbl {

/// A form as a request body: "Content-type: application/x-www-form-urlencoded" and the percent-encoded pairs.
class FormDataBody : public Body {
public:
    /// Keeps a copy of `form`.
    explicit FormDataBody(const FormData& form);

    std::set<std::string> getHeaders() const override;
    std::string getBody() const override;

private:
    FormData m_form;
};

} // namespace nimbl
