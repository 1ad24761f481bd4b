#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <lang/Formattable.h>
#include <limits>

namespace lang {

namespace {

// Copies as much of a rendering as fits into a caller buffer, counting its full
// length, and ends it with a NUL the way Formattable::format promises.
class Output {
public:
    Output(char* buffer, int size) : m_buffer(buffer), m_size(std::max(size, 0)) {}

    void put(char c) {
        if (m_length < m_size)
            m_buffer[m_length] = c;
        ++m_length;
    }

    void put(const char* text, int count) {
        const int fits = std::min(m_size - m_length, count);
        if (fits > 0)
            std::memcpy(m_buffer + m_length, text, static_cast<size_t>(fits));
        m_length += count;
    }

    void fill(char c, int count) {
        for (int i = 0; i < count; ++i)
            put(c);
    }

    // Ends the text and gives its full length.
    int finish() {
        if (m_length < m_size)
            m_buffer[m_length] = '\0';
        else if (m_size >= 1)
            m_buffer[m_size - 1] = '\0';
        return m_length;
    }

private:
    char* m_buffer;
    int m_size;
    int m_length = 0;
};

// How a number argument is rendered, read from its spec.
struct NumberSpec {
    char conversion = 'g'; // 'g', 'f', or an integer conversion: 'x', 'X', 'd', 'i'
    int width = 0;         // zero-padded width of an 'f' conversion
    int precision = 0;     // digits after the point of an 'f' conversion
};

NumberSpec readSpec(const std::string& pattern, int specPos) {
    NumberSpec spec;
    bool fixed = false;
    bool afterPoint = false;
    for (size_t i = static_cast<size_t>(std::max(specPos, 0)); i < pattern.size() && pattern[i] != '}'; ++i) {
        const char c = pattern[i];
        if (c == 'x' || c == 'X' || c == 'd' || c == 'i') {
            spec.conversion = c;
            return spec;
        }
        if (c == '.') {
            afterPoint = true;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++spec.precision;
            } else {
                fixed = true;
                spec.width += c == '0' ? 1 : 0;
            }
        }
    }
    if (fixed || spec.precision > 0)
        spec.conversion = 'f';
    return spec;
}

// Converts to the integer type, cutting the fraction toward zero and clamping
// to the type's range; NaN gives 0.
template <typename Int>
Int clampTo(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (value >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

void renderInteger(Output& out, double value, char conversion) {
    char digits[16];
    std::to_chars_result result;
    if (conversion == 'x' || conversion == 'X')
        result = std::to_chars(digits, digits + sizeof digits, clampTo<uint32_t>(value), 16);
    else
        result = std::to_chars(digits, digits + sizeof digits, clampTo<int32_t>(value));
    if (conversion == 'X')
        std::transform(digits, result.ptr, digits, [](char c) { return c >= 'a' ? c - 'a' + 'A' : c; });
    out.put(digits, static_cast<int>(result.ptr - digits));
}

// Renders like printf's "%g" or "%0<width>.<precision>f" in the "C" locale.
void renderFloat(Output& out, double value, const NumberSpec& spec) {
    // Fixed-point renderings of huge values or long precisions outgrow the usual
    // scratch area; they are rendered whole in a larger one.
    char scratch[32];
    std::string large;
    char* first = scratch;
    char* last = scratch + sizeof scratch;
    std::to_chars_result result;
    if (spec.conversion == 'g') {
        result = std::to_chars(first, last, value, std::chars_format::general, 6);
    } else {
        result = std::to_chars(first, last, value, std::chars_format::fixed, spec.precision);
        if (result.ec != std::errc()) {
            large.resize(static_cast<size_t>(std::numeric_limits<double>::max_exponent10) + 3 +
                         static_cast<size_t>(spec.precision));
            first = large.data();
            last = first + large.size();
            result = std::to_chars(first, last, value, std::chars_format::fixed, spec.precision);
        }
    }
    const int length = static_cast<int>(result.ptr - first);
    const int padding = std::max(spec.width - length, 0);
    if (!std::isfinite(value)) {
        out.fill(' ', padding);
        out.put(first, length);
    } else {
        const int sign = *first == '-' ? 1 : 0;
        out.put(first, sign);
        out.fill('0', padding);
        out.put(first + sign, length - sign);
    }
}

} // namespace

int Formattable::format(char* buffer, int size, const std::string& pattern, int specPos) const {
    if (m_type == Empty)
        return 0;
    Output out(buffer, size);
    if (m_type == Text) {
        out.put(m_text.data(), static_cast<int>(m_text.size()));
    } else {
        const NumberSpec spec = readSpec(pattern, specPos);
        if (spec.conversion == 'g' || spec.conversion == 'f')
            renderFloat(out, m_number, spec);
        else
            renderInteger(out, m_number, spec.conversion);
    }
    return out.finish();
}

} // namespace lang
