#pragma once

#include <lang/Exception.h>

namespace gr {

/// The exception of the render layer: unsupported requests of the render context and failures of the
/// GPU objects and effects it creates.
class GraphicsException : public lang::Exception {
public:
    using lang::Exception::Exception;
};

} // namespace gr
