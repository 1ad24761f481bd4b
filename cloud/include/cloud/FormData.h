#pragma once

#include <string>
#include <utility>
#include <vector>

namespace nimbl {

/// The fields of a form: (key, value) pairs in order, a key possibly more than once.
///
/// ```
/// nimbl::FormData form;
/// form.append("a", "1 2");
/// form.append("b", "");
/// form.to_url_encoded_string(); // "a=1%202&b="
/// ```
class FormData {
public:
    using Pair = std::pair<std::string, std::string>;

    /// Adds the pair at the end.
    void append(const std::string& key, const std::string& value);

    /// Sets the value of every pair with `key`; appends the pair when there is none.
    void update(const std::string& key, const std::string& value);

    /// The pairs in order as "key=value" joined by "&", keys and values percent-encoded
    /// (nimbl::Utils::URLEncode); an empty form gives an empty text.
    std::string to_url_encoded_string() const;

    /// The pairs in order.
    const std::vector<Pair>& pairs() const { return m_pairs; }

private:
    std::vector<Pair> m_pairs;
};

} // namespace nimbl
