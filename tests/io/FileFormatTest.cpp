/*
 * Checks that a file's format is guessed from its extension, whatever the case of the letters, and
 * that each format value has its name.
 */
#include <gtest/gtest.h>
#include <io/FileFormat.h>

namespace {

TEST(FileFormatTest, GuessesFromTheExtensionAlone) {
    struct Case {
        const char* name;
        io::FileFormat format;
    };
    // Only the text after the last dot of the last path component counts: "archive.tar.gz" is
    // judged by "gz", and the dot in "dir.old/file" belongs to the folder.
    const Case cases[] = {
        {"photo.JPEG", io::FILEFORMAT_JPG},       {"photo.jpeg", io::FILEFORMAT_JPG},
        {"photo.jpg", io::FILEFORMAT_JPG},        {"scan.tiff", io::FILEFORMAT_TIF},
        {"clip.webp", io::FILEFORMAT_WEBP},       {"pack.7z", io::FILEFORMAT_7Z},
        {"a/b.c/sound.Mp3", io::FILEFORMAT_MP3},  {"README", io::FILEFORMAT_UNKNOWN},
        {"name.", io::FILEFORMAT_UNKNOWN},        {"archive.tar.gz", io::FILEFORMAT_UNKNOWN},
        {"dir.old/file", io::FILEFORMAT_UNKNOWN}, {"", io::FILEFORMAT_UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(io::guessFileFormat(c.name), c.format) << c.name;
    }
}

TEST(FileFormatTest, NamesEveryFormat) {
    const char* names[] = {"UNKNOWN", "BMP", "TGA", "JPG", "DDS", "PSD", "PNG",  "PCX", "PNM", "GIF",
                           "TIF",     "PVR", "WAV", "MP3", "HGR", "RAW", "WEBP", "ZIP", "7Z"};
    // The names are indexed by enum value, so a new or moved format needs the table and this bound
    // changed together.
    for (int format = 0; format < 19; ++format) {
        EXPECT_STREQ(io::toString(static_cast<io::FileFormat>(format)), names[format]);
        // Value 0 is the fallback, not an extension.
        if (format > 0) {
            EXPECT_EQ(io::guessFileFormat(std::string("x.") + names[format]), format);
        }
    }
    EXPECT_STREQ(io::toString(static_cast<io::FileFormat>(19)), "UNKNOWN");
}

} // namespace
