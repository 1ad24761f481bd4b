#pragma once

#include <string>

namespace io {

/// Moves a file that could not be read out of the way, within its folder, so that a fresh file can take its
/// place while the old one stays for recovery: "<path>.<UTC time as 20261214T101530Z>.unreadable", with
/// "-2", "-3"... before ".unreadable" when that name is taken. No existing file is ever replaced. Whatever
/// stands there moves whole: a folder with its content, a FIFO or a device node as the node, a link as the
/// link. A regular file moved aside is made readable and writable by its owner only, unless it has other
/// names (a folder usable by its owner only); nothing moved is opened.
///
/// ```
/// const std::string aside = io::setAside(appdata + "save.json"); //
/// ".../save.json.20261214T101530Z.unreadable"
/// ```
///
/// @return the new path.
/// @throws io::IOException "Failed to move <from> to <to> with errno <number> (<text>)" when it cannot be
///         moved, also when too many names of the same second are taken.
std::string setAside(const std::string& path);

/// Sets aside a regular file whose bytes are `bytes` while leaving it in its place, for a caller that puts a
/// fresh file there next: the name setAside() would give becomes a second name of the file (a hard link),
/// made readable and writable by its owner only; or, where the path is a link, the file has other names, or
/// the file system makes no second name, a new file holding `bytes` (mode 0600, flushed to the storage
/// device), so that nothing the path leads to outside its folder changes. A copy that an earlier call left
/// beside the file (a regular file under one of its set-aside names that is the file itself or holds exactly
/// `bytes`) serves again, and nothing new is made. No existing file is ever replaced.
/// @return the path of the copy.
/// @throws io::IOException "Failed to copy <from> to <to> with errno <number> (<text>)" when neither can be
///         made.
std::string copyAside(const std::string& path, const std::string& bytes);

} // namespace io
