#include <algorithm>
#include <cerrno>
#include <glob.h>
#include <io/FindFile.h>
#include <io/IOException.h>
#include <io/SystemError.h>
#include <lang/Log.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace io {

namespace {

/// Reports a directory that glob cannot read; the search goes on past it.
int error_func(const char* path, int error) {
    lang::log::log("FindFile", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "error_func(%d): %s",
                   error, path);
    return 0;
}

/// A glob result buffer, released with its owner.
class GlobResult {
public:
    GlobResult() = default;
    GlobResult(const GlobResult&) = delete;
    GlobResult& operator=(const GlobResult&) = delete;
    ~GlobResult() { ::globfree(&m_result); }

    /// Adds the matches of `pattern`, each directory's with a trailing "/", in sorted order.
    /// @throws io::IOException when the search fails other than by finding nothing.
    void add(const std::string& pattern) {
        const int flags = GLOB_MARK | (size() > 0 ? GLOB_APPEND : 0);
        const int result = ::glob(pattern.c_str(), flags, error_func, &m_result);
        if (result != 0 && result != GLOB_NOMATCH) {
            throw IOException(lang::Format("Error globbing '{0}' with error {1} (errno:{2})", pattern, result,
                                           errorText(errno)));
        }
    }

    void clear() {
        ::globfree(&m_result);
        m_result = {};
    }

    size_t size() const { return m_result.gl_pathc; }
    const char* operator[](size_t index) const { return m_result.gl_pathv[index]; }

private:
    glob_t m_result{};
};

/// The device and inode of a directory.
using DirectoryId = std::pair<dev_t, ino_t>;

} // namespace

class FindFile::Impl : public lang::Object {
public:
    Impl(const std::string& pattern, int flags)
        : m_pattern(PathName(pattern).filename()), m_directory(PathName(pattern).parent().path()),
          m_flags(flags) {
        if (m_flags & FLAG_RECURSIVE) {
            std::vector<DirectoryId> ancestors;
            struct stat status {};
            if (::stat(m_directory.empty() ? "." : m_directory.c_str(), &status) == 0) {
                ancestors.push_back({status.st_dev, status.st_ino});
            }
            collectSubdirectories(m_directory, ancestors);
        }
        m_stack.push_back(m_directory);
        next();
    }

    bool more() const { return m_index < m_matches.size(); }

    const Data* data() const { return &m_data; }

    void next() {
        if (m_index + 1 < m_matches.size()) {
            ++m_index;
            refresh();
            return;
        }
        if (m_index < m_matches.size()) {
            m_matches.clear();
            m_index = 0;
        }
        while (!m_stack.empty()) {
            m_directory = std::move(m_stack.back());
            m_stack.pop_back();
            m_matches.add(PathName(m_directory, m_pattern).path());
        }
        refresh();
    }

private:
    /// Pushes the subdirectories below `directory` onto the stack: its children as one block, then each
    /// child's own block. `ancestors` holds `directory` and the directories above it; a child that is one of
    /// them (a symbolic link up the tree) is skipped.
    void collectSubdirectories(const std::string& directory, std::vector<DirectoryId>& ancestors) {
        std::vector<std::pair<std::string, DirectoryId>> children;
        {
            GlobResult found;
            found.add(PathName(directory, "*").path());
            for (size_t i = 0; i < found.size(); ++i) {
                struct stat status {};
                if (::stat(found[i], &status) != 0) {
                    const std::string text = errorText(errno);
                    lang::log::log("FindFile", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                                   "stat(\"%s\") failed with %s", found[i], text.c_str());
                    continue;
                }
                const DirectoryId id{status.st_dev, status.st_ino};
                if (S_ISDIR(status.st_mode) &&
                    std::find(ancestors.begin(), ancestors.end(), id) == ancestors.end()) {
                    m_stack.push_back(PathName(found[i]).path());
                    children.emplace_back(m_stack.back(), id);
                }
            }
        }
        for (const auto& [child, id] : children) {
            ancestors.push_back(id);
            collectSubdirectories(child, ancestors);
            ancestors.pop_back();
        }
    }

    /// Fills the match record from the current match.
    void refresh() {
        if (m_index >= m_matches.size()) {
            return;
        }
        const char* path = m_matches[m_index];
        struct stat status {};
        m_data.attributes = ATTRIBUTE_NONE;
        if (::stat(path, &status) == 0) {
            m_data.attributes = S_ISREG(status.st_mode)   ? ATTRIBUTE_FILE
                                : S_ISDIR(status.st_mode) ? ATTRIBUTE_DIRECTORY
                                                          : ATTRIBUTE_NONE;
        }
        m_data.time = static_cast<std::int32_t>(status.st_mtime);
        m_data.size = static_cast<std::uint32_t>(status.st_size);
        m_data.path = PathName(path);
    }

    const std::string m_pattern;
    std::string m_directory;
    const int m_flags;
    std::vector<std::string> m_stack;
    Data m_data;
    size_t m_index = 0;
    GlobResult m_matches;
};

FindFile::FindFile(const std::string& pattern, int flags) : m_impl(new Impl(pattern, flags)) {}

FindFile::~FindFile() = default;

bool FindFile::more() const {
    return m_impl->more();
}

const FindFile::Data* FindFile::data() const {
    return m_impl->data();
}

void FindFile::next() {
    m_impl->next();
}

} // namespace io
