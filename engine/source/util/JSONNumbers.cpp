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

/// The integer form of `value` in [min, max]: its whole part when `wholeOnly` is false, else `value` itself,
/// which must have no fraction.
int64_t integerIn(const JSON& value, int64_t min, int64_t max, const std::string& name, bool wholeOnly) {
    const double real = finiteReal(value, name);
    const double whole = std::trunc(real);
    if (wholeOnly && whole != real) {
        throw BadMember(name, "is not a whole number");
    }
    // A number written as an integer keeps it exactly, and its real form is that integer rounded; a real
    // inside the 64-bit range gives its whole part as integer form. Any other value (a real at or past
    // ±2^63, or an integer above INT64_MAX) has an integer form whose rounding is not its whole part.
    const int64_t integer = value.getInt64();
    if (static_cast<double>(integer) != whole || integer < min || integer > max) {
        throw BadMember(name, "is out of range");
    }
    return integer;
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
