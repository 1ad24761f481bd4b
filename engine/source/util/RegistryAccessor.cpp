#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <io/AppDataOutputStream.h>
#include <io/DataFile.h>
#include <io/DirectoryRoots.h>
#include <io/IOException.h>
#include <io/ReadBounds.h>
#include <io/SystemError.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/Mutex.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <util/AES.h>
#include <util/Base16.h>
#include <util/RegistryAccessor.h>
#include <util/Settings.h>
#include <vector>

namespace util {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr const char* FILE_NAME = "zelmar.registry";
constexpr const char* KEY_SETTING = RegistryAccessor::KEY_SETTING.key;
constexpr std::size_t KEY_SIZE = 32;

template <class Buffer>
void wipe(Buffer& buffer) {
    if (!buffer.empty()) {
        ::explicit_bzero(buffer.data(), buffer.size());
    }
}

/// Bytes that are wiped when they go.
struct SecretBytes {
    ~SecretBytes() { wipe(bytes); }
    Bytes bytes;
};

/// The registry's AES-256 cipher. The key is built afresh from its setting for each load or write, and every
/// copy of it is wiped afterwards.
class RegistryCipher {
public:
    RegistryCipher() : m_aes(key().bytes, AES::KEY_LENGTH_AUTO, AES::PAD_MODE_RANDOM) {}

    AES& aes() { return m_aes; }

private:
    /// @throws lang::Exception when the setting is not set or is not 64 hexadecimal digits; the message names
    ///         the setting and never shows its value.
    static SecretBytes key() {
        std::string text = Settings::instance().getString(KEY_SETTING);
        for (char& c : text) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        std::string decoded;
        try {
            decoded = Base16::decode(text);
        } catch (const lang::Exception&) {
            // Its message names the offending character.
        }
        wipe(text);
        SecretBytes key{Bytes(decoded.begin(), decoded.end())};
        wipe(decoded);
        if (key.bytes.size() != KEY_SIZE) {
            throw lang::Exception(
                lang::Format("The setting \"{0}\" is not 64 hexadecimal digits", KEY_SETTING));
        }
        return key;
    }

    AES m_aes;
};

/// The path of the registry file.
std::string filePath() {
    std::string path = io::detail::appdataPath();
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + FILE_NAME;
}

/// Whether the registry file is plainly absent, as at first start.
bool fileIsMissing() {
    struct stat status {};
    return ::lstat(filePath().c_str(), &status) != 0 && errno == ENOENT;
}

/// The text that stands for `value` in the file: the reader takes no bare null, so an empty registry goes out
/// as an empty Object.
std::string fileText(const JSON& value) {
    return value.isNull() ? "{}" : value.toString(false);
}

/// The parse error's reason and line: its message would quote the registry's text.
std::string describeWithoutText(const JSON::ParseError& error) {
    if (error.getReason().empty()) {
        return "Parsing JSON failed!";
    }
    return lang::Format("Parsing JSON failed!\nReason: {0}\nLine: {1}", error.getReason(), error.getLine())
        .format();
}

} // namespace

class RegistryAccessor::State {
public:
    static State& instance() {
        static State state;
        return state;
    }

    /// Replaces the value with the file's content; see the class comment for every kind of file.
    void load() {
        const bool wasMissing = missing && loadedFrom == filePath();
        value = JSON(JSON::Members());
        writable = true;
        saved.reset();
        missing = false;
        loadedFrom = filePath();
        try {
            // The key first: without it nothing may be written, whatever the file is like.
            RegistryCipher cipher;
            // Missing at the last load and missing still: not opened again.
            if (wasMissing && fileIsMissing()) {
                standForMissingFile();
                return;
            }
            io::DataFile file = io::DataFile::read(loadedFrom, io::bounds::REGISTRY);
            switch (file.state()) {
            case io::DataFile::ABSENT:
                // The first start, said once as its reader has always said it.
                lang::log::log("io", __FILE__, "RegistryAccessor", __LINE__, lang::log::PRIORITY_ERROR,
                               "Failed to open %s with errno %08x (%s)", loadedFrom.c_str(),
                               static_cast<unsigned>(ENOENT), io::errorText(ENOENT).c_str());
                standForMissingFile();
                return;
            case io::DataFile::SET_ASIDE:
                return;
            case io::DataFile::KEPT:
                writable = false;
                return;
            case io::DataFile::READ:
                break;
            }
            take(file, cipher);
        } catch (const std::exception& e) {
            keepFile(e.what());
        }
    }

    /// Takes the registry from the bytes of `file`, deciphered by `cipher`, or sets the file aside when they
    /// are no registry this program wrote under the current key.
    void take(io::DataFile& file, RegistryCipher& cipher) {
        Bytes plainText;
        if (!cipher.aes().decrypt(Bytes(file.text().begin(), file.text().end()), plainText)) {
            lang::log::log("", __FILE__, "RegistryAccessor", __LINE__, lang::log::PRIORITY_ERROR,
                           "Registry load failed because the file seems to be corrupted");
            setAside(file, "it does not decipher under the current key");
            return;
        }
        try {
            std::string text(plainText.begin(), plainText.end());
            wipe(plainText);
            if (text.empty()) {
                value = JSON(); // an empty file is an empty registry
            } else if (!value.parseStrict(text).isObject()) {
                value = JSON(JSON::Members());
                throw JSON::ParseError(1, "The registry is not a JSON object", "");
            }
            saved = std::move(text);
        } catch (const JSON::ParseError& e) {
            lang::log::log("", __FILE__, "RegistryAccessor", __LINE__, lang::log::PRIORITY_ERROR,
                           "Registry load failed because the file seems to be corrupted: %s",
                           describeWithoutText(e).c_str());
            setAside(file, "it deciphers to text that is not a JSON object");
        }
    }

    /// Takes the empty registry for what a missing file holds, so that the first end that changes something
    /// creates the file and the others write nothing.
    void standForMissingFile() {
        saved = fileText(value);
        missing = true;
    }

    /// Leaves the file as it is because the key setting is at fault: no accessor's end writes it, and the
    /// next accessor made once they have all ended loads it again.
    void keepFile(const char* reason) {
        writable = false;
        lang::log::log("", __FILE__, "RegistryAccessor", __LINE__, lang::log::PRIORITY_ERROR,
                       "Registry load failed, so the file is kept and changes are not saved: %s", reason);
    }

    /// Moves `file`, which cannot be taken for the registry, out of the way (io::DataFile), so that it can
    /// be recovered (a file that the key does not decipher can be read again when its key returns); `why`
    /// says why it cannot be taken. A file that cannot be moved is kept.
    void setAside(io::DataFile& file, const std::string& why) {
        value = JSON(JSON::Members());
        file.setAside(why);
        writable = file.writable();
    }

    /// Writes the value to the file when it differs from what the file holds, unless the file could not be
    /// read. A failure is an ERROR, and the ones that follow it until a write succeeds are DEBUG, since each
    /// accessor's end tries again.
    void flush() {
        if (!writable) {
            return;
        }
        std::string text = fileText(value);
        if (saved && *saved == text) {
            return;
        }
        try {
            Bytes cipherText;
            RegistryCipher().aes().encrypt(Bytes(text.begin(), text.end()), cipherText);
            io::AppDataOutputStream stream(FILE_NAME);
            stream.write(cipherText.data(), static_cast<int>(cipherText.size()));
            stream.close();
            saved = std::move(text);
            flushFailed = false;
        } catch (const std::exception& e) {
            lang::log::log("", __FILE__, "~RegistryAccessor", __LINE__,
                           flushFailed ? lang::log::PRIORITY_DEBUG : lang::log::PRIORITY_ERROR,
                           "Registry flush failed: %s", e.what());
            flushFailed = true;
        }
    }

    /// Whether the value stands for the file rather than what loading it again would give, unless the
    /// application-data folder has changed since: it holds changes that are not in the file yet, or the file
    /// is kept unread for the run, and the value with it.
    bool holdsMoreThanTheFile() const {
        if (loadedFrom != filePath()) {
            return false;
        }
        if (!writable) {
            return io::DataFile::isKept(loadedFrom);
        }
        return !saved || *saved != fileText(value);
    }

    lang::Mutex lock;
    /// The accessors alive; touched only with the lock held, like everything below.
    std::int32_t count = 0;
    JSON value;
    /// False after a load that could not read the file, which must then be kept as it is.
    bool writable = true;
    /// The plain text that the file holds, as far as this process knows: the empty Object's for a file that
    /// is missing at load; none when the file is unknown (set aside, or not loaded yet).
    std::optional<std::string> saved;
    /// The file that the value was loaded from.
    std::string loadedFrom;
    /// Whether that file was missing.
    bool missing = false;
    /// Whether the last write failed.
    bool flushFailed = false;
};

RegistryAccessor::RegistryAccessor() : m_state(State::instance()) {
    m_state.lock.lock();
    // Changes that could not be written stay in memory: loading the file again would lose them.
    if (m_state.count++ > 0 || m_state.holdsMoreThanTheFile()) {
        return;
    }
    try {
        m_state.load();
    } catch (...) {
        --m_state.count;
        m_state.lock.unlock();
        throw;
    }
}

RegistryAccessor::~RegistryAccessor() {
    m_state.flush();
    --m_state.count;
    m_state.lock.unlock();
}

JSON& RegistryAccessor::registry() {
    return m_state.value;
}

} // namespace util
