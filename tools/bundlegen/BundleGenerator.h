#pragma once

#include <string>
#include <vector>

namespace util {
class JSON;
}

namespace bundlegen {

/// Makes the application's bundle data from nothing but the DejaVu fonts: sprite sheets of placeholder
/// art, bitmap fonts, the sound clips, the animation and particle files, the root resources and the
/// start-up configuration. The same options always give the same bytes.
///
/// ```
/// bundlegen::BundleGenerator::Options options;
/// options.output = "build/bundle";
/// bundlegen::BundleGenerator(options).generate();
/// ```
class BundleGenerator {
public:
    struct Options {
        std::string output;        ///< the bundle folder: config.lua and data/ go here
        std::string regularFont;   ///< DejaVu Sans; empty: found through fontconfig
        std::string boldFont;      ///< DejaVu Sans Bold; empty: found through fontconfig
        std::string monoFont;      ///< DejaVu Sans Mono; empty: found through fontconfig
        std::string lame = "lame"; ///< the MP3 encoder program
        int threads = 3;           ///< encoder processes at once
        bool sounds = true;        ///< false leaves the clips out (for quick runs)
    };

    explicit BundleGenerator(Options options);

    /// Writes every file. Existing files of the same names are replaced; others are left alone.
    /// @throws std::runtime_error or io::IOException for a font that cannot be read, a file that cannot be
    ///         written or a clip the encoder refused.
    void generate();

    /// The bundle-relative paths of the files generate() writes, in the order written.
    const std::vector<std::string>& written() const { return m_written; }

    /// The file of a fontconfig pattern ("DejaVu Sans:bold"), when its family is the one asked for.
    /// @throws std::runtime_error when fontconfig offers only another family.
    static std::string findFont(const std::string& pattern, const std::string& family);

private:
    void writeSheets();
    void writeDebugBorder();
    void writeFonts();
    void writeConsole();
    void writeAnimations();
    void writeParticles();
    void writeRootResources();
    void writeConfig();
    void writeJson(const std::string& path, const util::JSON& value);
    void note(const std::string& path) { m_written.push_back(path); }

    Options m_options;
    std::vector<std::string> m_written;
};

} // namespace bundlegen
