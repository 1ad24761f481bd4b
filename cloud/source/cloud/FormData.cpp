/*
 * Keeps form fields as an ordered list of pairs, in which a key may occur more than once, and
 * encodes them in that order.
 */
#include <cloud/FormData.h>
#include <cloud/Utils.h>

namespace nimbl {

void FormData::append(const std::string& key, const std::string& value) {
    m_pairs.emplace_back(key, value);
}

// Replaces every pair with this key: a=1, b=2, a=3 updated with a=9 becomes a=9, b=2, a=9.
void FormData::update(const std::string& key, const std::string& value) {
    bool found = false;
    for (Pair& pair : m_pairs) {
        if (pair.first == key) {
            pair.second = value;
            found = true;
        }
    }
    if (!found)
        append(key, value);
}

std::string FormData::to_url_encoded_string() const {
    std::string text;
    for (const Pair& pair : m_pairs)
        text = Utils::urlEncodePairs(std::move(text), pair);
    return text;
}

} // namespace nimbl
