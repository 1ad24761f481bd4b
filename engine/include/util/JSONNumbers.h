#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <util/JSON.h>

namespace util {

/// Range-checked reads of the numbers of a document that comes from outside (a server's reply, a stored
/// file, a scenario): each member is read into its type or refused with its name, never wrapped or
/// truncated into another value.
///
/// ```
/// try {
///     const int32_t score = util::readInt32(document, "score");
///     const int64_t seconds = util::readInteger(document, "secondsToRelease", 0, util::MAX_SECONDS);
/// } catch (const util::BadNumber& e) {
///     // e.what() is ""score" is out of range"; e.getMember() is "score"
/// }
/// ```
///
/// An integer read accepts a whole number or a real one, which it truncates toward zero like
/// JSON::getInt64(); the range applies to that integer. A real read refuses infinities and NaN.

/// A member that is missing, is not a number or lies outside the range its reader allows. The message names
/// the member and the cause: "\"level\" is missing or not a number", "\"level\" is out of range".
class BadNumber : public JSON::JSONException {
public:
    BadNumber(const std::string& member, const char* cause);

    /// The name of the member, as given to the read.
    const std::string& getMember() const { return m_member; }

private:
    std::string m_member;
};

/// The member `key` of `object` as an integer in [min, max].
/// @throws BadNumber when `object` is not an object, has no number `key`, or its integer lies outside.
int64_t readInteger(const JSON& object, const std::string& key, int64_t min, int64_t max);

/// The integer `value` in [min, max]; `name` names it in the exception.
/// @throws BadNumber when `value` is not a number or its integer lies outside.
int64_t readInteger(const JSON& value, int64_t min, int64_t max, const std::string& name);

/// The member `key` of `object` as a 32-bit integer in [min, max].
inline int32_t readInt32(const JSON& object, const std::string& key,
                         int32_t min = std::numeric_limits<int32_t>::min(),
                         int32_t max = std::numeric_limits<int32_t>::max()) {
    return static_cast<int32_t>(readInteger(object, key, min, max));
}

/// The member `key` of `object` as a finite real number in [min, max].
/// @throws BadNumber as readInteger().
double readReal(const JSON& object, const std::string& key, double min, double max);

/// Whether `value` lies in the range of the integer type `Int`; for a conversion checked before it is made.
template <typename Int>
constexpr bool fitsIn(int64_t value) {
    return value < 0 ? value >= static_cast<int64_t>(std::numeric_limits<Int>::min())
                     : static_cast<uint64_t>(value) <= static_cast<uint64_t>(std::numeric_limits<Int>::max());
}

} // namespace util
