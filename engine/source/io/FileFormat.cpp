/*
 * Maps a file name to a format by its extension, and a format back to its name, both through one
 * table. The table's rows must stay in the order of the FileFormat values, since a row index is
 * cast to the enum and back.
 */
#include <io/FileFormat.h>
#include <iterator>
#include <lang/String.h>

namespace io {

namespace {

/// The accepted extensions of each format, indexed by its value; the first spelling is its name.
constexpr const char* SPELLINGS[][2] = {
    {"UNKNOWN", nullptr}, {"BMP", nullptr},  {"TGA", nullptr}, {"JPG", "JPEG"},  {"DDS", nullptr},
    {"PSD", nullptr},     {"PNG", nullptr},  {"PCX", nullptr}, {"PNM", nullptr}, {"GIF", nullptr},
    {"TIF", "TIFF"},      {"PVR", nullptr},  {"WAV", nullptr}, {"MP3", nullptr}, {"HGR", nullptr},
    {"RAW", nullptr},     {"WEBP", nullptr}, {"ZIP", nullptr}, {"7Z", nullptr},
};

} // namespace

FileFormat guessFileFormat(const std::string& name) {
    // Only the text after the last dot counts: "a.b.jpeg" gives "JPEG" and so the JPG row, while a
    // dot in a folder, as in "x.png/y", gives "PNG/Y" and matches nothing.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return FILEFORMAT_UNKNOWN;
    }
    const std::string extension = lang::string::toupper(name.substr(dot + 1));
    for (int format = FILEFORMAT_UNKNOWN + 1; format < static_cast<int>(std::size(SPELLINGS)); ++format) {
        for (const char* spelling : SPELLINGS[format]) {
            // Rows with a single spelling hold a null in second place, which must not reach the
            // string comparison.
            if (spelling && extension == spelling) {
                return static_cast<FileFormat>(format);
            }
        }
    }
    return FILEFORMAT_UNKNOWN;
}

const char* toString(FileFormat format) {
    const int index = static_cast<int>(format);
    return index >= 0 && index < static_cast<int>(std::size(SPELLINGS)) ? SPELLINGS[index][0] : "UNKNOWN";
}

} // namespace io
