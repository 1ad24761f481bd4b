#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <util/JSON.h>
#include <util/JSONNumbers.h>
#include <vector>

namespace util {

/// The declared shape of a document that comes from outside (a server's reply, a stored file, a scenario):
/// for each member its type, whether it must be there, and the range of its value. A reader states its
/// document's schema once, beside the reader, and checks each document against it before it takes anything
/// from it; the first member refused refuses the whole document, named by its path from the top.
///
/// ```
/// const util::Schema ROW = util::Schema::object({
///     util::Schema::required("kart", util::Schema::string()),
///     util::Schema::required("points", util::Schema::integer(0, MAX_POINTS)),
///     util::Schema::optional("selected", util::Schema::boolean()),
/// });
/// const util::Schema RESULT = util::Schema::object({
///     util::Schema::required("ranking", util::Schema::array(ROW)),
/// });
/// try {
///     RESULT.check(document);
/// } catch (const util::BadMember& e) {
///     // e.what() is ""ranking[2].points" is missing"; e.getMember() is "ranking[2].points"
/// }
/// ```
///
/// - A required member that is absent or null refuses the document ("is missing"); an optional one that is
///   absent or null is taken as absent. A value whose null has a meaning of its own is declared orNull().
/// - An object may hold members its schema does not name: a reader reads only what it declares, and a
///   server may add members without breaking older clients. A closed() object refuses them.
/// - Numbers follow the checked reads of JSONNumbers.h: a string is never a number, an integer has no
///   fraction and lies in its range, a real is finite and in its range.
///
/// A schema is a value, cheap to copy (its parts are shared and never change), and may be checked from
/// any thread.
class Schema {
public:
    /// A check of a value beyond its type and range (a sum over an array's rows, say): the cause of the
    /// refusal ("makes the ranking's points add up out of range"), or empty when the value is taken. It runs
    /// after the value's own type, range and members have passed.
    using Rule = std::function<std::string(const JSON& value)>;

    /// A member of an object: its key, its schema, and whether the object must have it.
    struct Member;

    /// Any value, null included, unchecked: for a member the reader copies whole or only passes on.
    static Schema any();
    /// true or false.
    static Schema boolean();
    /// A whole number in [min, max] (util::readInteger()).
    static Schema integer(std::int64_t min, std::int64_t max);
    /// A number whose whole part, truncated toward zero, lies in [min, max]: for a time whose fraction is a
    /// part of its unit (util::readIntegerPart()), never for a count or an id.
    static Schema integerPart(std::int64_t min, std::int64_t max);
    /// A finite number in [min, max] (util::readReal()).
    static Schema real(double min, double max);
    /// A string of any length, the empty one included.
    static Schema string();
    /// A string of one byte at least.
    static Schema nonEmptyString();
    /// An array of at most `maxCount` elements, each following `element`.
    static Schema array(Schema element, std::size_t maxCount = std::numeric_limits<std::size_t>::max());
    /// An object holding `members` (and perhaps others, which are not read).
    static Schema object(std::vector<Member> members);
    /// An object whose members, whatever their keys, each follow `value`: a table keyed by name.
    static Schema map(Schema value);

    /// The member `key` that the object must have, not null.
    static Member required(std::string key, Schema schema);
    /// The member `key` that the object may have; absent and null are the same.
    static Member optional(std::string key, Schema schema);

    /// This schema that takes null as well: for a value whose null means something, such as "no race".
    Schema orNull() const;

    /// This schema with `rule` checked after everything else it asks.
    Schema where(Rule rule) const;

    /// This object schema refusing any member it does not declare ("is unknown"): for a document written by
    /// hand, such as a scenario, where a member it does not know is a misspelt one, never a newer writer's.
    Schema closed() const;

    /// Checks `document` against this schema.
    /// @throws BadMember naming the first member refused by its path ("upcomingRace.raceId",
    ///         "previousRaceResult.ranking[2].points"), or no member when the document itself is refused.
    void check(const JSON& document) const;

private:
    struct Node;
    explicit Schema(std::shared_ptr<const Node> node);
    void check(const JSON& value, const std::string& path) const;

    std::shared_ptr<const Node> m_node;
};

struct Schema::Member {
    std::string key;
    Schema schema;
    bool required;
};

/// Parses `text`, a whole document from outside, and checks it against `schema`.
/// @throws JSON::ParseError for text that is not one JSON document; BadMember as Schema::check().
JSON parseDocument(const std::string& text, const Schema& schema);

} // namespace util
