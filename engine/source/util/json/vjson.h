#pragma once

#include <cstddef>
#include <cstdint>

namespace util::json {

class block_allocator;

/// The kinds of json_value nodes.
enum json_type : int32_t {
    JSON_NULL = 0,
    JSON_OBJECT = 1,
    JSON_ARRAY = 2,
    JSON_STRING = 3,
    JSON_INT = 4, ///< an integer token from -2^63 to 2^63 - 1
    JSON_FLOAT = 5,
    JSON_BOOL = 6,
    JSON_UINT = 7, ///< an integer token from 2^63 to 2^64 - 1, kept as its 64 bits
    /// a float token with a fraction whose double is a whole number: the double and the exact whole part
    JSON_CUT_FLOAT = 8,
    /// a whole float token below -2^63 whose double is -2^63, unlike INT64_MIN beyond the signed range
    JSON_WHOLE_BELOW_RANGE = 9,
};

/// One node of the tree that json_parse builds in its arena. Names and strings point into the arena; they are
/// zero-terminated, but may also hold zero bytes (from \u0000), so their lengths come with them.
/// (The tokenizer keeps the open containers on a stack of its own, so a node needs no parent link.)
struct json_value {
    json_value* next_sibling;
    json_value* first_child;
    json_value* last_child;
    char* name;              ///< the key before the value, or null
    std::size_t name_length; ///< the bytes of `name`
    union {
        char* string_value; ///< JSON_STRING: the decoded bytes
        int64_t int_value;  ///< JSON_INT, JSON_UINT, JSON_BOOL (1 or 0)
        double float_value; ///< JSON_FLOAT
    };
    union {
        std::size_t string_length; ///< JSON_STRING: the bytes of `string_value`
        int64_t whole_part;        ///< JSON_CUT_FLOAT: the whole part, truncated toward zero
    };
    json_type type;
    bool whole_fits; ///< JSON_CUT_FLOAT: whether the whole part lies in the signed 64-bit range
};

/// Tokenizes JSON text in one pass, without recursion, into nodes drawn from `allocator` (the tokenizer of
/// tokenizer.h; at most 512 levels of nesting).
///
/// `source` starts with the first non-blank byte of the text, and `end` is the end of the text, where a zero
/// byte follows it. Strings are decoded into the allocator's blocks and zero-terminated. Strings must be
/// UTF-8; escapes may add any UTF-16 unit, the zero character and lone surrogates included (a lone surrogate
/// becomes its three-byte form). The text must be one object or one array; commas and colons are optional
/// and may be doubled or trailing, the first key of an object wins later, and a key left without a value
/// names the next value read. A zero byte before `end` is an error, as any other byte after the root is.
///
/// @return the root node; null on an error (an empty `source` is one), when `error_pos`
///         points at the offending byte of `source`, `error_desc` at a static reason text and `error_line`
///         holds the line of the error counted from 1 at the start of `source`.
json_value* json_parse(const char* source, const char* end, const char** error_pos, const char** error_desc,
                       int* error_line, block_allocator* allocator);

} // namespace util::json
