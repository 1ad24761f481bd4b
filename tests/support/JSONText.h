#pragma once

// JSON values written as text in tests, and values read from and written to such text.

#include <string>
#include <util/JSON.h>
#include <util/JSONAccessors.h>

namespace support {

/// The JSON value of `text`.
inline util::JSON parsed(const std::string& text) {
    util::JSON value;
    value.parse(text);
    return value;
}

/// The value of the JSON text `text`, which may be a bare scalar.
inline util::JSON valueOf(const std::string& text) {
    return parsed("[" + text + "]")[0];
}

/// `text` read into a T that starts as `value`.
template <class T>
T read(const std::string& text, T value = T()) {
    util::get(valueOf(text), value);
    return value;
}

/// The JSON text of `value` written into `target`, a Null value unless given.
template <class T>
std::string written(const T& value, util::JSON target = util::JSON()) {
    util::set(target, value);
    return target.toString();
}

} // namespace support
