// Loads arbitrary bytes as the deciphered text of the registry: each input is enciphered under a key made
// for this run, written where the registry reads its file, and loaded by a util::RegistryAccessor. A load
// must never throw or crash, and what a load keeps must survive the write at the accessor's end and the
// next load unchanged.

#include "ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <io/DirectoryRoots.h>
#include <random>
#include <stdlib.h>
#include <string>
#include <util/AES.h>
#include <util/Base16.h>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>
#include <util/Settings.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

/// The registry key of this run: random, so that no key stands in the code.
Bytes key;

/// `plainText` enciphered the way the registry stores its file.
std::string encipher(const Bytes& plainText) {
    Bytes cipherText;
    util::AES(key, util::AES::KEY_LENGTH_AUTO, util::AES::PAD_MODE_RANDOM).encrypt(plainText, cipherText);
    return std::string(cipherText.begin(), cipherText.end());
}

/// The registry as a new accessor loads it.
util::JSON load() {
    util::RegistryAccessor accessor;
    return accessor.registry();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path& folder = fuzz::makeScratchFolder("zelmar-registry-fuzz");
    io::detail::setAppdataPath(folder.string() + "/");

    std::random_device random;
    for (int i = 0; i < 32; ++i)
        key.push_back(static_cast<unsigned char>(random()));
    util::Settings::instance().set("registryKey", util::Base16::encode(std::string(key.begin(), key.end())));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = encipher(Bytes(data, data + size));
    fuzz::writeScratchFile("zelmar.registry", file);
    std::filesystem::permissions(fuzz::scratchFolder() / "zelmar.registry",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const util::JSON first = load();  // its end writes the registry back
    const util::JSON second = load(); // from the file the first wrote
    // A Null registry (an empty file) is written as an empty Object.
    if (!first.isNull() && second != first)
        std::abort();
    return 0;
}
