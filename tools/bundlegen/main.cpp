// Makes the application's bundle: zelmar-bundlegen [--threads N] [--lame PROGRAM] [--no-sounds] FOLDER

#include "BundleGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    bundlegen::BundleGenerator::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--threads" && i + 1 < argc) {
            options.threads = std::atoi(argv[++i]);
        } else if (argument == "--lame" && i + 1 < argc) {
            options.lame = argv[++i];
        } else if (argument == "--no-sounds") {
            options.sounds = false;
        } else if (!argument.empty() && argument[0] != '-' && options.output.empty()) {
            options.output = argument;
        } else {
            std::fprintf(stderr, "usage: %s [--threads N] [--lame PROGRAM] [--no-sounds] FOLDER\n", argv[0]);
            return 1;
        }
    }
    if (options.output.empty() || options.threads < 1) {
        std::fprintf(stderr, "usage: %s [--threads N] [--lame PROGRAM] [--no-sounds] FOLDER\n", argv[0]);
        return 1;
    }
    try {
        bundlegen::BundleGenerator generator(options);
        generator.generate();
        std::printf("Wrote %zu files into %s\n", generator.written().size(), options.output.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelmar-bundlegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
