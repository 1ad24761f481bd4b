#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <lang/Exception.h>
#include <lang/Object.h>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// With AddressSanitizer, a member node also keeps the plain address of the key it owns (JSON::m_ownedKey),
// which changes the node's size: code that holds util::JSON values is built with the sanitizer or without
// it as a whole, as the sanitizer asks anyway.
#if defined(__SANITIZE_ADDRESS__)
#define ZELMAR_JSON_KEEPS_KEY_ADDRESS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELMAR_JSON_KEEPS_KEY_ADDRESS 1
#endif
#endif

namespace io {
class InputStream;
} // namespace io

namespace util {

namespace json {
class Arena;
struct Access;
} // namespace json

/// One JSON value: Null, Bool, Number, String, Array or Object, owning its whole tree.
///
/// A value type: copies are deep and independent, `==` compares by value. Object members are kept in the
/// byte order of their keys (never in insertion order), at most one per key. A Number carries two forms, a
/// double and a signed 64-bit integer, so that integers beyond 2^53 stay exact:
///
/// | made from                 | real form          | integer form                  |
/// |---------------------------|--------------------|-------------------------------|
/// | a double                  | the value          | the value truncated toward 0  |
/// | a signed integer          | the value rounded  | the value                     |
/// | an unsigned integer       | the value rounded  | the same 64 bits              |
///
/// A double at or above 2^63 keeps its unsigned 64 bits as integer form (as an unsigned integer would), one
/// at or above 2^64 gives INT64_MAX, one at or below -2^63 gives INT64_MIN, and NaN gives 0. A Number read
/// from text keeps what its double may lose: a whole number keeps all its digits (see parse()), and one
/// written with a fraction stays a fraction with its exact whole part as integer form, even where its
/// double is a whole number ("1e-400" has the real form 0 but is no whole number: see isWhole()).
///
/// Typed reads never convert between types; a read of the wrong type throws BadType. The modifiable
/// operator[] builds the path it names on a Null value:
///
/// ```
/// util::JSON scene;
/// scene["camera"]["zoom"] = 2.5;               // {"camera":{"zoom":2.5}}
/// scene["layers"][1] = "hud";                   // "layers": [null,"hud"]
/// double zoom = scene.get("camera").getDouble("zoom");
/// std::string text = scene.toString();          // compact JSON text
/// ```
///
/// Storage: a value is one compact node (the lang::Object base and 16 bytes); Arrays and Objects hold their
/// nodes in one block each, an Object's sorted by key, each member node carrying its key. An Array or Object
/// read by parse() or parseStrict() keeps its whole tree, strings and keys in an arena of large blocks that
/// the top value owns, and gives it back at once; changing a part of such a tree moves only that part to the
/// heap. Moving a part out of a parsed tree copies it, since the arena goes with the top value.
///
/// A value has no lock: one thread at a time changes it, and readers on several threads need it unchanged.
class JSON : public lang::Object {
public:
    /// The six types; the numbers are part of the value's contract.
    enum Type : int32_t {
        TYPE_NULL = 0,
        TYPE_BOOL = 1,
        TYPE_NUMBER = 2,
        TYPE_STRING = 3,
        TYPE_ARRAY = 4,
        TYPE_OBJECT = 5,
    };

    class Elements;
    class Members;

    /// Base of every JSON failure; catch it to survive any of them. Nothing throws it directly.
    class JSONException : public lang::Exception {
    public:
        using lang::Exception::Exception;
    };

    /// A value of another type than the one asked for: "Expected type: {0}, got: {1}".
    class BadType : public JSONException {
    public:
        BadType(Type expected, Type actual);
    };

    /// An Object without the member asked for: "Key "{0}" not found".
    class KeyNotFound : public JSONException {
    public:
        explicit KeyNotFound(const std::string& key);
    };

    /// An Array index at or past the element count: "Index {0} out of bounds, size: {1}".
    class IndexOutOfBounds : public JSONException {
    public:
        IndexOutOfBounds(std::size_t index, std::size_t size);
    };

    /// A Number read as a float that a float cannot hold: "Number {0} is outside the float range, {1} to
    /// {2}", with the number and the ends of the range in their shortest exact forms.
    class OutOfRange : public JSONException {
    public:
        explicit OutOfRange(double value);
    };

    /// Text that is not JSON. The message shows the reason, the line and an excerpt of the text from the
    /// error on; errors found after reading (an Object value without key) carry line 0 and empty fields.
    class ParseError : public JSONException {
    public:
        /// An error found in the text: the message names `reason`, `line` and `input` (the excerpt).
        ParseError(int line, const std::string& reason, const std::string& input);
        /// An error with its own message and no position: line 0, empty reason and input.
        explicit ParseError(const lang::Format& message);

        /// The line of the error, counted from 1; 0 when there is none.
        int getLine() const { return m_line; }
        /// The reason text, such as "Unexpected character".
        const std::string& getReason() const { return m_reason; }
        /// Up to 80 bytes of the text from the error on, cut at the first line break.
        const std::string& getInput() const { return m_input; }

    private:
        int m_line = 0;
        std::string m_reason;
        std::string m_input;
    };

    /// Receives a value's parts from visit(), depth first, Object members in key order. Array elements and
    /// the top-level value come with the key given to visit() for the top and the empty key below.
    class Visitor {
    public:
        virtual void visit(const std::string& key) = 0;                               ///< a Null
        virtual void visit(const std::string& key, bool value) = 0;                   ///< a Bool
        virtual void visit(const std::string& key, double real, int64_t integer) = 0; ///< a Number
        virtual void visit(const std::string& key, const std::string& text) = 0;      ///< a String
        virtual void startObject(const std::string& key) = 0;                         ///< an Object begins
        virtual void endObject() = 0;                                                 ///< it ends
        virtual void startArray(const std::string& key) = 0;                          ///< an Array begins
        virtual void endArray() = 0;                                                  ///< it ends
        /// A Number read from text that its double misstates, which only `number` itself tells: one with a
        /// fraction that its double, a whole number, lost ("1e-400", "9007199254740993.5": see isWhole()),
        /// and a whole number below -2^63 whose double is -2^63 ("-9223372036854775809.0": see
        /// getWholePart()); as any Number by default.
        virtual void visitCutNumber(const std::string& key, const JSON& number) {
            visit(key, number.getDouble(), number.getInt64());
        }

    protected:
        ~Visitor() = default;
    };

    /// The elements of an Array, in order: a vector of values in one block (the subset of the
    /// std::vector interface that values need; iterators are pointers and stay valid until the block grows).
    class Elements {
    public:
        using value_type = JSON;
        using size_type = std::size_t;
        using difference_type = std::ptrdiff_t;
        using reference = JSON&;
        using const_reference = const JSON&;
        using pointer = JSON*;
        using const_pointer = const JSON*;
        using iterator = JSON*;
        using const_iterator = const JSON*;
        using reverse_iterator = std::reverse_iterator<iterator>;
        using const_reverse_iterator = std::reverse_iterator<const_iterator>;

        Elements() noexcept = default;
        Elements(std::initializer_list<JSON> values);
        /// `count` copies of `value`.
        explicit Elements(size_type count, const JSON& value = JSON());
        explicit Elements(const std::vector<JSON>& values);
        Elements(const Elements& other);
        Elements(Elements&& other) noexcept;
        Elements& operator=(const Elements& other);
        Elements& operator=(Elements&& other) noexcept;
        ~Elements();

        /// A std::vector holding copies of the elements.
        operator std::vector<JSON>() const;

        size_type size() const noexcept;
        bool empty() const noexcept { return size() == 0; }
        size_type capacity() const noexcept;

        JSON* data() noexcept;
        const JSON* data() const noexcept;
        iterator begin() noexcept { return data(); }
        iterator end() noexcept { return data() + size(); }
        const_iterator begin() const noexcept { return data(); }
        const_iterator end() const noexcept { return data() + size(); }
        const_iterator cbegin() const noexcept { return begin(); }
        const_iterator cend() const noexcept { return end(); }
        reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
        reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
        const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
        const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

        JSON& operator[](size_type index) noexcept { return data()[index]; }
        const JSON& operator[](size_type index) const noexcept { return data()[index]; }
        /// @throws std::out_of_range when `index` is at or past the size.
        JSON& at(size_type index);
        const JSON& at(size_type index) const;
        JSON& front() noexcept { return data()[0]; }
        const JSON& front() const noexcept { return data()[0]; }
        JSON& back() noexcept { return data()[size() - 1]; }
        const JSON& back() const noexcept { return data()[size() - 1]; }

        void reserve(size_type count);
        /// Appends Null elements or removes the last ones until there are `count`.
        void resize(size_type count);
        void clear() noexcept;
        void push_back(const JSON& value);
        void push_back(JSON&& value);
        template <class... Args>
        JSON& emplace_back(Args&&... args);
        void pop_back() noexcept;
        iterator insert(const_iterator position, const JSON& value);
        iterator insert(const_iterator position, JSON&& value);
        iterator erase(const_iterator position) noexcept;
        iterator erase(const_iterator first, const_iterator last) noexcept;
        void swap(Elements& other) noexcept;

        friend bool operator==(const Elements& a, const Elements& b);
        friend bool operator!=(const Elements& a, const Elements& b) { return !(a == b); }

    private:
        friend class JSON;
        friend struct json::Access;

        /// A new Null element at the end, the block grown (and moved to the heap) as needed.
        JSON* appendSlot();
        /// A new Null element at `index`, later elements moved up by one.
        JSON* insertSlot(size_type index);
        /// The block, or null when there is none.
        void* block() const noexcept { return reinterpret_cast<void*>(m_block & ~uintptr_t{1}); }

        /// The block of elements (a header of size and capacity, then the nodes) and, in bit 0, whether it
        /// lies in a parsed tree's arena.
        uintptr_t m_block = 0;
    };

    /// The members of an Object, ordered by the bytes of their keys, at most one per key: a sorted vector of
    /// values in one block, each carrying its key (the subset of the std::map interface that values need).
    /// Iteration gives pairs of references, `first` the key and `second` the value, so that
    /// `for (const auto& [key, value] : object.getObject())` and `found->second` read as with a map (the
    /// pairs are made on the fly: bind them with `const auto&` or `auto`, not `auto&`).
    /// Inserting or erasing moves the later members, and invalidates iterators and references to them.
    class Members {
    public:
        using key_type = std::string;
        using mapped_type = JSON;
        using value_type = std::pair<const std::string, JSON>;
        using size_type = std::size_t;
        using difference_type = std::ptrdiff_t;

        /// One member as iteration gives it.
        template <class Value>
        struct Entry {
            const std::string& first;
            Value& second;
        };

        /// A random-access iterator over the members in key order.
        template <class Value>
        class Iterator {
        public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = Members::value_type;
            using difference_type = std::ptrdiff_t;
            using reference = Entry<Value>;
            /// What operator-> gives: the entry, kept alive for the expression.
            struct pointer {
                Entry<Value> entry;
                const Entry<Value>* operator->() const noexcept { return &entry; }
            };

            Iterator() noexcept = default;
            template <class Other, std::enable_if_t<std::is_same_v<Value, const Other>, int> = 0>
            Iterator(const Iterator<Other>& other) noexcept : m_node(other.node()) {}

            reference operator*() const;
            pointer operator->() const { return pointer{**this}; }
            reference operator[](difference_type n) const { return *(*this + n); }

            Iterator& operator++() noexcept { return ++m_node, *this; }
            Iterator operator++(int) noexcept { return Iterator(m_node++); }
            Iterator& operator--() noexcept { return --m_node, *this; }
            Iterator operator--(int) noexcept { return Iterator(m_node--); }
            Iterator& operator+=(difference_type n) noexcept { return m_node += n, *this; }
            Iterator& operator-=(difference_type n) noexcept { return m_node -= n, *this; }
            friend Iterator operator+(Iterator i, difference_type n) noexcept { return i += n; }
            friend Iterator operator+(difference_type n, Iterator i) noexcept { return i += n; }
            friend Iterator operator-(Iterator i, difference_type n) noexcept { return i -= n; }
            friend difference_type operator-(const Iterator& a, const Iterator& b) noexcept {
                return a.m_node - b.m_node;
            }
            friend bool operator==(const Iterator& a, const Iterator& b) noexcept {
                return a.m_node == b.m_node;
            }
            friend bool operator!=(const Iterator& a, const Iterator& b) noexcept {
                return a.m_node != b.m_node;
            }
            friend bool operator<(const Iterator& a, const Iterator& b) noexcept {
                return a.m_node < b.m_node;
            }
            friend bool operator>(const Iterator& a, const Iterator& b) noexcept {
                return a.m_node > b.m_node;
            }
            friend bool operator<=(const Iterator& a, const Iterator& b) noexcept {
                return a.m_node <= b.m_node;
            }
            friend bool operator>=(const Iterator& a, const Iterator& b) noexcept {
                return a.m_node >= b.m_node;
            }

            /// The member's node.
            Value* node() const noexcept { return m_node; }

        private:
            friend class Members;
            explicit Iterator(Value* node) noexcept : m_node(node) {}

            Value* m_node = nullptr;
        };

        using iterator = Iterator<JSON>;
        using const_iterator = Iterator<const JSON>;

        Members() noexcept = default;
        /// The members of the list; of repeated keys the first wins.
        Members(std::initializer_list<value_type> members);
        Members(const Members& other);
        Members(Members&& other) noexcept;
        Members& operator=(const Members& other);
        Members& operator=(Members&& other) noexcept;
        ~Members();

        size_type size() const noexcept;
        bool empty() const noexcept { return size() == 0; }

        iterator begin() noexcept { return iterator(nodes()); }
        iterator end() noexcept { return iterator(nodes() + size()); }
        const_iterator begin() const noexcept { return const_iterator(nodes()); }
        const_iterator end() const noexcept { return const_iterator(nodes() + size()); }
        const_iterator cbegin() const noexcept { return begin(); }
        const_iterator cend() const noexcept { return end(); }

        iterator find(std::string_view key) noexcept;
        const_iterator find(std::string_view key) const noexcept;
        size_type count(std::string_view key) const noexcept { return find(key) != end() ? 1 : 0; }
        bool contains(std::string_view key) const noexcept { return find(key) != end(); }
        /// @throws std::out_of_range when there is no member `key`.
        JSON& at(std::string_view key);
        const JSON& at(std::string_view key) const;

        /// The member `key`, inserted as Null when missing.
        JSON& operator[](std::string_view key);
        /// Inserts the member `key` made from `args` unless there is one; gives the member and whether it is
        /// new.
        template <class... Args>
        std::pair<iterator, bool> emplace(std::string_view key, Args&&... args);
        template <class... Args>
        std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args) {
            return emplace(key, std::forward<Args>(args)...);
        }
        std::pair<iterator, bool> insert(const value_type& member) {
            return emplace(member.first, member.second);
        }
        /// Sets the member `key` to `value`, inserting it when missing.
        template <class Value>
        std::pair<iterator, bool> insert_or_assign(std::string_view key, Value&& value);

        /// Erases the member `key`; gives 1 if there was one, else 0.
        size_type erase(std::string_view key) noexcept;
        iterator erase(const_iterator position) noexcept;
        void clear() noexcept;
        void swap(Members& other) noexcept;

        friend bool operator==(const Members& a, const Members& b);
        friend bool operator!=(const Members& a, const Members& b) { return !(a == b); }

    private:
        friend class JSON;
        friend struct json::Access;

        JSON* nodes() const noexcept;
        /// The index where `key` is or would go, and whether it is there.
        std::pair<size_type, bool> search(std::string_view key) const noexcept;
        /// A new Null member `key` at `index`, later members moved up by one.
        JSON& insertAt(size_type index, std::string_view key);
        void* block() const noexcept { return reinterpret_cast<void*>(m_block & ~uintptr_t{1}); }

        /// As Elements::m_block, the nodes sorted by key.
        uintptr_t m_block = 0;
    };

    /// Null.
    JSON() noexcept : m_bits(0), m_meta(TYPE_NULL) {}

    /// A deep copy with a fresh reference count.
    JSON(const JSON& other);
    /// Takes over the tree of `other`, which becomes Null. A part of a parsed tree (not its top) is copied
    /// instead, so that the result does not depend on the top value that owns the tree's arena.
    JSON(JSON&& other) noexcept;

    /// A Bool. Only a real bool makes one: pointers and numbers do not turn into a Bool by accident.
    template <class T, std::enable_if_t<std::is_same_v<T, bool>, int> = 0>
    JSON(T value)
    noexcept : m_bits(value ? 1 : 0), m_meta(TYPE_BOOL) {}
    /// A Number made from a double.
    JSON(double value) noexcept;
    /// A Number made from an integer of any width and signedness.
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    JSON(T value)
    noexcept : m_bits(static_cast<uint64_t>(value)), m_meta(numberTag(value)) {}
    /// A String; a null pointer gives the empty String.
    JSON(const char* text);
    /// A String.
    JSON(std::string text);
    /// An Array with a copy of the elements.
    JSON(Elements elements) noexcept;
    /// An Object with a copy of the members.
    JSON(Members members) noexcept;

    ~JSON() override;

    /// Replaces the whole value, type included, with a deep copy; assigning a value to itself, or to a part
    /// of itself, is safe.
    JSON& operator=(const JSON& other);
    /// Replaces the whole value with the tree of `other`, which becomes Null; `other` may be a part of this
    /// value.
    JSON& operator=(JSON&& other) noexcept;

    /// Replaces the whole value, type included, with a Bool, Number, String, Array or Object.
    template <class T,
              std::enable_if_t<std::is_constructible_v<JSON, T&&> && !std::is_same_v<std::decay_t<T>, JSON>,
                               int> = 0>
    JSON& operator=(T&& value) {
        return *this = JSON(std::forward<T>(value));
    }

    /// @name Tests (they never throw)
    /// @{
    Type getType() const { return static_cast<Type>(m_meta & TYPE_MASK); }
    bool isNull() const { return getType() == TYPE_NULL; }
    bool isNumber() const { return getType() == TYPE_NUMBER; }
    bool isString() const { return getType() == TYPE_STRING; }
    bool isArray() const { return getType() == TYPE_ARRAY; }
    bool isObject() const { return getType() == TYPE_OBJECT; }

    /// Whether this is an Object with a member `key`.
    bool has(const std::string& key) const;
    /// Whether this is an Object with a member `key` of that type.
    bool hasBool(const std::string& key) const { return hasOfType(key, TYPE_BOOL); }
    bool hasNumber(const std::string& key) const { return hasOfType(key, TYPE_NUMBER); }
    bool hasString(const std::string& key) const { return hasOfType(key, TYPE_STRING); }
    bool hasArray(const std::string& key) const { return hasOfType(key, TYPE_ARRAY); }
    bool hasObject(const std::string& key) const { return hasOfType(key, TYPE_OBJECT); }
    /// @}

    /// @name Typed reads
    /// Each reads this value, or with a key the member of this Object.
    /// @throws BadType when this value (or the Object holding the key) has another type.
    /// @throws KeyNotFound when the Object has no member `key`.
    /// @{
    bool getBool() const;
    bool getBool(const std::string& key) const { return get(key).getBool(); }
    /// The low 32 bits of the integer form.
    int getInt() const;
    int getInt(const std::string& key) const { return get(key).getInt(); }
    /// The integer form.
    int64_t getInt64() const;
    int64_t getInt64(const std::string& key) const { return get(key).getInt64(); }
    /// The 64 bits of the integer form, as unsigned.
    uint64_t getUInt64() const;
    /// The real form, rounded to float.
    /// @throws OutOfRange when the real form is finite but beyond the float range, where the float would be
    ///         infinite (and so written as null).
    float getFloat() const;
    float getFloat(const std::string& key) const { return get(key).getFloat(); }
    /// Element `index` of this Array, which must be a Number.
    /// @throws IndexOutOfBounds when `index` is at or past the element count.
    float getFloat(std::size_t index) const { return (*this)[index].getFloat(); }
    /// The real form.
    double getDouble() const;
    double getDouble(const std::string& key) const { return get(key).getDouble(); }
    /// Whether the Number is a whole number. One read from text is whole when its text, its exponent
    /// applied, has no digit but 0 after the point ("12.0", "1.5e1" and "-0" are; "12.5", "1e-400" and
    /// "9007199254740993.5" are not, although the doubles of the last two are whole numbers); one made
    /// from a double when the double is finite and whole; one made from an integer always.
    bool isWhole() const;
    /// The whole part of the Number, truncated toward zero, when it lies in the signed 64-bit range; empty
    /// otherwise, never cut to the range. Exact for a Number read from text whatever its digits:
    /// "9007199254740993.5" gives 9007199254740993 and "9223372036854775807.5" gives INT64_MAX, where the
    /// nearest doubles would give 9007199254740994 and 2^63; "-9223372036854775809.0" gives none, where its
    /// double, -2^63, would give INT64_MIN.
    std::optional<int64_t> getWholePart() const;

    const std::string& getString() const;
    std::string& getString();
    const std::string& getString(const std::string& key) const { return get(key).getString(); }
    std::string& getString(const std::string& key) { return member(key).getString(); }

    const Elements& getArray() const;
    Elements& getArray();
    const Elements& getArray(const std::string& key) const { return get(key).getArray(); }
    Elements& getArray(const std::string& key) { return member(key).getArray(); }

    const Members& getObject() const;
    Members& getObject();
    const Members& getObject(const std::string& key) const { return get(key).getObject(); }
    Members& getObject(const std::string& key) { return member(key).getObject(); }

    /// The member `key` of this Object.
    const JSON& get(const std::string& key) const;
    /// @}

    /// Element `index` of this Array.
    /// @throws BadType when this is not an Array; IndexOutOfBounds when `index` is at or past the count.
    const JSON& operator[](std::size_t index) const;
    /// Element `index`; a Null value first becomes an empty Array, and Null elements are appended up to
    /// `index`. @throws BadType when this is neither Null nor an Array.
    JSON& operator[](std::size_t index);
    /// The member `key` of this Object. @throws BadType when this is not an Object; KeyNotFound when the
    /// member is missing.
    const JSON& operator[](const std::string& key) const { return get(key); }
    /// The member `key`; a Null value first becomes an empty Object, and a missing member is inserted as
    /// Null. Inserting moves the members after it (see Members): a reference to another member of this
    /// Object taken before no longer names it, so copy a member first to assign it to a new one
    /// (`JSON copy = value["a"]; value["b"] = copy;`).
    /// @throws BadType when this is neither Null nor an Object.
    JSON& operator[](const std::string& key);

    /// Erases the member `key` if there is one. @throws BadType when this is not an Object.
    void remove(const std::string& key);

    /// @throws BadType when this value is not of type `expected`.
    void checkType(Type expected) const;

    /// Merges `other` into this value: a Null in `other` deletes (a member by key, an element at its
    /// position), Objects merge member by member, Arrays element by element, and a Bool, Number or String
    /// replaces this value. A Null `other` changes nothing.
    void patch(const JSON& other);

    /// Walks this value depth first into `visitor`, reporting the top under `key`.
    void visit(const std::string& key, Visitor& visitor) const;

    /// The value as JSON text: compact, or indented with tabs when `pretty`.
    std::string toString(bool pretty = false) const;

    /// Replaces this value with the one read from JSON text, loosely, for text that the program ships or its
    /// developer writes (bundle sheets, layouts, effect files); text from outside is read with parseStrict().
    /// The text must hold one Object or Array (a bare scalar is an error); empty or blank text gives Null.
    /// The reader is lenient where the meaning seems plain: commas and colons may be missing, doubled or
    /// trailing ("[1 2,,3,]" reads [1,2,3]), a lone minus reads 0 and leading zeros are allowed ("[-, 007]"
    /// reads [0,7]). Of repeated keys the first wins. Integers keep all their digits; from 2^63 to 2^64 - 1
    /// they read like an unsigned integer. A number written with a fraction or an exponent that is a whole
    /// number beyond 2^53 within that range reads as that integer, all its digits kept
    /// ("9007199254740993.0" reads 9007199254740993, which no double holds); any other reads as the nearest
    /// double, one below -2^63 keeping that its whole part lies outside the range where that double is -2^63
    /// (see getWholePart()). A number with a fraction stays one, its whole part exact, even where its double
    /// has none ("1e-400", "9007199254740993.5": see isWhole() and getWholePart()); exponents count exactly,
    /// however many digits they have.
    /// Strings must be UTF-8; their escapes may give any UTF-16 unit, \u0000 included (a zero byte in the
    /// string). A float too small to represent reads as 0, as strtod reads it. Whatever this reads,
    /// toString() writes as text that reads back as an equal value.
    /// @throws ParseError, leaving this value unchanged, for text that is not JSON (a zero byte where the
    ///         text begins included, and any byte after the Object or Array but blanks, a zero byte too),
    ///         nesting deeper than 512 levels, a number outside the 64-bit or the double range and bytes in a
    ///         string that are not UTF-8.
    JSON& parse(const std::string& text);

    /// Replaces this value with the one read from JSON text strictly, as RFC 8259 defines it: for every
    /// document from outside (a reply, a stored file, a setting). The text holds one value of any type, a
    /// scalar or null included, with blanks (space, tab, line feed, carriage return) around it and nothing
    /// else. A colon follows each key and a comma separates values, exactly: none missing, doubled or
    /// trailing. Keys are strings in double quotes. Numbers have the form -?(0|[1-9][0-9]*)(.[0-9]+)?
    /// ([eE][+-]?[0-9]+)?: no lone minus, no leading zero, a digit after a point and in an exponent. Strings
    /// are closed, hold no control byte as it stands and only the escapes of the grammar. Values read as
    /// parse() reads them: numbers (whole numbers written as reals beyond 2^53 included), strings, the
    /// depth bound, and of repeated keys the first wins. Whatever this reads, toString() writes as text
    /// that reads back as an equal value.
    /// @throws ParseError, leaving this value unchanged, for text that is not such a document (empty or
    ///         blank text included, "No JSON value: the text is empty or blank"), and as parse() for
    ///         nesting, numbers out of range and bytes that are not UTF-8.
    JSON& parseStrict(const std::string& text);

    /// The name of a type in messages: "Null", "Bool", "Number", "String", "Array", "Object"; empty for a
    /// value outside the enumeration.
    static const char* typeName(Type type);

private:
    friend bool operator==(const JSON& a, const JSON& b);
    friend struct json::Access;
    friend class json::Arena;

    // m_meta, low ten bits: the type, the form a Number was made from, whether the node's tree lies in an
    // arena, and what a Number read from text has that its double lost. Above them, for a member of an
    // Object, the key: a std::string the node owns (KEY_OWNED), or a key of a parsed tree's arena. (A shifted
    // address is none to the leak checker: with AddressSanitizer, the node keeps the owned key's plain
    // address as well, in m_ownedKey.)
    static constexpr uint64_t TYPE_MASK = 0x07;
    static constexpr uint64_t KIND_DOUBLE = 0x00;   ///< m_bits holds the double
    static constexpr uint64_t KIND_SIGNED = 0x08;   ///< m_bits holds a signed 64-bit integer
    static constexpr uint64_t KIND_UNSIGNED = 0x10; ///< m_bits holds an unsigned integer above INT64_MAX
    /// m_bits holds a whole double of at most 2^53 that a number written with a fraction was rounded to
    /// away from zero ("0.99999999999999999999" reads 1): its whole part is one nearer zero. Always with
    /// FRACTION_CUT.
    static constexpr uint64_t KIND_ROUNDED_AWAY = 0x18;
    static constexpr uint64_t KIND_MASK = 0x18;
    static constexpr uint64_t KEY_OWNED = 0x20;
    /// The node's tree may lie in an arena that the node does not own (a part of a parsed tree).
    static constexpr uint64_t IN_ARENA = 0x40;
    /// The node owns an arena: m_bits points to it, and it holds the Array or Object.
    static constexpr uint64_t OWNS_ARENA = 0x80;
    /// A Number read from text whose fraction its double, a whole number, does not show; the kind tells
    /// where its whole part is (see cutNumber()).
    static constexpr uint64_t FRACTION_CUT = 0x100;
    /// A whole Number read from text below -2^63 whose double is -2^63 ("-9223372036854775809.0" down to
    /// "-9223372036854776832.0"): its whole part lies below the signed 64-bit range, where the double's is
    /// INT64_MIN. Always with KIND_DOUBLE.
    static constexpr uint64_t WHOLE_BELOW_RANGE = 0x200;
    /// What tells a Number's form: its kind and what its double lost.
    static constexpr uint64_t NUMBER_FORM = KIND_MASK | FRACTION_CUT | WHOLE_BELOW_RANGE;
    static constexpr uint64_t VALUE_MASK =
        TYPE_MASK | KIND_MASK | IN_ARENA | OWNS_ARENA | FRACTION_CUT | WHOLE_BELOW_RANGE;
    static constexpr int KEY_SHIFT = 10;

    template <class T>
    static constexpr uint64_t numberTag(T value) noexcept {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(uint64_t)) {
            if (value > static_cast<T>(INT64_MAX))
                return TYPE_NUMBER | KIND_UNSIGNED;
        }
        (void)value;
        return TYPE_NUMBER | KIND_SIGNED;
    }

    struct Raw {};
    /// A node with these payload bits, key included, as they stand.
    JSON(Raw, uint64_t bits, uint64_t meta) noexcept : m_bits(bits), m_meta(meta) {}

    /// The Number of a text with a non-zero fraction whose nearest double `real` is a whole number: its
    /// whole part, truncated toward zero, is `whole` when `wholeFits`, else beyond the signed 64-bit range.
    /// Kept as the double, with KIND_DOUBLE when that is the whole part (or the whole part does not fit)
    /// and KIND_ROUNDED_AWAY when it is one step further from zero, both below 2^53; from 2^53 on, as the
    /// whole part with KIND_SIGNED, from which realForm() rounds the double again.
    static JSON cutNumber(double real, bool wholeFits, int64_t whole) noexcept;

    bool hasOfType(const std::string& key, Type type) const;
    /// The member `key` of this Object, for the modifiable reads by key (which never insert).
    JSON& member(const std::string& key);
    /// Merges without copying `other` first; `other` must not be a part of this value.
    void merge(const JSON& other);

    /// Gives up everything the node owns and becomes Null, keeping its key.
    void reset() noexcept;
    /// Takes the payload of `other` as it stands (arena and all), leaving `other` Null; keys stay where
    /// they are.
    void takePayload(JSON& other) noexcept;
    /// This node's payload replaced by a tree that depends on no arena it does not own: copied when it is a
    /// part of a parsed tree, taken as it stands otherwise; `other` becomes Null.
    void takeIndependent(JSON& other);
    /// Becomes a deep copy of `other` (which depends on no arena afterwards), keeping its key.
    void copyFrom(const JSON& other);
    /// Takes everything of `other`, its key included, as it stands; this node must be a keyless Null, and
    /// `other` becomes one.
    void relocateFrom(JSON& other) noexcept;
    /// Gives up the key of a member node.
    void dropKey() noexcept;
    /// Gives a keyless node the key `key`, which it owns from now on.
    void attachOwnedKey(std::string* key) noexcept;
    /// A key made for a member node.
    static std::string* makeOwnedKey(std::string_view key);
    /// Frees a key that makeOwnedKey made.
    static void deleteOwnedKey(std::string* key) noexcept;

    const Elements& elements() const noexcept;
    Elements& elements() noexcept;
    const Members& members() const noexcept;
    Members& members() noexcept;

    /// The bytes of a String, wherever they are kept.
    std::string_view stringView() const noexcept;
    /// The key of a member node, as a view and as a string.
    std::string_view keyView() const noexcept;
    const std::string& keyString() const;

    double realForm() const noexcept;
    int64_t integerForm() const noexcept;

    union {
        mutable uint64_t m_bits; ///< Bool, Number, String (a tagged pointer), or the owned arena
        Elements m_elements;     ///< an Array that owns no arena
        Members m_members;       ///< an Object that owns no arena
    };
    uint64_t m_meta;
#ifdef ZELMAR_JSON_KEEPS_KEY_ADDRESS
    /// The key the node owns (KEY_OWNED), at its plain address, or null: what the leak checker reads. A key
    /// is then reachable while its node is, and one that a node left behind when it went is reported.
    const std::string* m_ownedKey = nullptr;
#endif
};

/// Value equality: same type and same contents. Numbers must agree in both forms (so NaN equals nothing),
/// in whether they are whole (isWhole()) and in whether they have a whole part (getWholePart()), Bools in
/// their truth, Arrays element by element, Objects key by key.
bool operator==(const JSON& a, const JSON& b);
inline bool operator!=(const JSON& a, const JSON& b) {
    return !(a == b);
}

/// An Object with one String member per pair; an empty map gives Null, not an empty Object.
JSON toJSON(const std::map<std::string, std::string>& map);

/// The value read from the rest of `stream` as JSON text, loosely (JSON::parse), for the program's own data.
/// @throws JSON::ParseError when the text is not JSON; io::IOException when the stream fails.
JSON toJSON(io::InputStream& stream);

/// The value read from the rest of `stream` as a JSON document from outside, strictly (JSON::parseStrict).
/// @throws JSON::ParseError when the text is not one JSON document; io::IOException when the stream fails.
JSON toJSONStrict(io::InputStream& stream);

// --- Inline parts of the containers ---

namespace json {
/// The header of a block of nodes; the nodes follow it.
struct BlockHeader {
    uint32_t size;
    uint32_t capacity; ///< the top bit: the nodes' trees may lie in an arena
};
static_assert(sizeof(BlockHeader) == 8, "the nodes follow the header at an 8-byte boundary");
} // namespace json

inline std::size_t JSON::Elements::size() const noexcept {
    return m_block ? static_cast<const json::BlockHeader*>(block())->size : 0;
}

inline JSON* JSON::Elements::data() noexcept {
    return m_block ? reinterpret_cast<JSON*>(static_cast<json::BlockHeader*>(block()) + 1) : nullptr;
}

inline const JSON* JSON::Elements::data() const noexcept {
    return m_block ? reinterpret_cast<const JSON*>(static_cast<const json::BlockHeader*>(block()) + 1)
                   : nullptr;
}

template <class... Args>
JSON& JSON::Elements::emplace_back(Args&&... args) {
    // Made first: `args` may refer to an element that growing the block moves.
    JSON value(std::forward<Args>(args)...);
    JSON* slot = appendSlot();
    slot->takePayload(value);
    return *slot;
}

inline std::size_t JSON::Members::size() const noexcept {
    return m_block ? static_cast<const json::BlockHeader*>(block())->size : 0;
}

inline JSON* JSON::Members::nodes() const noexcept {
    return m_block ? reinterpret_cast<JSON*>(static_cast<json::BlockHeader*>(block()) + 1) : nullptr;
}

template <class Value>
typename JSON::Members::Iterator<Value>::reference JSON::Members::Iterator<Value>::operator*() const {
    return reference{m_node->keyString(), *m_node};
}

template <class... Args>
std::pair<JSON::Members::iterator, bool> JSON::Members::emplace(std::string_view key, Args&&... args) {
    const auto [index, found] = search(key);
    if (found)
        return {iterator(nodes() + index), false};
    JSON value(std::forward<Args>(args)...);
    JSON& slot = insertAt(index, key);
    slot.takePayload(value);
    return {iterator(&slot), true};
}

template <class Value>
std::pair<JSON::Members::iterator, bool> JSON::Members::insert_or_assign(std::string_view key,
                                                                         Value&& value) {
    JSON taken(std::forward<Value>(value));
    const auto [index, found] = search(key);
    JSON& slot = found ? nodes()[index] : insertAt(index, key);
    slot = std::move(taken);
    return {iterator(&slot), !found};
}

} // namespace util
