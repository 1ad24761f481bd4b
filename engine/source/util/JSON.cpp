/*
 * Implements a JSON value on two words: m_bits holds the payload, and m_meta packs the type, the
 * number form, the ownership flags and the member key. The root of a parsed tree may own an arena
 * in which its container lies, while other containers sit in the value itself; elements(),
 * members() and stringView() hide the difference. Construction and assignment run through
 * copyFrom, takePayload and reset, which change the value and leave the node's own key alone.
 * Typed reads check the type first, because the payload word means nothing without it.
 */
#include "util/json/arena.h"
#include "util/json/text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <limits>
#include <map>
#include <util/JSON.h>

namespace util {

#ifdef ZELMAR_JSON_KEEPS_KEY_ADDRESS
static_assert(sizeof(JSON) == sizeof(lang::Object) + 24, "a value is its object base, 16 bytes and its key");
#else
static_assert(sizeof(JSON) == sizeof(lang::Object) + 16, "a value is its object base and 16 bytes");
#endif

namespace {

/// The integer form of a Number made from a double: the value truncated toward zero where it fits, the
/// unsigned 64 bits from 2^63 up to 2^64, and the nearest end of the range beyond (0 for NaN).
int64_t truncated(double real) {
    // NaN fails every comparison below and would reach the last cast, which is undefined for it.
    if (std::isnan(real))
        return 0;
    if (real >= 0x1p64)
        return std::numeric_limits<int64_t>::max();
    // The bits are kept, not the value: 2^63 comes out as the lowest int64_t, and getUInt64()
    // turns it back into 2^63.
    if (real >= 0x1p63)
        return static_cast<int64_t>(static_cast<uint64_t>(real));
    if (real <= -0x1p63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(real);
}

uint64_t bitsOf(double real) {
    uint64_t bits;
    std::memcpy(&bits, &real, sizeof bits);
    return bits;
}

double realOf(uint64_t bits) {
    double real;
    std::memcpy(&real, &bits, sizeof real);
    return real;
}

/// The double nearest to a number of magnitude above `magnitude` (from 2^53 on) by less than one: the
/// number lies strictly between two whole numbers, so never halfway between two doubles (whole numbers
/// at least two apart), and rounds down to `magnitude` cut to the double's precision unless the digits cut
/// off make half a step or more.
double nearestAbove(uint64_t magnitude) {
    const int top = 63 - __builtin_clzll(magnitude);
    // For 2^53 + 1 the top bit is 53 and the step 2. Clearing the low bit leaves 2^53 and cuts off
    // 1, half a step, so the result is 2^53 + 2, which is right for a number such as 2^53 + 1.5.
    // Below 2^52 the shift count would be negative.
    const uint64_t step = uint64_t{1} << (top - 52);
    const uint64_t below = magnitude & ~(step - 1);
    const double down = static_cast<double>(below); // 53 significant bits at most: exact
    return magnitude - below >= step / 2 ? down + static_cast<double>(step) : down;
}

/// The shortest text that reads back as `value`.
template <class Real>
std::string shortest(Real value) {
    char buffer[32];
    // A double in its shortest form takes at most 24 characters, as -2.2250738585072014e-308 does,
    // so the buffer always suffices and the error code needs no look.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

/// Bit 0 of a String's payload: the bytes are a compact string of an arena, not a std::string.
constexpr uint64_t COMPACT_STRING = 1;

// Pairs with the exchange in getString(): a thread that sees the address of a new std::string also
// sees its finished contents.
uint64_t loadAcquire(const uint64_t& word) {
    return __atomic_load_n(&word, __ATOMIC_ACQUIRE);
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

// --- Construction, destruction and the payload moves ---

JSON::JSON(const JSON& other) : lang::Object(), m_bits(0), m_meta(TYPE_NULL) {
    // copyFrom needs a value that holds nothing, hence the start as Null. It takes no key over, so
    // a copied member is a value without a key.
    copyFrom(other);
}

JSON::JSON(JSON&& other) noexcept : lang::Object(), m_bits(0), m_meta(TYPE_NULL) {
    takeIndependent(other);
}

JSON::JSON(double value) noexcept : m_bits(bitsOf(value)), m_meta(TYPE_NUMBER | KIND_DOUBLE) {}

JSON::JSON(const char* text) : JSON(std::string(text ? text : "")) {}

// A std::string from new has an even address, which leaves bit 0 of the payload free to mark a
// compact string.
JSON::JSON(std::string text)
    : m_bits(reinterpret_cast<uintptr_t>(new std::string(std::move(text)))), m_meta(TYPE_STRING) {}

JSON::JSON(Elements elements) noexcept : m_elements(), m_meta(TYPE_ARRAY) {
    // A container that is not a part of a tree depends on no arena: take its block as it stands.
    m_elements.m_block = elements.m_block;
    // The block must have one owner, so the argument gives it up before its destructor runs.
    elements.m_block = 0;
}

JSON::JSON(Members members) noexcept : m_members(), m_meta(TYPE_OBJECT) {
    m_members.m_block = members.m_block;
    members.m_block = 0;
}

JSON::~JSON() {
    // The value goes first; reset() clears the value bits alone, so the key's flag and address can
    // still be read below.
    reset();
    if (m_meta & KEY_OWNED)
        deleteOwnedKey(reinterpret_cast<std::string*>(m_meta >> KEY_SHIFT));
#ifdef ZELMAR_JSON_KEEPS_KEY_ADDRESS
    m_ownedKey = nullptr; // a node of an arena's block lies in a chunk kept for the next tree
#endif
}

// Frees the payload according to who owns it. A compact string belongs to an arena and is left
// there, a value with OWNS_ARENA deletes the arena that holds its container, and any other
// container is destroyed in place. The value ends as Null, so a second call does nothing.
void JSON::reset() noexcept {
    switch (getType()) {
    case TYPE_STRING:
        if (!(m_bits & COMPACT_STRING))
            delete reinterpret_cast<std::string*>(m_bits);
        break;
    case TYPE_ARRAY:
        if (m_meta & OWNS_ARENA)
            delete reinterpret_cast<json::Arena*>(m_bits);
        else
            m_elements.~Elements();
        break;
    case TYPE_OBJECT:
        if (m_meta & OWNS_ARENA)
            delete reinterpret_cast<json::Arena*>(m_bits);
        else
            m_members.~Members();
        break;
    default:
        break;
    }
    m_bits = 0;
    m_meta &= ~VALUE_MASK; // Null, the key kept
}

// Moves the payload without allocating. This value must hold nothing beforehand, as its old
// payload is overwritten and not freed, which is why the assignments call reset() first. A root's
// arena changes hands as a single pointer.
void JSON::takePayload(JSON& other) noexcept {
    const uint64_t value = other.m_meta & VALUE_MASK;
    const Type type = other.getType();
    if ((type == TYPE_ARRAY || type == TYPE_OBJECT) && !(value & OWNS_ARENA)) {
        // The handles are plain words; the union member follows the type.
        if (type == TYPE_ARRAY) {
            new (&m_elements) Elements();
            m_elements.m_block = other.m_elements.m_block;
            other.m_elements.m_block = 0;
            other.m_elements.~Elements();
        } else {
            new (&m_members) Members();
            m_members.m_block = other.m_members.m_block;
            other.m_members.m_block = 0;
            other.m_members.~Members();
        }
    } else {
        m_bits = other.m_bits;
    }
    // The source becomes Null and so frees nothing later; its key stays, and this value keeps its
    // own key too.
    other.m_bits = 0;
    other.m_meta &= ~VALUE_MASK;
    m_meta = (m_meta & ~VALUE_MASK) | value;
}

void JSON::takeIndependent(JSON& other) {
    if (other.m_meta & IN_ARENA) {
        // The tree lies in an arena that another node owns: copy it out.
        copyFrom(other);
        // Empties the source, so that a move leaves Null behind here just as takePayload does.
        other.reset();
    } else {
        takePayload(other);
    }
}

// Makes a copy that depends on no arena of the source: a compact string becomes a std::string of
// its own, and a container is copied out of wherever the view finds it. This value must hold
// nothing beforehand.
void JSON::copyFrom(const JSON& other) {
    const Type type = other.getType();
    switch (type) {
    case TYPE_NULL:
    case TYPE_BOOL:
    case TYPE_NUMBER:
        m_bits = other.m_bits;
        break;
    case TYPE_STRING:
        m_bits = reinterpret_cast<uintptr_t>(new std::string(other.stringView()));
        break;
    case TYPE_ARRAY:
        new (&m_elements) Elements(other.elements());
        break;
    case TYPE_OBJECT:
        new (&m_members) Members(other.members());
        break;
    }
    // Only the type and the number form are taken from the source. Its OWNS_ARENA flag must stay
    // behind, or two values would delete the same arena.
    m_meta = (m_meta & ~VALUE_MASK) | type | (other.m_meta & NUMBER_FORM);
}

JSON& JSON::operator=(const JSON& other) {
    if (this != &other) {
        // Copy first: `other` may live inside this value.
        JSON copy(other);
        reset();
        // The key bits of this node survive, so assigning to a member of an Object does not rename
        // it.
        takePayload(copy);
    }
    return *this;
}

JSON& JSON::operator=(JSON&& other) noexcept {
    if (this == &other)
        return *this;
    // Take `other` out first, so that its old home inside this value may go.
    JSON taken(std::move(other));
    reset();
    takePayload(taken);
    return *this;
}

// --- Internal views ---

const JSON::Elements& JSON::elements() const noexcept {
    // With OWNS_ARENA the payload word is the arena's address, not a container handle, so
    // m_elements must not be touched. These views check no type; callers do so first.
    return (m_meta & OWNS_ARENA) ? reinterpret_cast<const json::Arena*>(m_bits)->elements : m_elements;
}

JSON::Elements& JSON::elements() noexcept {
    return (m_meta & OWNS_ARENA) ? reinterpret_cast<json::Arena*>(m_bits)->elements : m_elements;
}

const JSON::Members& JSON::members() const noexcept {
    return (m_meta & OWNS_ARENA) ? reinterpret_cast<const json::Arena*>(m_bits)->members : m_members;
}

JSON::Members& JSON::members() noexcept {
    return (m_meta & OWNS_ARENA) ? reinterpret_cast<json::Arena*>(m_bits)->members : m_members;
}

// The value must be a String. A view of a compact string stays good when another thread makes a
// std::string of it in getString(), since that leaves the arena's bytes in place.
std::string_view JSON::stringView() const noexcept {
    const uint64_t word = loadAcquire(m_bits);
    if (word & COMPACT_STRING)
        return reinterpret_cast<const json::CompactString*>(word & ~COMPACT_STRING)->view();
    return *reinterpret_cast<const std::string*>(word);
}

// Only for a node that has a key: a value made on its own has zero in the key bits, and there is
// no record to read.
std::string_view JSON::keyView() const noexcept {
    const uintptr_t key = static_cast<uintptr_t>(m_meta >> KEY_SHIFT);
    if (m_meta & KEY_OWNED)
        return *reinterpret_cast<const std::string*>(key);
    return reinterpret_cast<const json::KeyRecord*>(key)->view();
}

const std::string& JSON::keyString() const {
    const uintptr_t key = static_cast<uintptr_t>(m_meta >> KEY_SHIFT);
    if (m_meta & KEY_OWNED)
        return *reinterpret_cast<const std::string*>(key);
    return reinterpret_cast<const json::KeyRecord*>(key)->text();
}

// Stores a number that has a fraction although its nearest double, `real`, is whole; `whole` is
// the number cut toward zero. The kind is chosen so that realForm() and integerForm() can each
// recover their own result from one word.
JSON JSON::cutNumber(double real, bool wholeFits, int64_t whole) noexcept {
    constexpr uint64_t CUT = TYPE_NUMBER | FRACTION_CUT;
    constexpr int64_t EXACT = int64_t{1} << 53;
    // From 2^53 on the double may miss the exact whole part, so the integer is kept and realForm()
    // works the double out from it.
    if (wholeFits && (whole >= EXACT || whole <= -EXACT))
        return JSON(Raw{}, static_cast<uint64_t>(whole), CUT | KIND_SIGNED);
    // Rounding went toward zero, as for 3.00000000000000000001, which gives 3.0 and 3, or the
    // whole part does not fit: the double says enough.
    if (!wholeFits || real == static_cast<double>(whole))
        return JSON(Raw{}, bitsOf(real), CUT | KIND_DOUBLE);
    // Here 2.99999999999999999999 gives 3.0 but a whole part of 2; the kind records that step of
    // one.
    return JSON(Raw{}, bitsOf(real), CUT | KIND_ROUNDED_AWAY);
}

double JSON::realForm() const noexcept {
    switch (m_meta & KIND_MASK) {
    case KIND_SIGNED: {
        const auto integer = static_cast<int64_t>(m_bits);
        if (!(m_meta & FRACTION_CUT))
            return static_cast<double>(integer);
        // The whole part of a number with a fraction, from 2^53 on.
        const uint64_t magnitude = integer < 0 ? uint64_t{0} - m_bits : m_bits;
        // nearestAbove works on sizes, so the sign is put back afterwards. The negation above is
        // unsigned because the lowest int64_t has no positive counterpart.
        const double real = nearestAbove(magnitude);
        return integer < 0 ? -real : real;
    }
    case KIND_UNSIGNED:
        return static_cast<double>(m_bits);
    default:
        return realOf(m_bits);
    }
}

int64_t JSON::integerForm() const noexcept {
    switch (m_meta & KIND_MASK) {
    case KIND_DOUBLE:
        return truncated(realOf(m_bits));
    case KIND_ROUNDED_AWAY: {
        const auto whole = static_cast<int64_t>(realOf(m_bits)); // at most 2^53 in size
        // Undoes the rounding with one step toward zero: 3 becomes 2, -3 becomes -2, and 1, from
        // 0.99999999999999999999, becomes 0.
        return whole > 0 ? whole - 1 : whole + 1;
    }
    default:
        // KIND_UNSIGNED passes through as the same 64 bits: 2^64 - 1 is -1 here, and getUInt64()
        // turns it back.
        return static_cast<int64_t>(m_bits);
    }
}

// --- Reads ---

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

// A value that is not an Object answers false, where get() throws BadType. A member that is Null
// counts as present.
bool JSON::has(const std::string& key) const {
    return isObject() && members().contains(key);
}

bool JSON::hasOfType(const std::string& key, Type type) const {
    if (!isObject())
        return false;
    const Members& all = members();
    const auto found = all.find(key);
    return found != all.end() && found.node()->getType() == type;
}

bool JSON::getBool() const {
    checkType(TYPE_BOOL);
    return m_bits != 0;
}

int JSON::getInt() const {
    checkType(TYPE_NUMBER);
    // Keeps the low 32 bits and does not clamp: 2^32 + 5 gives 5, and 3000000000 gives
    // -1294967296.
    return static_cast<int32_t>(static_cast<uint32_t>(integerForm()));
}

int64_t JSON::getInt64() const {
    checkType(TYPE_NUMBER);
    return integerForm();
}

uint64_t JSON::getUInt64() const {
    checkType(TYPE_NUMBER);
    return static_cast<uint64_t>(integerForm());
}

float JSON::getFloat() const {
    checkType(TYPE_NUMBER);
    const double real = realForm();
    // From halfway between the largest float and the next power of two on, rounding gives infinity.
    if (std::isfinite(real) && std::fabs(real) >= 0x1.ffffffp127)
        throw OutOfRange(real);
    return static_cast<float>(real);
}

double JSON::getDouble() const {
    checkType(TYPE_NUMBER);
    return realForm();
}

bool JSON::isWhole() const {
    checkType(TYPE_NUMBER);
    // This must come before the look at the double, which is whole for a number whose fraction was
    // cut.
    if (m_meta & FRACTION_CUT)
        return false;
    if ((m_meta & KIND_MASK) != KIND_DOUBLE)
        return true;
    const double real = realOf(m_bits);
    return std::isfinite(real) && std::trunc(real) == real;
}

// Gives the number cut toward zero, or nothing when that lies outside int64_t, where integerForm()
// would clamp or wrap instead.
std::optional<int64_t> JSON::getWholePart() const {
    checkType(TYPE_NUMBER);
    switch (m_meta & KIND_MASK) {
    case KIND_SIGNED:
    case KIND_ROUNDED_AWAY:
        return integerForm();
    case KIND_UNSIGNED:
        return std::nullopt;
    default:
        break;
    }
    const double real = realOf(m_bits);
    // A cut fraction kept as a double from 2^53 on has a whole part beyond the 64-bit range (cutNumber), and
    // so has a whole number below -2^63 whose double is -2^63.
    const bool beyond =
        ((m_meta & FRACTION_CUT) && std::fabs(real) >= 0x1p53) || (m_meta & WHOLE_BELOW_RANGE);
    // The upper end is exclusive because 2^63 - 1 has no double of its own: the next double up is
    // 2^63, already too large. The negated form makes NaN, which fails both comparisons, count as
    // out of range.
    if (beyond || !(real >= -0x1p63 && real < 0x1p63))
        return std::nullopt; // NaN too
    return static_cast<int64_t>(real);
}

const std::string& JSON::getString() const {
    checkType(TYPE_STRING);
    uint64_t word = loadAcquire(m_bits);
    if (!(word & COMPACT_STRING))
        return *reinterpret_cast<const std::string*>(word);
    // A String of a parsed tree becomes a std::string on first demand; readers on several threads may ask
    // at once, and the first one's string stays.
    auto* made =
        new std::string(reinterpret_cast<const json::CompactString*>(word & ~COMPACT_STRING)->view());
    // The release half publishes the finished string to threads that load the word with acquire.
    // The compact bytes are not freed, as they belong to the arena.
    if (__atomic_compare_exchange_n(&m_bits, &word, reinterpret_cast<uintptr_t>(made), false,
                                    __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return *made;
    // Another thread was first. The failed exchange has put that thread's address into `word`, so
    // every caller gets a reference to the same string.
    delete made;
    return *reinterpret_cast<const std::string*>(word);
}

// The const version has replaced any compact string with a std::string by the time it returns, so
// changes made through the reference stay in the value.
std::string& JSON::getString() {
    return const_cast<std::string&>(static_cast<const JSON&>(*this).getString());
}

const JSON::Elements& JSON::getArray() const {
    checkType(TYPE_ARRAY);
    return elements();
}

JSON::Elements& JSON::getArray() {
    checkType(TYPE_ARRAY);
    return elements();
}

const JSON::Members& JSON::getObject() const {
    checkType(TYPE_OBJECT);
    return members();
}

JSON::Members& JSON::getObject() {
    checkType(TYPE_OBJECT);
    return members();
}

const JSON& JSON::get(const std::string& key) const {
    const Members& all = getObject();
    const auto found = all.find(key);
    if (found == all.end())
        throw KeyNotFound(key);
    return *found.node();
}

JSON& JSON::member(const std::string& key) {
    return const_cast<JSON&>(static_cast<const JSON&>(*this).get(key));
}

// The const form never grows the array; an index at or past the size throws.
const JSON& JSON::operator[](std::size_t index) const {
    const Elements& all = getArray();
    if (index >= all.size())
        throw IndexOutOfBounds(index, all.size());
    return all[index];
}

JSON& JSON::operator[](std::size_t index) {
    // Only Null turns into an array; any other type makes getArray() throw. Index 2 on a Null
    // value yields an array of size 3.
    if (isNull())
        *this = Elements();
    Elements& all = getArray();
    if (all.size() <= index)
        all.resize(index + 1);
    return all[index];
}

JSON& JSON::operator[](const std::string& key) {
    // As with an index, Null becomes an empty container first, and a value of another type throws
    // BadType.
    if (isNull())
        *this = Members();
    return getObject()[key];
}

void JSON::remove(const std::string& key) {
    // Null is not turned into an Object here, so removing from it throws BadType.
    getObject().erase(key);
}

// --- Patch, walk, text, comparison ---

void JSON::patch(const JSON& other) {
    // A copy keeps the walk sound when `other` is this value or lies inside it.
    merge(JSON(other));
}

// Applies a patch in place, recursing into containers. A Null patch changes nothing at its own
// level; inside a container it deletes the matching entry. `other` must not share nodes with this
// value, since erasing and growing go on during the walk; patch() sees to that with a copy.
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
        Elements& all = getArray();
        std::size_t position = 0;
        for (const JSON& element : other.elements()) {
            // Null erases and does not advance, so the next patch element meets the one that moved
            // up. Patching [1, 2, 3] with [null, 5] erases 1, then merges 5 into 2, giving [5, 3].
            // A Null past the end does nothing.
            if (element.isNull()) {
                if (position < all.size())
                    all.erase(all.begin() + position);
            } else {
                if (position < all.size())
                    all[position].merge(element);
                else
                    all.push_back(element);
                ++position;
            }
        }
        return;
    }
    case TYPE_OBJECT: {
        if (!isObject())
            *this = Members();
        Members& all = getObject();
        const Members& patch = other.members();
        // A missing key is added before the merge, so Nulls nested in a new member are dropped,
        // not stored: {"a": {"b": null}} applied to {} gives {"a": {}}.
        for (const JSON *node = patch.nodes(), *end = node + patch.size(); node != end; ++node) {
            if (node->isNull())
                all.erase(node->keyView());
            else
                all[node->keyView()].merge(*node);
        }
        return;
    }
    }
}

// Walks the tree depth first, with start and end calls around each container. The caller names the
// top value; below it, members pass their own keys and array elements an empty one.
void JSON::visit(const std::string& key, Visitor& visitor) const {
    switch (getType()) {
    case TYPE_NULL:
        visitor.visit(key);
        return;
    case TYPE_BOOL:
        visitor.visit(key, m_bits != 0);
        return;
    case TYPE_NUMBER:
        // For these numbers the double and the integer together do not tell the full value, so the
        // visitor gets the node itself.
        if (m_meta & (FRACTION_CUT | WHOLE_BELOW_RANGE))
            visitor.visitCutNumber(key, *this);
        else
            visitor.visit(key, realForm(), integerForm());
        return;
    case TYPE_STRING: {
        // A compact string is handed over as a temporary, not through getString(), so that a walk
        // does not leave a std::string behind in each node. If another thread converts it
        // meanwhile, stringView() loads the word again and still finds the same text.
        const uint64_t word = loadAcquire(m_bits);
        if (word & COMPACT_STRING)
            visitor.visit(key, std::string(stringView()));
        else
            visitor.visit(key, *reinterpret_cast<const std::string*>(word));
        return;
    }
    case TYPE_ARRAY: {
        visitor.startArray(key);
        const std::string noKey;
        for (const JSON& element : elements())
            element.visit(noKey, visitor);
        visitor.endArray();
        return;
    }
    case TYPE_OBJECT: {
        visitor.startObject(key);
        const Members& all = members();
        for (const JSON *node = all.nodes(), *end = node + all.size(); node != end; ++node)
            node->visit(node->keyString(), visitor);
        visitor.endObject();
        return;
    }
    }
}

std::string JSON::toString(bool pretty) const {
    return json::writeText(*this, pretty);
}

// Compares values, not storage: a compact string equals a std::string with the same text, and keys
// of the two nodes themselves are not looked at.
bool operator==(const JSON& a, const JSON& b) {
    if (a.getType() != b.getType())
        return false;
    switch (a.getType()) {
    case JSON::TYPE_NULL:
        return true;
    case JSON::TYPE_BOOL:
        return (a.m_bits != 0) == (b.m_bits != 0);
    case JSON::TYPE_NUMBER:
        // Both forms must agree. The integer 2^53 + 1 and the double 2^53 share a double but
        // differ as integers, while 1 and 1.0 are equal. The flags tell 3 from
        // 3.00000000000000000001, whose two forms are the same. NaN equals nothing, itself
        // included.
        return a.integerForm() == b.integerForm() && a.realForm() == b.realForm() &&
               (a.m_meta & (JSON::FRACTION_CUT | JSON::WHOLE_BELOW_RANGE)) ==
                   (b.m_meta & (JSON::FRACTION_CUT | JSON::WHOLE_BELOW_RANGE));
    case JSON::TYPE_STRING:
        return a.stringView() == b.stringView();
    case JSON::TYPE_ARRAY:
        return a.elements() == b.elements();
    case JSON::TYPE_OBJECT:
        return a.members() == b.members();
    }
    return false;
}

// The first key turns the value into an Object through operator[]; an empty map leaves it as
// default construction made it.
JSON toJSON(const std::map<std::string, std::string>& map) {
    JSON value;
    for (const auto& [key, text] : map)
        value[key] = text;
    return value;
}

// The text is gathered into one string before parsing starts, so it is in memory together with the
// tree while parse() runs.
JSON toJSON(io::InputStream& stream) {
    JSON value;
    value.parse(io::toString(stream));
    return value;
}

JSON toJSONStrict(io::InputStream& stream) {
    JSON value;
    value.parseStrict(io::toString(stream));
    return value;
}

} // namespace util
