/*
 * Turns JSON text into a tree of json_value nodes that live in the caller's block_allocator.
 * json_parse runs a Tokenizer over the text, with a TreeSink to receive what it reads. In the
 * sink, a key is held until the next value takes it as its name, and a stack of open containers
 * decides which parent each new node joins. Children form a singly linked list in the order they
 * arrive.
 */
#include "util/json/vjson.h"

#include "util/json/block_allocator.h"
#include "util/json/tokenizer.h"

#include <cstring>
#include <new>

namespace util::json {

namespace {

/// Builds the tree of json_value nodes from the tokens.
class TreeSink {
public:
    explicit TreeSink(block_allocator& arena) : m_arena(arena) {}

    json_value* root() const { return m_root; }

    template <bool STRICT>
    void open(bool object) {
        // This must come before the push below: addNode links to the innermost open container,
        // which is still the parent here.
        json_value* node = addNode(object ? JSON_OBJECT : JSON_ARRAY);
        if (!m_root)
            m_root = node;
        m_open[m_depth++] = node;
    }

    template <bool STRICT>
    void close(bool) {
        // Popping is enough, since the node was linked to its parent when it was opened.
        --m_depth;
    }

    static constexpr bool STRINGS_IN_PLACE = false;

    template <bool STRICT>
    void key(std::string_view text) {
        m_pendingName = copy(text);
        m_pendingNameLength = text.size();
    }

    template <bool STRICT>
    void string(std::string_view text) {
        json_value* node = addNode(JSON_STRING);
        node->string_value = copy(text);
        node->string_length = text.size();
    }

    template <bool STRICT>
    void integer(int64_t value) {
        addNode(JSON_INT)->int_value = value;
    }
    template <bool STRICT>
    void unsignedInteger(uint64_t value) {
        // Values above INT64_MAX turn negative here, so 18446744073709551615 is stored as -1; the
        // JSON_UINT type tells readers to cast back to unsigned.
        addNode(JSON_UINT)->int_value = static_cast<int64_t>(value);
    }
    template <bool STRICT>
    void real(double value) {
        addNode(JSON_FLOAT)->float_value = value;
    }
    template <bool STRICT>
    void cutReal(double value, bool wholeFits, int64_t whole) {
        json_value* node = addNode(JSON_CUT_FLOAT);
        node->float_value = value;
        node->whole_part = whole;
        node->whole_fits = wholeFits;
    }
    template <bool STRICT>
    void wholeBelowRange() {
        addNode(JSON_WHOLE_BELOW_RANGE);
    }
    template <bool STRICT>
    void boolean(bool value) {
        addNode(JSON_BOOL)->int_value = value ? 1 : 0;
    }
    template <bool STRICT>
    void null() {
        addNode(JSON_NULL);
    }

private:
    /// A zero-terminated copy of `text` in the arena.
    char* copy(std::string_view text) {
        auto* bytes = static_cast<char*>(m_arena.custommalloc(text.size() + 1));
        std::memcpy(bytes, text.data(), text.size());
        bytes[text.size()] = '\0';
        return bytes;
    }

    /// A node of `type` named by the pending key (which is used up), appended to the current container.
    json_value* addNode(json_type type) {
        json_value* node = new (m_arena.custommalloc(sizeof(json_value))) json_value();
        node->type = type;
        node->name = m_pendingName;
        node->name_length = m_pendingNameLength;
        // Cleared so that the name goes to one node only: in {"a":[1]} the array takes "a" and the
        // element 1 gets a null name.
        m_pendingName = nullptr;
        m_pendingNameLength = 0;
        if (m_depth > 0) {
            json_value* current = m_open[m_depth - 1];
            // Keeping last_child makes an append constant time, with no walk along the siblings.
            if (current->last_child)
                current->last_child->next_sibling = node;
            else
                current->first_child = node;
            current->last_child = node;
        }
        return node;
    }

    block_allocator& m_arena;
    json_value* m_root = nullptr;
    // Only entries below m_depth are live.
    json_value* m_open[MAX_DEPTH]; ///< the open containers, outermost first
    int m_depth = 0;
    char* m_pendingName = nullptr; ///< a key read but not yet given to a value
    std::size_t m_pendingNameLength = 0;
};

} // namespace

// The allocator must not be null. The error outputs are written only on failure, and nodes built
// before an error stay in the allocator.
json_value* json_parse(const char* source, const char* end, const char** error_pos, const char** error_desc,
                       int* error_line, block_allocator* allocator) {
    TreeSink sink(*allocator);
    Tokenizer<TreeSink> tokenizer(sink);
    if (tokenizer.run(source, end))
        return sink.root();
    *error_pos = tokenizer.errorPosition();
    *error_desc = tokenizer.errorReason();
    *error_line = tokenizer.errorLine();
    return nullptr;
}

} // namespace util::json
