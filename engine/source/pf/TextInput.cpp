#include "pf/BackendSlot.h"

#include <lang/UTFConverter.h>
#include <pf/SdlKeyboard.h>
#include <pf/TextInput.h>

namespace pf {

namespace {

detail::BackendSlot<KeyboardBackend>& keyboardSlot() {
    static detail::BackendSlot<KeyboardBackend> slot([] { return std::make_shared<SdlKeyboard>(); });
    return slot;
}

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

/// Where the last character of `text` (UTF-8) begins.
size_t lastCharacterStart(const std::string& text) {
    size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && isContinuationByte(text[start])) {
        --start;
    }
    return start;
}

/// The last UTF-16 code unit of `text` (UTF-8, not empty): the low surrogate for a character beyond the
/// basic plane, the last byte for text that is not UTF-8.
unsigned short lastUtf16Unit(const std::string& text) {
    const char* last = text.data() + lastCharacterStart(text);
    int consumed = 0;
    int codepoint = 0;
    if (!lang::UTFConverter(lang::UTFConverter::UTF8)
             .decode(last, text.data() + text.size(), &consumed, &codepoint)) {
        return static_cast<unsigned char>(text.back());
    }
    if (codepoint > 0xFFFF) {
        return static_cast<unsigned short>(0xDC00 | ((codepoint - 0x10000) & 0x3FF));
    }
    return static_cast<unsigned short>(codepoint);
}

} // namespace

/// The hidden field: its text and the observer of its edits.
class TextInput::TextInputImpl : public lang::Object {
public:
    /// The input that has the keyboard, or null.
    static TextInputImpl*& active() {
        static TextInputImpl* input = nullptr;
        return input;
    }

    /// Clears the field; takes the keyboard down when it has it.
    void resign() {
        m_text.clear();
        if (active() == this) {
            active() = nullptr;
            keyboardSlot().get()->hide();
        }
    }

    void takeKeyboard(const std::string& initialText, TextInputObserver* observer) {
        active() = this;
        m_text = initialText;
        m_observer = observer;
        keyboardSlot().get()->show();
    }

    void insert(const std::string& text) {
        if (!text.empty()) {
            edit(m_text.size(), text);
        }
    }

    void deleteLastCharacter() {
        if (!m_text.empty()) {
            edit(lastCharacterStart(m_text), "");
        }
    }

private:
    /// Replaces the text from `from` on with `replacement`, as the observer allows.
    void edit(size_t from, const std::string& replacement) {
        const std::string newText = m_text.substr(0, from) + replacement;
        if (!replacement.empty() && m_observer &&
            !m_observer->acceptInput(newText, lastUtf16Unit(replacement))) {
            return;
        }
        if (m_observer) {
            m_observer->inputChanged(newText);
        }
        // An observer that deactivated the input meanwhile keeps its field cleared.
        if (active() == this) {
            m_text = newText;
        }
    }

    std::string m_text;
    TextInputObserver* m_observer = nullptr;
};

TextInput::TextInput() : m_impl(new TextInputImpl) {}

TextInput::~TextInput() {
    m_impl->resign();
}

bool TextInput::isActive() const {
    return TextInputImpl::active() == m_impl.get();
}

void TextInput::activate(const std::string& initialText, TextInputObserver* observer) {
    if (TextInputImpl* active = TextInputImpl::active()) {
        active->resign();
    }
    m_impl->takeKeyboard(initialText, observer);
}

void TextInput::deactivate() {
    m_impl->resign();
}

bool TextInput::insertText(const std::string& text) {
    const lang::Ptr<TextInputImpl> input = TextInputImpl::active(); // kept alive through the observer's calls
    if (!input) {
        return false;
    }
    input->insert(text);
    return true;
}

bool TextInput::deleteBackward() {
    const lang::Ptr<TextInputImpl> input = TextInputImpl::active();
    if (!input) {
        return false;
    }
    input->deleteLastCharacter();
    return true;
}

void TextInput::setBackend(std::shared_ptr<KeyboardBackend> backend) {
    keyboardSlot().set(std::move(backend));
}

} // namespace pf
