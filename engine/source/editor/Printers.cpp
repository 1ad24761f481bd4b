/*
 * Appends values reached through untyped pointers to a string as readable text. Each function but
 * onPrintTable casts `data` to the one type it is meant for, so pointer and function must be
 * paired correctly, as the type registration does. The component printers fetch a property by
 * name, and printTransform hands its matrix on to appendTransform.
 */
#include "Printers.h"

#include <cmath>
#include <ecs/Component.h>
#include <lang/Format.h>
#include <lang/PropertyObject.h>
#include <math/Transform.h>
#include <lang/Identifier.h>
#include <math/float2.h>
#include <type_traits>

namespace hack {

void onPrintTable(unsigned long* /*data*/, std::string& text) {
    text += "node";
}

void onPrintBool(unsigned long* data, std::string& text) {
    // Read as an unsigned char because loading a byte other than 0 or 1 as a bool would be
    // undefined.
    text += *reinterpret_cast<const unsigned char*>(data) != 0 ? "true" : "false";
}

void onPrintChar(unsigned long* data, std::string& text) {
    text += *reinterpret_cast<const char*>(data);
}

void onPrintFloat2(unsigned long* data, std::string& text) {
    const math::float2& value = *reinterpret_cast<const math::float2*>(data);
    text += lang::Format("( {0}, {1} )", static_cast<double>(value.x), static_cast<double>(value.y)).format();
}

void onPrintIdentifier(unsigned long* data, std::string& text) {
    text += reinterpret_cast<const lang::Identifier*>(data)->text();
}

void printSprite(unsigned long* data, std::string& text) {
    const auto& sprite = *reinterpret_cast<const ecs::Component*>(data);
    text += "{ " + sprite.getProperty<std::string>("sprite").get() + " }";
}

void printTransform(unsigned long* data, std::string& text) {
    // The component's one property is its local transform.
    const auto& transform = *reinterpret_cast<const ecs::Component*>(data);
    appendTransform(transform.getProperty<math::Transform>("local").get(), text);
}

void appendTransform(const math::Transform& transform, std::string& text) {
    const math::float3x4& m = transform.matrix;
    const auto length = [](float x, float y) {
        return std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    };
    text +=
        lang::Format("( {0}, {1} ),", static_cast<double>(m(0, 3)), static_cast<double>(m(1, 3))).format();
    // Lengths carry no sign, so a column scaled by -2 prints as 2. The rotation below comes from
    // the first column alone: (0, 2) gives length 2 and atan2(2, 0), about 1.5708.
    text += lang::Format("( {0}, {1} ),", length(m(0, 0), m(1, 0)), length(m(0, 1), m(1, 1))).format();
    text +=
        lang::Format("{0}", std::atan2(static_cast<double>(m(1, 0)), static_cast<double>(m(0, 0)))).format();
}

template <class T>
void onPrint(unsigned long* data, std::string& text) {
    if (data == nullptr) {
        text += "<nil>";
        return;
    }
    const T& value = *reinterpret_cast<const T*>(data);
    if constexpr (std::is_same_v<T, std::string>) {
        text += lang::Format("{0}", value).format();
    } else {
        text += lang::Format("{0}", static_cast<double>(value)).format();
    }
}

// The template's body is visible in this source alone, so a further T needs its own line here or
// its callers will not link.
template void onPrint<int>(unsigned long*, std::string&);
template void onPrint<float>(unsigned long*, std::string&);
template void onPrint<std::string>(unsigned long*, std::string&);

} // namespace hack
