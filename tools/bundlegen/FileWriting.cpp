/*
 * Writes whole files, text or PNG, after making sure that their folder exists. Both writers pass
 * the path through folderOf() and makeFolders() before opening the stream; a bare file name has no
 * folder part, and makeFolders() then does nothing.
 */
#include "FileWriting.h"

#include <cerrno>
#include <cstring>
#include <img/ImageWriter.h>
#include <img/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <io/FileOutputStream.h>
#include <stdexcept>
#include <sys/stat.h>

namespace bundlegen {
namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

void makeFolders(const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    std::size_t next = 0;
    while (next != std::string::npos) {
        // Searching from next + 1 skips a leading slash, so "/a/b" makes "/a" and then "/a/b". The
        // final npos makes substr take the whole path and ends the loop.
        next = folder.find('/', next + 1);
        const std::string part = folder.substr(0, next);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            throw std::runtime_error("Cannot make the folder " + part + ": " + std::strerror(errno));
        }
    }
}

void writeText(const std::string& path, const std::string& text) {
    makeFolders(folderOf(path));
    io::FileOutputStream out(path);
    out.write(text.data(), static_cast<int>(text.size()));
}

void writePng(const std::string& path, const Canvas& picture) {
    makeFolders(folderOf(path));
    io::FileOutputStream out(path);
    img::ImageWriter::writePNG(out, picture.pixels(), picture.width(), picture.height(),
                               img::SurfaceFormat::A8B8G8R8);
}

} // namespace bundlegen
