#pragma once

#include <cstddef>
#include <string>

/// @file
/// The one judgement of a data file that the program keeps for itself and writes (its save file, its
/// registry, its analytics store, the notification schedule) when it reads it: what a failure means for the
/// user's data decides what happens to the file, not which call failed. A file the program never writes,
/// such as the user's own settings, is no such file: it is never moved (see pf::detail::readUserJSON()).
///
/// | the file                                                   | what happens                        |
/// |------------------------------------------------------------|-------------------------------------|
/// | missing                                                    | ABSENT: a first start, nothing said |
/// | read whole                                                 | READ                                |
/// | no regular file (a folder, a FIFO, a socket, a device, a   |                                     |
/// | link that leads to itself or round through others)         | SET_ASIDE, one WARNING              |
/// | above the bound of its kind                                | SET_ASIDE, one WARNING              |
/// | not what the program wrote (it does not decipher or parse) | SET_ASIDE by its reader, one WARNING|
/// | only some of its members read                              | SET_ASIDE by its reader through     |
/// |                                                            | replace(), one WARNING              |
/// | a regular file that cannot be opened or read (no permission, an input/output error, a read that  |
/// | stops short, a file that keeps changing while it is read)  | KEPT, one ERROR                     |
///
/// A file replaced or changed while it is read (the program's own saves rename a new version over it) is
/// read again a few times before it is judged (io::readInputFile()).
///
/// A file set aside is renamed beside itself (io::setAside), never deleted, and a fresh file takes its place
/// from then on. A file kept stays as it is for the rest of the run: nothing renames it, replaces it or
/// writes over it (io::AppDataOutputStream refuses to), the run goes on with the defaults, and later reads
/// find it kept without opening it again, so that its line is logged once in the run. A file that cannot
/// be set aside is kept. What is kept is the file found at the path (its device, inode and change time,
/// which a new file at the path never shares with the old one, even when it gets the old one's inode),
/// whatever way the path spells its folder ("a/../save.json" and "save.json" are one file): should another
/// file take its place during the run, that one is judged anew.
///
/// ```
/// io::DataFile file = io::DataFile::read(path, io::bounds::SAVE_FILE);
/// if (file.state() == io::DataFile::READ && !parses(file.text())) {
///     file.setAside("it is not JSON: unexpected end on line 3");
/// }
/// m_saveFileWritable = file.writable();
/// ```
///
/// The lines, under the empty tag, with the path as it is (the log's sinks escape what needs it):
/// - "<path> moved aside to <new path>, since <why>; a fresh file takes its place" (WARNING), once the file
///   is moved, or, for replace(), once the fresh file is in place;
/// - "<path> stays in its place beside its copy <copy>, although <why>, since no fresh file could be written:
///   <error>" (ERROR), when replace() could not write the fresh file;
/// - "<path> is kept as it is, and nothing is saved to it in this run, since <why>" (ERROR), followed by
///   "; it could not be moved aside: <error>" when setting it aside failed.

namespace io {

/// A data file of the program's own, as one read found it.
class DataFile {
public:
    /// What became of the file.
    enum State {
        ABSENT,    ///< there is no file: a first start; a fresh one may be written
        READ,      ///< it was read whole: text()
        SET_ASIDE, ///< it was no data file of the program's and has been moved aside; a fresh one may be
                   ///< written
        KEPT,      ///< a regular file that could not be read: it stays as it is, and nothing is written there
    };

    /// Reads the data file `path` (an absolute path) through the opener (io::readInputFile()), within
    /// `maxBytes` bytes (io/ReadBounds.h), and judges it as the table above says. A file kept earlier in the
    /// run is not opened again: it is found KEPT, with no new line.
    static DataFile read(const std::string& path, std::size_t maxBytes);

    /// Sets aside the file that read() read whole but whose content is not what the program wrote;
    /// `why` says so ("it is not JSON: …"). The state becomes SET_ASIDE, or KEPT when the file cannot be
    /// moved. Does nothing unless the state is READ.
    void setAside(const std::string& why);

    /// Sets aside the file that read() read whole but of which only some members read (`why` says which
    /// did not), and puts `fresh` in its place: what did read, as the program writes the file. The file's
    /// bytes are first kept under its set-aside name, readable and writable by its owner only (io::copyAside:
    /// the file itself under a second name, or a copy of its bytes where the path is a link or the file has
    /// other names, whose mode stays as it is; a copy of them beside it from an earlier run serves again),
    /// then `fresh` replaces it atomically, so that at no moment does the folder hold less of the user's data
    /// than what read. The state becomes SET_ASIDE, and the WARNING line is said once `fresh` is in place.
    /// When no set-aside copy can be made, nothing is written and the file is KEPT. When the fresh file
    /// cannot be written, the file stays in its place beside its copy, with an ERROR line, and may be
    /// written later in the run; a later replace() of that same file uses the same copy, and says only the
    /// WARNING line once its fresh file is in place. Does nothing unless the state is READ.
    /// @return whether `fresh` took the file's place.
    bool replace(const std::string& why, const std::string& fresh);

    State state() const { return m_state; }

    /// The file's bytes when it was READ; empty otherwise.
    const std::string& text() const { return m_text; }

    /// The file's path.
    const std::string& path() const { return m_path; }

    /// Whether the program may write the file in this run: in every state but KEPT.
    bool writable() const { return m_state != KEPT; }

    /// Whether the data file `path` was kept earlier in this run, so that nothing may write it.
    static bool isKept(const std::string& path);

private:
    DataFile(std::string path, State state, std::string text);

    /// Moves the file aside because `why`; keeps it when that fails.
    void moveAside(const std::string& why);

    /// Keeps the file for the rest of the run because `why`.
    void keep(const std::string& why);

    std::string m_path;
    State m_state;
    std::string m_text;
};

} // namespace io
