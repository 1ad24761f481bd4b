// util::JSON::parse: the tokenizer builds a tree of arena nodes over a scratch copy of the text, and the
// tree is converted into a util::JSON value.

#include "util/json/block_allocator.h"
#include "util/json/vjson.h"

#include <algorithm>
#include <util/JSON.h>

namespace util {

namespace {

constexpr std::size_t ARENA_BLOCK_SIZE = 131072;
constexpr std::size_t EXCERPT_LENGTH = 80;

/// The node and everything below it as a value (recursive; the tokenizer bounds the depth).
JSON toValue(const json::json_value& node) {
    switch (node.type) {
    case json::JSON_NULL:
        return JSON();
    case json::JSON_BOOL:
        return JSON(node.int_value != 0);
    case json::JSON_INT:
        return JSON(node.int_value);
    case json::JSON_UINT:
        return JSON(static_cast<uint64_t>(node.int_value));
    case json::JSON_FLOAT:
        return JSON(node.float_value);
    case json::JSON_STRING:
        return JSON(std::string(node.string_value, node.string_length));
    case json::JSON_ARRAY: {
        std::size_t count = 0;
        for (const json::json_value* child = node.first_child; child; child = child->next_sibling)
            ++count;
        JSON::Elements elements;
        elements.reserve(count);
        for (const json::json_value* child = node.first_child; child; child = child->next_sibling)
            elements.push_back(toValue(*child));
        return JSON(std::move(elements));
    }
    case json::JSON_OBJECT: {
        JSON::Members members;
        for (const json::json_value* child = node.first_child; child; child = child->next_sibling) {
            if (!child->name) {
                const std::string name = node.name ? std::string(node.name, node.name_length) : std::string();
                throw JSON::ParseError(lang::Format(
                    "Parsing JSON failed!\nReason: Object \"{0}\" contains value without key", name));
            }
            // Keys mostly arrive in order, so the end is a good hint; the first member of a key wins.
            const std::size_t before = members.size();
            const auto member =
                members.try_emplace(members.end(), std::string(child->name, child->name_length));
            if (members.size() != before)
                member->second = toValue(*child);
        }
        return JSON(std::move(members));
    }
    }
    return JSON();
}

/// Up to 80 bytes of `text` from `offset` on, ending before the first line break or zero byte.
std::string excerpt(const std::string& text, std::size_t offset) {
    const std::size_t last = std::min(text.size(), offset + EXCERPT_LENGTH);
    std::size_t end = offset;
    while (end < last && text[end] != '\n' && text[end] != '\r' && text[end] != '\0')
        ++end;
    return text.substr(offset, end - offset);
}

} // namespace

JSON& JSON::parse(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\n\r");
    if (start == std::string::npos)
        return *this = JSON();

    std::string scratch(text, start); // the tokenizer writes into it, up to its terminating zero
    json::block_allocator arena(ARENA_BLOCK_SIZE);
    char* errorPos = nullptr;
    const char* reason = nullptr;
    int line = 0;
    const json::json_value* root = json::json_parse(scratch.data(), &errorPos, &reason, &line, &arena);
    if (!root) {
        // The tokenizer gives a root or an error, a zero byte where the text begins included.
        const std::size_t offset = start + static_cast<std::size_t>(errorPos - scratch.data());
        line += static_cast<int>(
            std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
        throw ParseError(line, reason, excerpt(text, offset));
    }
    return *this = toValue(*root);
}

} // namespace util
