// Makes the application's bundle: zelmar-bundlegen [--threads N] [--lame PROGRAM] [--no-sounds] FOLDER

#include "BundleGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <lang/log/PrintedLine.h>
#include <string>

namespace {

/// The line that tells how to call the program, on standard error.
void printUsage(const char* program) {
    lang::log::print(stderr, std::string("usage: ") + program +
                                 " [--threads N] [--lame PROGRAM] [--no-sounds] FOLDER\n");
}

} // namespace

int main(int argc, char** argv) {
    bundlegen::BundleGenerator::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option that needs a value but stands last fails this test; its leading dash keeps it
        // from being taken as the folder, so it ends at the usage line with exit code 1.
        if (argument == "--threads" && i + 1 < argc) {
            // atoi gives 0 for text that does not start with a number, and the check after the
            // loop refuses 0 as fewer than one thread.
            options.threads = std::atoi(argv[++i]);
        } else if (argument == "--lame" && i + 1 < argc) {
            options.lame = argv[++i];
        } else if (argument == "--no-sounds") {
            options.sounds = false;
        } else if (!argument.empty() && argument[0] != '-' && options.output.empty()) {
            // Just the first bare argument becomes the folder: once output is set, a second one
            // falls through to the usage line.
            options.output = argument;
        } else {
            printUsage(argv[0]);
            return 1;
        }
    }
    if (options.output.empty() || options.threads < 1) {
        printUsage(argv[0]);
        return 1;
    }
    try {
        bundlegen::BundleGenerator generator(options);
        generator.generate();
        lang::log::print(stdout, "Wrote " + std::to_string(generator.written().size()) + " files into " +
                                     options.output + "\n");
    } catch (const std::exception& e) {
        lang::log::printError("zelmar-bundlegen", e.what());
        return 1;
    }
    return 0;
}
