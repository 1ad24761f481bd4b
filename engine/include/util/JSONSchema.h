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
///   server may add members without breaking older clients. A closed() schema refuses them.
/// - Where the document's own rules skip an entry they cannot use rather than refuse the document, the
///   schema says so with skippedUnless(): an array element, or a member, that does not follow the shape it
///   names is skipped, and parseDocument() returns the document without it.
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

    /// Any value, null included, unchecked: for a member the reader copies whole or only passes on. A rule
    /// added with where() sees every value, null included.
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

    /// This schema with `rule` checked after everything else it asks. A rule of an array sees every element,
    /// those skipped included (skippedUnless()); a rule of an orNull() schema never sees null.
    Schema where(Rule rule) const;

    /// This schema with every object in it, however deep, refusing any member that its schema does not
    /// declare ("is unknown"): for a document written by hand, such as a scenario, where a member it does
    /// not know is a misspelt one, never a newer writer's. A closed object names an unknown member before
    /// it checks its declared ones, since a misspelt key is the likelier cause of a missing one. A map's
    /// keys stay free, and the shapes given to skippedUnless() stay as they are.
    Schema closed() const;

    /// This schema for a value that is skipped, rather than refusing the document, when it does not follow
    /// `kept`: for an entry of a list that the document's own rules skip when they cannot use it.
    /// - An array element that does not follow `kept` is left out; one that does is checked against this
    ///   schema, and a refusal there refuses the document, as for any element.
    /// - An object's member (or a map's) that does not follow `kept` is taken as absent.
    /// Nothing is logged of a skipped value. check() leaves it in the document it checks; parseDocument()
    /// returns the document without it, so that a reader of that document meets only what was kept. A
    /// refusal names an element by its index in the document as sent, skipped elements counted.
    ///
    /// ```
    /// // A service needs a name and an address to be kept; a kept one's parameters must be readable.
    /// const util::Schema NAMED = util::Schema::object({
    ///     util::Schema::required("name", util::Schema::string()),
    ///     util::Schema::required("url", util::Schema::string()),
    /// });
    /// const util::Schema SERVICE = util::Schema::object({..., util::Schema::optional("parameters", ...)});
    /// const util::Schema REPLY = util::Schema::object({
    ///     util::Schema::required("services", util::Schema::array(SERVICE.skippedUnless(NAMED))),
    /// });
    /// ```
    Schema skippedUnless(Schema kept) const;

    /// Checks `document` against this schema. A value that this schema skips (skippedUnless()) stays in it.
    /// @throws BadMember naming the first member refused by its path ("upcomingRace.raceId",
    ///         "previousRaceResult.ranking[2].points"), or no member when the document itself is refused.
    void check(const JSON& document) const;

private:
    struct Node;
    explicit Schema(std::shared_ptr<const Node> node);
    void check(const JSON& value, const std::string& path) const;
    /// Whether `value`, an array's element or an object's member, is skipped (skippedUnless()).
    bool skips(const JSON& value) const;
    /// Removes from `value`, which passed check(), every value that this schema skips.
    void removeSkipped(JSON& value) const;

    friend JSON parseDocument(const std::string& text, const Schema& schema);

    std::shared_ptr<const Node> m_node;
};

struct Schema::Member {
    std::string key;
    Schema schema;
    bool required;
};

/// Parses `text`, a whole document from outside, checks it against `schema`, and returns it without the
/// values that `schema` skips (Schema::skippedUnless()).
/// @throws JSON::ParseError for text that is not one JSON document; BadMember as Schema::check().
JSON parseDocument(const std::string& text, const Schema& schema);

} // namespace util
