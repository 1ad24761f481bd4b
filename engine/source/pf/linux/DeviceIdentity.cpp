#include "pf/DeviceIdentity.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <sys/random.h>
#include <unistd.h>

namespace pf::detail {

namespace {

/// Fills the bytes from /dev/urandom, for systems that refuse the getrandom call (an old kernel or a
/// container's filter); false with errno set when that fails too.
bool fillFromRandomDevice(unsigned char* bytes, std::size_t count) {
    const int device = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (device < 0) {
        return false;
    }
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = ::read(device, bytes + filled, count - filled);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            const int error = got == 0 ? EIO : errno;
            ::close(device);
            errno = error;
            return false;
        }
    }
    ::close(device);
    return true;
}

} // namespace

DeviceIdentity readDeviceIdentity() {
    DeviceIdentity identity;
    // Network hardware addresses and the machine id are never read: they would tie the device to everything
    // else that reads them. The address counts as hidden, so the vendor identifier stands for the device.
    identity.hardwareAddress = HIDDEN_HARDWARE_ADDRESS;
    identity.vendorIdentifier = registryUUID("vendorID");
    // The desktop has no advertising identifier.
    return identity;
}

void fillWithRandomBytes(unsigned char* bytes, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = ::getrandom(bytes + filled, count - filled, 0);
        if (got >= 0) {
            filled += static_cast<std::size_t>(got);
        } else if (errno != EINTR) {
            if (!fillFromRandomDevice(bytes + filled, count - filled)) {
                const int error = errno;
                throw lang::Exception(lang::Format("The system gave no random bytes, errno {0} ({1})", error,
                                                   std::strerror(error)));
            }
            return;
        }
    }
}

} // namespace pf::detail
