/*
 * Checks JSON values against schemas, reports the first mismatch as a BadMember carrying its path,
 * and deletes the parts a schema lets be skipped. The factories build a tree of nodes from the
 * inside out, and the modifiers return altered copies, so a schema already placed in another never
 * changes. check() walks schema and value together without altering the value, passing over
 * skippable parts. removeSkipped() then deletes those parts and relies on check() having accepted
 * the same value, since it reads containers without testing their type. parseDocument() runs the
 * steps in that order.
 */
#include <util/JSONSchema.h>

#include <algorithm>
#include <lang/log/OutsideText.h>
#include <utility>

namespace util {

// Filled by one factory or modifier and from then on held as const, so that several schemas can
// share a node. Copying a node copies its vectors, but the schemas in them still point to the same
// child nodes.
struct Schema::Node {
    enum class Kind { ANY, BOOLEAN, INTEGER, INTEGER_PART, REAL, STRING, ARRAY, OBJECT, MAP };

    Kind kind = Kind::ANY;
    bool nullable = false;
    bool nonEmpty = false;                // a STRING
    // When set, a member that the schema does not list is an error; otherwise such members are
    // ignored and stay in the document unchecked.
    bool closed = false;                  // an OBJECT
    std::int64_t min = 0, max = 0;        // an INTEGER or INTEGER_PART
    double realMin = 0.0, realMax = 0.0;  // a REAL
    std::size_t maxCount = 0;             // an ARRAY
    std::vector<Schema> inner;            // an ARRAY's element, a MAP's value
    std::vector<Member> members;          // an OBJECT
    // Run in the order they were added, after the value's shape has passed.
    std::vector<Rule> rules;
    /// The shape a value must follow not to be skipped (skippedUnless()); empty when it is never skipped.
    std::vector<Schema> kept;
    /// Whether a value within this one may be skipped, so that removeSkipped() must look inside it.
    bool removes = false;
};

namespace {

/// The path of the member `key` of the value at `path`.
std::string memberPath(const std::string& path, const std::string& key) {
    // The top value has the empty path, so its members start without a dot: "a", then "a.b", then
    // "a.b[2]" for an element.
    return path.empty() ? key : path + "." + key;
}

/// The path of the member `key` that the document itself names (a map's key, a member the schema does not
/// know): the key goes in as a log line shows outside text (lang::log::outside()), so that a path never holds
/// a control byte or a line break and a long key gives a bounded path.
std::string documentKeyPath(const std::string& path, std::string_view key) {
    return memberPath(path, lang::log::outside(key));
}

/// The path of the element `index` of the array at `path`.
std::string elementPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

/// @throws BadMember when `value` is not of `type`.
void expectType(const JSON& value, JSON::Type type, const char* cause, const std::string& path) {
    if (value.getType() != type) {
        throw BadMember(path, cause);
    }
}

} // namespace

Schema::Schema(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}

namespace {

/// Whether a value of `schema`, or one within it, may be skipped.
template <typename Node>
bool mayRemove(const Node& node) {
    // Containers ask this once, when they are built, and keep the answer in their own `removes`; a
    // chain of containers thus passes it up to the top.
    return node.removes || !node.kept.empty();
}

/// A new node of `kind`, for the factories to fill.
template <typename Node, typename KindType>
std::shared_ptr<Node> nodeOf(KindType kind) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    return node;
}

} // namespace

Schema Schema::any() {
    return Schema(nodeOf<Node>(Node::Kind::ANY));
}

Schema Schema::boolean() {
    return Schema(nodeOf<Node>(Node::Kind::BOOLEAN));
}

Schema Schema::integer(std::int64_t min, std::int64_t max) {
    auto node = nodeOf<Node>(Node::Kind::INTEGER);
    node->min = min;
    node->max = max;
    return Schema(std::move(node));
}

Schema Schema::integerPart(std::int64_t min, std::int64_t max) {
    auto node = nodeOf<Node>(Node::Kind::INTEGER_PART);
    node->min = min;
    node->max = max;
    return Schema(std::move(node));
}

Schema Schema::real(double min, double max) {
    auto node = nodeOf<Node>(Node::Kind::REAL);
    node->realMin = min;
    node->realMax = max;
    return Schema(std::move(node));
}

Schema Schema::string() {
    return Schema(nodeOf<Node>(Node::Kind::STRING));
}

Schema Schema::nonEmptyString() {
    auto node = nodeOf<Node>(Node::Kind::STRING);
    node->nonEmpty = true;
    return Schema(std::move(node));
}

Schema Schema::array(Schema element, std::size_t maxCount) {
    auto node = nodeOf<Node>(Node::Kind::ARRAY);
    // Must be read before the element is moved from on the next line.
    node->removes = mayRemove(*element.m_node);
    node->inner.push_back(std::move(element));
    node->maxCount = maxCount;
    return Schema(std::move(node));
}

Schema Schema::object(std::vector<Member> members) {
    auto node = nodeOf<Node>(Node::Kind::OBJECT);
    // One member that may be skipped, at whatever depth, is enough to make removeSkipped() enter
    // this object.
    node->removes = std::any_of(members.begin(), members.end(),
                                [](const Member& member) { return mayRemove(*member.schema.m_node); });
    node->members = std::move(members);
    return Schema(std::move(node));
}

Schema Schema::map(Schema value) {
    auto node = nodeOf<Node>(Node::Kind::MAP);
    node->removes = mayRemove(*value.m_node);
    node->inner.push_back(std::move(value));
    return Schema(std::move(node));
}

Schema::Member Schema::required(std::string key, Schema schema) {
    return Member{std::move(key), std::move(schema), true};
}

Schema::Member Schema::optional(std::string key, Schema schema) {
    return Member{std::move(key), std::move(schema), false};
}

Schema Schema::orNull() const {
    // The modifiers work on a copy because the node may be shared; the schema they are called on
    // stays as it was.
    auto node = std::make_shared<Node>(*m_node);
    node->nullable = true;
    return Schema(std::move(node));
}

Schema Schema::where(Rule rule) const {
    auto node = std::make_shared<Node>(*m_node);
    node->rules.push_back(std::move(rule));
    return Schema(std::move(node));
}

Schema Schema::closed() const {
    auto node = std::make_shared<Node>(*m_node);
    // Has an effect on objects only, but the walk below goes through every kind, so that objects
    // inside arrays, maps and other objects are closed too. The `kept` shape is copied as it is:
    // if it is open, an unknown member does not make a value skipped, but fails its check.
    node->closed = node->kind == Node::Kind::OBJECT;
    for (Schema& inner : node->inner) {
        inner = inner.closed();
    }
    for (Member& member : node->members) {
        member.schema = member.schema.closed();
    }
    return Schema(std::move(node));
}

Schema Schema::skippedUnless(Schema kept) const {
    auto node = std::make_shared<Node>(*m_node);
    // Replaces an earlier shape, so there is at most one. Only the container acts on it, and its
    // `removes` is set when it is built: call this before handing the schema to array(), object()
    // or map(). On the top schema it skips nothing.
    node->kept.assign(1, std::move(kept));
    return Schema(std::move(node));
}

bool Schema::skips(const JSON& value) const {
    if (m_node->kept.empty()) {
        return false;
    }
    try {
        // The path is empty because the error is dropped; only whether one is thrown counts. For
        // example, with a kept shape of an object requiring a string "type", {"type": 5} is
        // skipped, while {"type": "x", "n": 1} is not and must then pass the full check, "n"
        // included.
        m_node->kept.front().check(value, "");
        return false;
    } catch (const BadMember&) {
        return true;
    }
}

void Schema::check(const JSON& document) const {
    check(document, "");
}

void Schema::check(const JSON& value, const std::string& path) const {
    const Node& node = *m_node;
    // A permitted null ends the check here, so the rules never see it. Without `nullable`, null
    // goes on to the kind's own test, and ANY accepts it.
    if (value.isNull() && node.nullable) {
        return;
    }
    switch (node.kind) {
    case Node::Kind::ANY:
        break;
    case Node::Kind::BOOLEAN:
        expectType(value, JSON::TYPE_BOOL, "is not a boolean", path);
        break;
    case Node::Kind::INTEGER:
        readInteger(value, node.min, node.max, path);
        break;
    case Node::Kind::INTEGER_PART:
        readIntegerPart(value, node.min, node.max, path);
        break;
    case Node::Kind::REAL:
        readReal(value, node.realMin, node.realMax, path);
        break;
    case Node::Kind::STRING:
        expectType(value, JSON::TYPE_STRING, "is not a string", path);
        if (node.nonEmpty && value.getString().empty()) {
            throw BadMember(path, "is empty");
        }
        break;
    case Node::Kind::ARRAY: {
        expectType(value, JSON::TYPE_ARRAY, "is not an array", path);
        const JSON::Elements& elements = value.getArray();
        // Counts elements that will be skipped as well: with a maxCount of 2, three elements fail
        // even if one of them is skippable.
        if (elements.size() > node.maxCount) {
            throw BadMember(path, "has too many elements");
        }
        const Schema& element = node.inner.front();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (!element.skips(elements[i])) {
                // The index is the one in the document as read, since nothing has been removed
                // yet.
                element.check(elements[i], elementPath(path, i));
            }
        }
        break;
    }
    case Node::Kind::OBJECT:
        expectType(value, JSON::TYPE_OBJECT, "is not an object", path);
        if (node.closed) {
            for (const auto& present : value.getObject()) {
                const std::string key(present.first);
                if (std::none_of(node.members.begin(), node.members.end(),
                                 [&key](const Member& member) { return member.key == key; })) {
                    throw BadMember(documentKeyPath(path, key), "is unknown");
                }
            }
        }
        for (const Member& member : node.members) {
            const JSON* found = value.has(member.key) ? &value.get(member.key) : nullptr;
            // Null for a member that is not nullable counts as absent, and so does a skipped
            // value. A required member then fails as "is missing" rather than with the reason its
            // value was unfit; an optional one is passed over.
            if (!found || (found->isNull() && !member.schema.m_node->nullable) ||
                member.schema.skips(*found)) {
                if (member.required) {
                    throw BadMember(memberPath(path, member.key), "is missing");
                }
                continue;
            }
            member.schema.check(*found, memberPath(path, member.key));
        }
        break;
    case Node::Kind::MAP:
        expectType(value, JSON::TYPE_OBJECT, "is not an object", path);
        for (const auto& [key, member] : value.getObject()) {
            if (!node.inner.front().skips(member)) {
                node.inner.front().check(member, documentKeyPath(path, key));
            }
        }
        break;
    }
    for (const Rule& rule : node.rules) {
        // An empty cause means the rule holds. The rule sees the value before removal, so it may
        // still meet parts that are to be skipped.
        const std::string cause = rule(value);
        if (!cause.empty()) {
            throw BadMember(path, cause);
        }
    }
}

void Schema::removeSkipped(JSON& value) const {
    const Node& node = *m_node;
    // Null has to be stopped here: check() lets it through for a nullable container, and it has no
    // elements or members to walk.
    if (!node.removes || value.isNull()) {
        return;
    }
    switch (node.kind) {
    case Node::Kind::ARRAY: {
        JSON::Elements& elements = value.getArray();
        const Schema& element = node.inner.front();
        for (auto it = elements.begin(); it != elements.end();) {
            if (element.skips(*it)) {
                // erase() gives the iterator to the next element, so only the other branch steps
                // forward.
                it = elements.erase(it);
            } else {
                element.removeSkipped(*it);
                ++it;
            }
        }
        break;
    }
    case Node::Kind::OBJECT:
        // Walks the schema's members rather than the document's, so erasing from the document does
        // not disturb the loop. Null members are left in place.
        for (const Member& member : node.members) {
            if (!value.has(member.key) || value.get(member.key).isNull()) {
                continue;
            }
            if (member.schema.skips(value.get(member.key))) {
                value.getObject().erase(member.key);
            } else {
                member.schema.removeSkipped(value[member.key]);
            }
        }
        break;
    case Node::Kind::MAP: {
        JSON::Members& members = value.getObject();
        const Schema& inner = node.inner.front();
        for (auto it = members.begin(); it != members.end();) {
            if (inner.skips(it->second)) {
                it = members.erase(it);
            } else {
                inner.removeSkipped(it->second);
                ++it;
            }
        }
        break;
    }
    // The other kinds hold no values that a schema describes.
    default:
        break;
    }
}

JSON parseDocument(const std::string& text, const Schema& schema) {
    JSON document;
    document.parseStrict(text);
    // Throws before anything is removed, so paths and indexes in errors match the text. Removal
    // has to come second, as it depends on the types tested here.
    schema.check(document);
    schema.removeSkipped(document);
    return document;
}

} // namespace util
