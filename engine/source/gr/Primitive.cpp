#include <gr/Primitive.h>

namespace gr {

void Primitive::setPerspectiveCorrection(int) {}

void Primitive::setOpacity(int) {}

void Primitive::setWireframeColor(int) {}

} // namespace gr
