#pragma once

#include <cstddef>
#include <cstdint>
#include <lang/Exception.h>
#include <lang/Object.h>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace io {
class InputStream;
} // namespace io

namespace util {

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
/// at or above 2^64 gives INT64_MAX, one at or below -2^63 gives INT64_MIN, and NaN gives 0.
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

    /// The elements of an Array, in order.
    using Elements = std::vector<JSON>;
    /// The members of an Object, ordered by the bytes of their keys.
    using Members = std::map<std::string, JSON>;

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

    protected:
        ~Visitor() = default;
    };

    /// Null.
    JSON() noexcept = default;

    /// A deep copy with a fresh reference count.
    JSON(const JSON& other);
    /// Takes over the tree of `other`, which becomes Null.
    JSON(JSON&& other) noexcept;

    /// A Bool. Only a real bool makes one: pointers and numbers do not turn into a Bool by accident.
    template <class T, std::enable_if_t<std::is_same_v<T, bool>, int> = 0>
    JSON(T value)
    noexcept : m_value(std::in_place_type<bool>, value) {}
    /// A Number made from a double.
    JSON(double value) noexcept;
    /// A Number made from an integer of any width and signedness.
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    JSON(T value)
    noexcept
        : m_value(std::in_place_type<Number>,
                  Number{static_cast<double>(value), static_cast<int64_t>(value)}) {}
    /// A String; a null pointer gives the empty String.
    JSON(const char* text);
    /// A String.
    JSON(std::string text);
    /// An Array with a copy of the elements.
    JSON(Elements elements);
    /// An Object with a copy of the members.
    JSON(Members members);

    ~JSON() override = default;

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
    Type getType() const { return static_cast<Type>(m_value.index()); }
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
    /// Null. @throws BadType when this is neither Null nor an Object.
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

    /// Replaces this value with the one read from JSON text, which must hold one Object or Array (a bare
    /// scalar is an error); empty or blank text gives Null. The reader is lenient where the meaning stays
    /// plain: commas and colons may be missing, doubled or trailing ("[1 2,,3,]" reads [1,2,3]), and of
    /// repeated keys the first wins. Integers keep all their digits; from 2^63 to 2^64 - 1 they read like an
    /// unsigned integer.
    /// Strings must be UTF-8; their escapes may give any UTF-16 unit, \u0000 included (a zero byte in the
    /// string). A float too small to represent reads as 0, as strtod reads it. Whatever this reads,
    /// toString() writes as text that reads back as an equal value.
    /// @throws ParseError, leaving this value unchanged, for text that is not JSON (a zero byte where the
    /// text
    ///         begins included), nesting deeper than 512 levels, a number outside the 64-bit or the double
    ///         range and bytes in a string that are not UTF-8.
    JSON& parse(const std::string& text);

    /// The name of a type in messages: "Null", "Bool", "Number", "String", "Array", "Object"; empty for a
    /// value outside the enumeration.
    static const char* typeName(Type type);

private:
    friend bool operator==(const JSON& a, const JSON& b);

    bool hasOfType(const std::string& key, Type type) const;
    /// The member `key` of this Object, for the modifiable reads by key (which never insert).
    JSON& member(const std::string& key);
    /// Merges without copying `other` first; `other` must not be a part of this value.
    void merge(const JSON& other);

    /// The two forms of a Number.
    struct Number {
        double real;
        int64_t integer;
        friend bool operator==(const Number& a, const Number& b) {
            return a.integer == b.integer && a.real == b.real;
        }
    };

    /// The contents; the index of the alternative is the Type.
    std::variant<std::monostate, bool, Number, std::string, Elements, Members> m_value;
    static_assert(std::is_same_v<std::variant_alternative_t<TYPE_NUMBER, decltype(m_value)>, Number> &&
                      std::is_same_v<std::variant_alternative_t<TYPE_OBJECT, decltype(m_value)>, Members>,
                  "the alternatives follow the order of Type");
};

/// Value equality: same type and same contents. Numbers must agree in both forms (so NaN equals nothing),
/// Bools in their truth, Arrays element by element, Objects key by key.
bool operator==(const JSON& a, const JSON& b);
inline bool operator!=(const JSON& a, const JSON& b) {
    return !(a == b);
}

/// An Object with one String member per pair; an empty map gives Null, not an empty Object.
JSON toJSON(const std::map<std::string, std::string>& map);

/// The value read from the rest of `stream` as JSON text.
/// @throws JSON::ParseError when the text is not JSON; io::IOException when the stream fails.
JSON toJSON(io::InputStream& stream);

} // namespace util
