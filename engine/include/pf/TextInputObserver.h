#pragma once

#include <string>

namespace pf {

/// Hears the edits of a pf::TextInput, on the main thread. Owned by its user, who keeps it alive while an
/// input may call it.
class TextInputObserver {
public:
    virtual ~TextInputObserver() = default;

    /// Asked before an insertion takes effect, with the whole new text (UTF-8) and the last UTF-16 code unit
    /// of the inserted text. @return false to refuse the insertion.
    virtual bool acceptInput(const std::string& newText, unsigned short key) = 0;

    /// Told the whole new text (UTF-8) of every change that is let through, deletions included.
    virtual void inputChanged(const std::string& newText) = 0;
};

} // namespace pf
