#pragma once

#include <string>

namespace math {
struct Transform;
} // namespace math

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

/// "{ <name> }" with the "sprite" property of the ecs::Sprite at `data`.
void printSprite(unsigned long* data, std::string& text);
/// The "local" transform of the ecs::Transform at `data`, as appendTransform writes it.
void printTransform(unsigned long* data, std::string& text);

/// "( tx, ty ),( sx, sy ),rotation": the 2D translation, the lengths of the two columns of the 2D linear
/// part and its rotation in radians, each number in the general form.
void appendTransform(const math::Transform& transform, std::string& text);

/// The value of type T (int, float or std::string) at `data` through the pattern "{0}" of lang::Format,
/// numbers in the general form ("0.5", "1e+06"); "<nil>" for a null `data`.
template <class T>
void onPrint(unsigned long* data, std::string& text);

} // namespace hack
