// A fuzz target's entry point as a plain program, for the builds without libFuzzer (the sanitizer build
// above all): it feeds each file named on the command line, and each file of each folder named there, to
// LLVMFuzzerTestOneInput once, in name order, after LLVMFuzzerInitialize when the target has one. A target
// that finds a fault aborts (or the sanitizer ends the process), so the program fails; it fails as well when
// it found no input at all, since a missing corpus would test nothing.
//
//     build-asan/tests/fuzz/save_file_replay tests/fuzz/corpus/save_file

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

/// The files `path` names: itself, or the regular files of the folder, by name.
std::vector<std::filesystem::path> replayInputs(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(path)) {
        files.push_back(path);
        return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const std::filesystem::path& file : replayInputs(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "Cannot read %s\n", file.c_str());
                return 1;
            }
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
            std::fprintf(stderr, "Replaying %s\n", file.c_str());
            // libFuzzer hands a pointer that is not null even for an empty input; so does this.
            static const std::uint8_t none = 0;
            LLVMFuzzerTestOneInput(
                bytes.empty() ? &none : reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    std::fprintf(stderr, "Replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
