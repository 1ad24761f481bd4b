/*
 * Turns errno values into text; GNU strerror_r may return a pointer other than the buffer, so its
 * result is used.
 */
#include "io/detail/SystemError.h"

#include <cstring>

namespace io::detail {

std::string errorText(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

} // namespace io::detail
