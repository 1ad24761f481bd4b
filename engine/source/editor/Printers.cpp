#include "Printers.h"

#include <lang/Format.h>
#include <lang/Identifier.h>
#include <math/float2.h>
#include <type_traits>

namespace hack {

void onPrintTable(unsigned long* /*data*/, std::string& text) {
    text += "node";
}

void onPrintBool(unsigned long* data, std::string& text) {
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

template void onPrint<int>(unsigned long*, std::string&);
template void onPrint<float>(unsigned long*, std::string&);
template void onPrint<std::string>(unsigned long*, std::string&);

} // namespace hack
