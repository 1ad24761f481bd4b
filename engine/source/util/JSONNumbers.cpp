#include <util/JSONNumbers.h>

#include <cmath>

namespace util {

BadNumber::BadNumber(const std::string& member, const char* cause)
    : JSON::JSONException(lang::Format("\"{0}\" {1}", member, cause)), m_member(member) {}

int64_t readInteger(const JSON& value, int64_t min, int64_t max, const std::string& name) {
    if (!value.isNumber()) {
        throw BadNumber(name, "is missing or not a number");
    }
    const double real = value.getDouble();
    // Past ±2^63 the integer form has no meaning; inside, it is exact for whole numbers and truncated for
    // real ones.
    if (!std::isfinite(real) || real >= 0x1p63 || real < -0x1p63) {
        throw BadNumber(name, "is out of range");
    }
    const int64_t integer = value.getInt64();
    if (integer < min || integer > max) {
        throw BadNumber(name, "is out of range");
    }
    return integer;
}

int64_t readInteger(const JSON& object, const std::string& key, int64_t min, int64_t max) {
    if (!object.hasNumber(key)) {
        throw BadNumber(key, "is missing or not a number");
    }
    return readInteger(object.get(key), min, max, key);
}

double readReal(const JSON& object, const std::string& key, double min, double max) {
    if (!object.hasNumber(key)) {
        throw BadNumber(key, "is missing or not a number");
    }
    const double real = object.get(key).getDouble();
    if (!std::isfinite(real) || real < min || real > max) {
        throw BadNumber(key, "is out of range");
    }
    return real;
}

} // namespace util
