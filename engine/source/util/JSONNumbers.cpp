#include <cmath>
#include <util/JSONNumbers.h>

namespace util {

namespace {

/// The member `key` of `object`. @throws BadMember when `object` is not an object or has no such member.
const JSON& requiredMember(const JSON& object, const std::string& key) {
    if (!object.isObject() || !object.has(key)) {
        throw BadMember(key, "is missing");
    }
    return object.get(key);
}

/// The real form of `value`. @throws BadMember when `value` is not a finite number.
double finiteReal(const JSON& value, const std::string& name) {
    if (!value.isNumber()) {
        throw BadMember(name, "is not a number");
    }
    const double real = value.getDouble();
    if (!std::isfinite(real)) {
        throw BadMember(name, "is out of range");
    }
    return real;
}

/// The whole part of `value`, truncated toward zero, in [min, max]; when `wholeOnly`, `value` must have no
/// fraction. Both are decided on the number as written, not on its nearest double (JSON::isWhole(),
/// JSON::getWholePart()).
int64_t integerIn(const JSON& value, int64_t min, int64_t max, const std::string& name, bool wholeOnly) {
    finiteReal(value, name);
    if (wholeOnly && !value.isWhole()) {
        throw BadMember(name, "is not a whole number");
    }
    const std::optional<int64_t> whole = value.getWholePart();
    if (!whole || *whole < min || *whole > max) {
        throw BadMember(name, "is out of range");
    }
    return *whole;
}

} // namespace

BadMember::BadMember(const std::string& member, const std::string& cause)
    : JSON::JSONException(member.empty() ? lang::Format("The document {0}", cause)
                                         : lang::Format("\"{0}\" {1}", member, cause)),
      m_member(member), m_cause(cause) {}

int64_t readInteger(const JSON& value, int64_t min, int64_t max, const std::string& name) {
    return integerIn(value, min, max, name, true);
}

int64_t readIntegerPart(const JSON& value, int64_t min, int64_t max, const std::string& name) {
    return integerIn(value, min, max, name, false);
}

int64_t readIntegerPart(const JSON& object, const std::string& key, int64_t min, int64_t max) {
    return readIntegerPart(requiredMember(object, key), min, max, key);
}

int64_t readInteger(const JSON& object, const std::string& key, int64_t min, int64_t max) {
    return readInteger(requiredMember(object, key), min, max, key);
}

std::optional<int64_t> readOptionalInteger(const JSON& object, const std::string& key, int64_t min,
                                           int64_t max) {
    if (!object.isObject() || !object.has(key) || object.get(key).isNull()) {
        return std::nullopt;
    }
    return readInteger(object.get(key), min, max, key);
}

double readReal(const JSON& value, double min, double max, const std::string& name) {
    const double real = finiteReal(value, name);
    if (real < min || real > max) {
        throw BadMember(name, "is out of range");
    }
    return real;
}

double readReal(const JSON& object, const std::string& key, double min, double max) {
    return readReal(requiredMember(object, key), min, max, key);
}

} // namespace util
