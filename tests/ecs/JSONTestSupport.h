#pragma once

#include <string>
#include <util/JSON.h>
#include <util/JSONAccessors.h>

namespace ecs_test {

/// The value of the JSON text `text`, which may be a bare scalar.
inline util::JSON valueOf(const std::string& text) {
    util::JSON array;
    array.parse("[" + text + "]");
    return array[0];
}

/// `text` read into a T that starts as `value`.
template <class T>
T read(const std::string& text, T value = T()) {
    util::get(valueOf(text), value);
    return value;
}

/// The JSON text of `value` written into a Null target.
template <class T>
std::string written(const T& value) {
    util::JSON target;
    util::set(target, value);
    return target.toString();
}

} // namespace ecs_test
