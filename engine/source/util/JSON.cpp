#include <charconv>
#include <cmath>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <limits>
#include <util/JSON.h>
#include <util/JSONWriter.h>

namespace util {

namespace {

/// The integer form of a Number made from a double: the value truncated toward zero where it fits, the
/// unsigned 64 bits from 2^63 up to 2^64, and the nearest end of the range beyond (0 for NaN).
int64_t integerForm(double real) {
    if (std::isnan(real))
        return 0;
    if (real >= 0x1p64)
        return std::numeric_limits<int64_t>::max();
    if (real >= 0x1p63)
        return static_cast<int64_t>(static_cast<uint64_t>(real));
    if (real <= -0x1p63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(real);
}

/// The shortest text that reads back as `value`.
template <class Real>
std::string shortest(Real value) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

} // namespace

JSON::OutOfRange::OutOfRange(double value)
    : JSONException(lang::Format("Number {0} is outside the float range, {1} to {2}", shortest(value),
                                 shortest(-std::numeric_limits<float>::max()),
                                 shortest(std::numeric_limits<float>::max()))) {}

JSON::BadType::BadType(Type expected, Type actual)
    : JSONException(lang::Format("Expected type: {0}, got: {1}", typeName(expected), typeName(actual))) {}

JSON::KeyNotFound::KeyNotFound(const std::string& key)
    : JSONException(lang::Format("Key \"{0}\" not found", key)) {}

JSON::IndexOutOfBounds::IndexOutOfBounds(std::size_t index, std::size_t size)
    : JSONException(lang::Format("Index {0} out of bounds, size: {1}", index, size)) {}

JSON::ParseError::ParseError(int line, const std::string& reason, const std::string& input)
    : JSONException(
          lang::Format("Parsing JSON failed!\nReason: {0}\nLine: {1}\nInput: \"{2}\"", reason, line, input)),
      m_line(line), m_reason(reason), m_input(input) {}

JSON::ParseError::ParseError(const lang::Format& message) : JSONException(message) {}

JSON::JSON(const JSON& other) : lang::Object(), m_value(other.m_value) {}

JSON::JSON(JSON&& other) noexcept : lang::Object(), m_value(std::move(other.m_value)) {
    other.m_value.emplace<std::monostate>();
}

JSON::JSON(double value) noexcept : m_value(std::in_place_type<Number>, Number{value, integerForm(value)}) {}

JSON::JSON(const char* text) : m_value(std::in_place_type<std::string>, text ? text : "") {}

JSON::JSON(std::string text) : m_value(std::move(text)) {}

JSON::JSON(Elements elements) : m_value(std::move(elements)) {}

JSON::JSON(Members members) : m_value(std::move(members)) {}

JSON& JSON::operator=(const JSON& other) {
    // Copy first: `other` may live inside this value.
    return *this = JSON(other);
}

JSON& JSON::operator=(JSON&& other) noexcept {
    if (this == &other)
        return *this;
    // Take `other` out first, so that its old home inside this value may go.
    JSON taken(std::move(other));
    m_value.swap(taken.m_value);
    return *this;
}

const char* JSON::typeName(Type type) {
    switch (type) {
    case TYPE_NULL:
        return "Null";
    case TYPE_BOOL:
        return "Bool";
    case TYPE_NUMBER:
        return "Number";
    case TYPE_STRING:
        return "String";
    case TYPE_ARRAY:
        return "Array";
    case TYPE_OBJECT:
        return "Object";
    }
    return "";
}

void JSON::checkType(Type expected) const {
    if (getType() != expected)
        throw BadType(expected, getType());
}

bool JSON::has(const std::string& key) const {
    return isObject() && getObject().count(key) != 0;
}

bool JSON::hasOfType(const std::string& key, Type type) const {
    if (!isObject())
        return false;
    const Members& members = getObject();
    const auto found = members.find(key);
    return found != members.end() && found->second.getType() == type;
}

bool JSON::getBool() const {
    checkType(TYPE_BOOL);
    return std::get<bool>(m_value);
}

int JSON::getInt() const {
    checkType(TYPE_NUMBER);
    return static_cast<int32_t>(static_cast<uint32_t>(std::get<Number>(m_value).integer));
}

int64_t JSON::getInt64() const {
    checkType(TYPE_NUMBER);
    return std::get<Number>(m_value).integer;
}

uint64_t JSON::getUInt64() const {
    checkType(TYPE_NUMBER);
    return static_cast<uint64_t>(std::get<Number>(m_value).integer);
}

float JSON::getFloat() const {
    checkType(TYPE_NUMBER);
    const double real = std::get<Number>(m_value).real;
    // From halfway between the largest float and the next power of two on, rounding gives infinity.
    if (std::isfinite(real) && std::fabs(real) >= 0x1.ffffffp127)
        throw OutOfRange(real);
    return static_cast<float>(real);
}

double JSON::getDouble() const {
    checkType(TYPE_NUMBER);
    return std::get<Number>(m_value).real;
}

const std::string& JSON::getString() const {
    checkType(TYPE_STRING);
    return std::get<std::string>(m_value);
}

std::string& JSON::getString() {
    checkType(TYPE_STRING);
    return std::get<std::string>(m_value);
}

const JSON::Elements& JSON::getArray() const {
    checkType(TYPE_ARRAY);
    return std::get<Elements>(m_value);
}

JSON::Elements& JSON::getArray() {
    checkType(TYPE_ARRAY);
    return std::get<Elements>(m_value);
}

const JSON::Members& JSON::getObject() const {
    checkType(TYPE_OBJECT);
    return std::get<Members>(m_value);
}

JSON::Members& JSON::getObject() {
    checkType(TYPE_OBJECT);
    return std::get<Members>(m_value);
}

const JSON& JSON::get(const std::string& key) const {
    const Members& members = getObject();
    const auto found = members.find(key);
    if (found == members.end())
        throw KeyNotFound(key);
    return found->second;
}

JSON& JSON::member(const std::string& key) {
    return const_cast<JSON&>(static_cast<const JSON&>(*this).get(key));
}

const JSON& JSON::operator[](std::size_t index) const {
    const Elements& elements = getArray();
    if (index >= elements.size())
        throw IndexOutOfBounds(index, elements.size());
    return elements[index];
}

JSON& JSON::operator[](std::size_t index) {
    if (isNull())
        *this = Elements();
    Elements& elements = getArray();
    if (elements.size() <= index)
        elements.resize(index + 1);
    return elements[index];
}

JSON& JSON::operator[](const std::string& key) {
    if (isNull())
        *this = Members();
    return getObject()[key];
}

void JSON::remove(const std::string& key) {
    getObject().erase(key);
}

void JSON::patch(const JSON& other) {
    // A copy keeps the walk sound when `other` is this value or lies inside it.
    merge(JSON(other));
}

void JSON::merge(const JSON& other) {
    switch (other.getType()) {
    case TYPE_NULL:
        return;
    case TYPE_BOOL:
    case TYPE_NUMBER:
    case TYPE_STRING:
        *this = other;
        return;
    case TYPE_ARRAY: {
        if (!isArray())
            *this = Elements();
        Elements& elements = getArray();
        std::size_t position = 0;
        for (const JSON& element : other.getArray()) {
            if (element.isNull()) {
                if (position < elements.size())
                    elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(position));
            } else {
                if (position < elements.size())
                    elements[position].merge(element);
                else
                    elements.push_back(element);
                ++position;
            }
        }
        return;
    }
    case TYPE_OBJECT: {
        if (!isObject())
            *this = Members();
        Members& members = getObject();
        for (const auto& [key, value] : other.getObject()) {
            if (value.isNull())
                members.erase(key);
            else
                members[key].merge(value);
        }
        return;
    }
    }
}

void JSON::visit(const std::string& key, Visitor& visitor) const {
    switch (getType()) {
    case TYPE_NULL:
        visitor.visit(key);
        return;
    case TYPE_BOOL:
        visitor.visit(key, std::get<bool>(m_value));
        return;
    case TYPE_NUMBER:
        visitor.visit(key, std::get<Number>(m_value).real, std::get<Number>(m_value).integer);
        return;
    case TYPE_STRING:
        visitor.visit(key, getString());
        return;
    case TYPE_ARRAY: {
        visitor.startArray(key);
        const std::string noKey;
        for (const JSON& element : getArray())
            element.visit(noKey, visitor);
        visitor.endArray();
        return;
    }
    case TYPE_OBJECT:
        visitor.startObject(key);
        for (const auto& [memberKey, value] : getObject())
            value.visit(memberKey, visitor);
        visitor.endObject();
        return;
    }
}

std::string JSON::toString(bool pretty) const {
    JSONWriter writer(pretty);
    visit(std::string(), writer);
    return std::move(writer).getText();
}

bool operator==(const JSON& a, const JSON& b) {
    return a.m_value == b.m_value;
}

JSON toJSON(const std::map<std::string, std::string>& map) {
    JSON value;
    for (const auto& [key, text] : map)
        value[key] = text;
    return value;
}

JSON toJSON(io::InputStream& stream) {
    JSON value;
    value.parse(io::toString(stream));
    return value;
}

} // namespace util
