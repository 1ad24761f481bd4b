#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <util/JSON.h>

namespace util {

/// Checked reads of the numbers of a document that comes from outside (a server's reply, a stored file, a
/// scenario): each member is read into its type or refused with its name, never wrapped, truncated or
/// taken from another JSON type.
///
/// ```
/// try {
///     const int32_t score = util::readInt32(document, "score");
///     const std::optional<int64_t> count = util::readOptionalInteger(document, "myRaceCount", 0, 1000000);
/// } catch (const util::BadNumber& e) {
///     // e.what() is ""score" is out of range"; e.getMember() is "score"
/// }
/// ```
///
/// An integer read takes a number written as an integer or as a real with no fraction (12 and 12.0 read
/// 12); a fraction (12.5) is refused, never truncated. Every whole number of the 64-bit range reads exactly,
/// INT64_MAX included. A string is never a number, whatever it spells. A real read takes any finite number.

/// A member that is missing, is not a number, has a fraction where a whole number belongs, or lies outside
/// the range its reader allows. The message names the member and the cause: "\"level\" is missing",
/// "\"level\" is not a number", "\"score\" is not a whole number", "\"level\" is out of range".
class BadNumber : public JSON::JSONException {
public:
    BadNumber(const std::string& member, const char* cause);

    /// The name of the member, as given to the read.
    const std::string& getMember() const { return m_member; }

private:
    std::string m_member;
};

/// The member `key` of `object` as an integer in [min, max].
/// @throws BadNumber when `object` is not an object or has no member `key`, or when the member is not a
///         whole number in the range.
int64_t readInteger(const JSON& object, const std::string& key, int64_t min, int64_t max);

/// The integer `value` in [min, max]; `name` names it in the exception.
/// @throws BadNumber when `value` is not a whole number in the range.
int64_t readInteger(const JSON& value, int64_t min, int64_t max, const std::string& name);

/// The whole part of the member `key` of `object`, truncated toward zero, as an integer in [min, max]: for
/// a number whose fraction is a part of its unit (a time in seconds), never for a count or an id.
/// @throws BadNumber as readInteger(), but for a fraction, which it drops.
int64_t readIntegerPart(const JSON& object, const std::string& key, int64_t min, int64_t max);

/// The member `key` of `object` as an integer in [min, max]; empty when `object` has no member `key` or it
/// is null (an absent member), or when `object` is not an object.
/// @throws BadNumber when the member is there but is not a whole number in the range.
std::optional<int64_t> readOptionalInteger(const JSON& object, const std::string& key, int64_t min,
                                           int64_t max);

/// The member `key` of `object` as a 32-bit integer in [min, max].
inline int32_t readInt32(const JSON& object, const std::string& key,
                         int32_t min = std::numeric_limits<int32_t>::min(),
                         int32_t max = std::numeric_limits<int32_t>::max()) {
    return static_cast<int32_t>(readInteger(object, key, min, max));
}

/// The member `key` of `object` as a finite real number in [min, max].
/// @throws BadNumber as readInteger(), but for a fraction, which it takes.
double readReal(const JSON& object, const std::string& key, double min, double max);

/// Whether `value` lies in the range of the integer type `Int`; for a conversion checked before it is made.
template <typename Int>
constexpr bool fitsIn(int64_t value) {
    return value < 0 ? value >= static_cast<int64_t>(std::numeric_limits<Int>::min())
                     : static_cast<uint64_t>(value) <= static_cast<uint64_t>(std::numeric_limits<Int>::max());
}

} // namespace util
