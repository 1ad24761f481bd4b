#include <util/JSONSchema.h>

#include <algorithm>
#include <utility>

namespace util {

struct Schema::Node {
    enum class Kind { ANY, BOOLEAN, INTEGER, INTEGER_PART, REAL, STRING, ARRAY, OBJECT, MAP };

    Kind kind = Kind::ANY;
    bool nullable = false;
    bool nonEmpty = false;                // a STRING
    bool closed = false;                  // an OBJECT
    std::int64_t min = 0, max = 0;        // an INTEGER or INTEGER_PART
    double realMin = 0.0, realMax = 0.0;  // a REAL
    std::size_t maxCount = 0;             // an ARRAY
    std::vector<Schema> inner;            // an ARRAY's element, a MAP's value
    std::vector<Member> members;          // an OBJECT
    std::vector<Rule> rules;
};

namespace {

/// The path of the member `key` of the value at `path`.
std::string memberPath(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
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
    node->inner.push_back(std::move(element));
    node->maxCount = maxCount;
    return Schema(std::move(node));
}

Schema Schema::object(std::vector<Member> members) {
    auto node = nodeOf<Node>(Node::Kind::OBJECT);
    node->members = std::move(members);
    return Schema(std::move(node));
}

Schema Schema::map(Schema value) {
    auto node = nodeOf<Node>(Node::Kind::MAP);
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
    node->closed = true;
    return Schema(std::move(node));
}

void Schema::check(const JSON& document) const {
    check(document, "");
}

void Schema::check(const JSON& value, const std::string& path) const {
    const Node& node = *m_node;
    if (value.isNull() && (node.nullable || node.kind == Node::Kind::ANY)) {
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
        if (elements.size() > node.maxCount) {
            throw BadMember(path, "has too many elements");
        }
        for (std::size_t i = 0; i < elements.size(); ++i) {
            node.inner.front().check(elements[i], elementPath(path, i));
        }
        break;
    }
    case Node::Kind::OBJECT:
        expectType(value, JSON::TYPE_OBJECT, "is not an object", path);
        for (const Member& member : node.members) {
            const JSON* found = value.has(member.key) ? &value.get(member.key) : nullptr;
            if (!found || (found->isNull() && !member.schema.m_node->nullable)) {
                if (member.required) {
                    throw BadMember(memberPath(path, member.key), "is missing");
                }
                continue;
            }
            member.schema.check(*found, memberPath(path, member.key));
        }
        if (node.closed) {
            for (const auto& present : value.getObject()) {
                const std::string key(present.first);
                if (std::none_of(node.members.begin(), node.members.end(),
                                 [&key](const Member& member) { return member.key == key; })) {
                    throw BadMember(memberPath(path, key), "is unknown");
                }
            }
        }
        break;
    case Node::Kind::MAP:
        expectType(value, JSON::TYPE_OBJECT, "is not an object", path);
        for (const auto& [key, member] : value.getObject()) {
            node.inner.front().check(member, memberPath(path, key));
        }
        break;
    }
    for (const Rule& rule : node.rules) {
        const std::string cause = rule(value);
        if (!cause.empty()) {
            throw BadMember(path, cause);
        }
    }
}

JSON parseDocument(const std::string& text, const Schema& schema) {
    JSON document;
    document.parseStrict(text);
    schema.check(document);
    return document;
}

} // namespace util
