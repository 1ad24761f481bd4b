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
/// } catch (const util::BadMember& e) {
///     // e.what() is ""score" is out of range"; e.getMember() is "score"
/// }
/// ```
///
/// An integer read takes a number written as an integer or as a real with no fraction (12, 12.0 and 1.2e1
/// read 12); a fraction (12.5) is refused, never truncated. Whether a number is whole is decided on its
/// text as written, not on its nearest double: 1e-400 and 0.000…1 are fractions, although their doubles
/// are 0. Every whole number of the 64-bit range reads exactly, INT64_MAX included, and the whole part of
/// a fraction is exact too (9007199254740993.5 has 9007199254740993). A string is never a number, whatever
/// it spells. A real read takes any finite number.

/// A member of a document from outside that its reader refuses: missing, null where a value is required,
/// of another type, a fraction where a whole number belongs, or outside its range. The message names the
/// member and the cause: "\"level\" is missing", "\"level\" is not a number", "\"score\" is not a whole
/// number", "\"previousRaceResult.ranking[2].points\" is out of range". A refusal of a whole document (one
/// that is not an object, say) names no member: "The document is not an object".
class BadMember : public JSON::JSONException {
public:
    /// `member` is the member's name, or its path from the top of the document (util::Schema); empty for
    /// the document itself.
    BadMember(const std::string& member, const std::string& cause);

    /// The name or path of the member, as given; empty for the whole document.
    const std::string& getMember() const { return m_member; }

    /// The cause, as given: "is missing", "is out of range".
    const std::string& getCause() const { return m_cause; }

private:
    std::string m_member;
    std::string m_cause;
};

/// The member `key` of `object` as an integer in [min, max].
/// @throws BadMember when `object` is not an object or has no member `key`, or when the member is not a
///         whole number in the range.
int64_t readInteger(const JSON& object, const std::string& key, int64_t min, int64_t max);

/// The integer `value` in [min, max]; `name` names it in the exception.
/// @throws BadMember when `value` is not a whole number in the range.
int64_t readInteger(const JSON& value, int64_t min, int64_t max, const std::string& name);

/// The whole part of the member `key` of `object`, truncated toward zero, as an integer in [min, max]: for
/// a number whose fraction is a part of its unit (a time in seconds), never for a count or an id.
/// @throws BadMember as readInteger(), but for a fraction, which it drops.
int64_t readIntegerPart(const JSON& object, const std::string& key, int64_t min, int64_t max);

/// The whole part of `value`, truncated toward zero, as an integer in [min, max]; `name` names it in the
/// exception.
/// @throws BadMember as readIntegerPart() of a member.
int64_t readIntegerPart(const JSON& value, int64_t min, int64_t max, const std::string& name);

/// The member `key` of `object` as an integer in [min, max]; empty when `object` has no member `key` or it
/// is null (an absent member), or when `object` is not an object.
/// @throws BadMember when the member is there but is not a whole number in the range.
std::optional<int64_t> readOptionalInteger(const JSON& object, const std::string& key, int64_t min,
                                           int64_t max);

/// The member `key` of `object` as a 32-bit integer in [min, max].
inline int32_t readInt32(const JSON& object, const std::string& key,
                         int32_t min = std::numeric_limits<int32_t>::min(),
                         int32_t max = std::numeric_limits<int32_t>::max()) {
    return static_cast<int32_t>(readInteger(object, key, min, max));
}

/// The member `key` of `object` as a finite real number in [min, max].
/// @throws BadMember as readInteger(), but for a fraction, which it takes.
double readReal(const JSON& object, const std::string& key, double min, double max);

/// The finite real `value` in [min, max]; `name` names it in the exception.
/// @throws BadMember when `value` is not a finite number in the range.
double readReal(const JSON& value, double min, double max, const std::string& name);

/// Whether `value` lies in the range of the integer type `Int`; for a conversion checked before it is made.
template <typename Int>
constexpr bool fitsIn(int64_t value) {
    return value < 0 ? value >= static_cast<int64_t>(std::numeric_limits<Int>::min())
                     : static_cast<uint64_t>(value) <= static_cast<uint64_t>(std::numeric_limits<Int>::max());
}

} // namespace util
