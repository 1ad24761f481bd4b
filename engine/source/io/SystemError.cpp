/*
 * Turns a system error number into text through the GNU strerror_r, whose returned pointer need
 * not be the buffer.
 */
#include <cstring>
#include <io/SystemError.h>

namespace io {

std::string errorText(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

} // namespace io
