#pragma once

#include <string>

/// The print operations of the editor's value types: each appends the text of the value at `data`.
namespace hack {

/// "node", whatever `data` points to.
void onPrintTable(unsigned long* data, std::string& text);
/// "true" when the byte at `data` is not 0, else "false".
void onPrintBool(unsigned long* data, std::string& text);
/// The one character at `data`.
void onPrintChar(unsigned long* data, std::string& text);
/// "( x, y )" for the math::float2 at `data`, each number in the general form.
void onPrintFloat2(unsigned long* data, std::string& text);
/// The text of the lang::Identifier at `data`.
void onPrintIdentifier(unsigned long* data, std::string& text);

/// The value of type T (int, float or std::string) at `data` through the pattern "{0}" of lang::Format,
/// numbers in the general form ("0.5", "1e+06"); "<nil>" for a null `data`.
template <class T>
void onPrint(unsigned long* data, std::string& text);

} // namespace hack
