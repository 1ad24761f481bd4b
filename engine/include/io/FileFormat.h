#pragma once

#include <string>

namespace io {

/// The file formats the engine knows, told apart by the file name's extension only.
enum FileFormat {
    FILEFORMAT_UNKNOWN = 0,
    FILEFORMAT_BMP = 1,
    FILEFORMAT_TGA = 2,
    FILEFORMAT_JPG = 3,
    FILEFORMAT_DDS = 4,
    FILEFORMAT_PSD = 5,
    FILEFORMAT_PNG = 6,
    FILEFORMAT_PCX = 7,
    FILEFORMAT_PNM = 8,
    FILEFORMAT_GIF = 9,
    FILEFORMAT_TIF = 10,
    FILEFORMAT_PVR = 11,
    FILEFORMAT_WAV = 12,
    FILEFORMAT_MP3 = 13,
    FILEFORMAT_HGR = 14,
    FILEFORMAT_RAW = 15,
    FILEFORMAT_WEBP = 16,
    FILEFORMAT_ZIP = 17,
    FILEFORMAT_7Z = 18,
};

/// The format named by the text after the last "." of `name`, compared without regard to ASCII case
/// ("photo.JPEG" and "photo.jpeg" give FILEFORMAT_JPG, "scan.tiff" gives FILEFORMAT_TIF). A name without
/// ".", an empty extension or an unknown one gives FILEFORMAT_UNKNOWN; so does "dir.old/file", whose text
/// after the last "." is "old/file". File contents are never examined.
FileFormat guessFileFormat(const std::string& name);

/// The format's name: "JPG", "7Z", "UNKNOWN"; "UNKNOWN" for a value outside the enumeration.
const char* toString(FileFormat format);

} // namespace io
