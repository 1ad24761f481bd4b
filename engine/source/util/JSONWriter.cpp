/*
 * Builds JSON text in m_text as a caller reports values and the starts and ends of containers.
 * Values and containers alike pass through appendKey, which writes separator and key by the top of
 * m_stack. Starts and ends must pair up, because the bottom entry stands for the top level and has
 * to stay.
 */
#include "util/json/text.h"

#include <util/JSONWriter.h>

namespace util {

JSONWriter::JSONWriter(bool indent) : m_stack{{JSON::TYPE_NULL, true}}, m_indent(indent) {}

void JSONWriter::appendNewline() {
    m_text += '\n';
    m_text.append(m_stack.size() - 1, '\t');
}

// Must run before the value's own text. An empty key is dropped except in an object, where it is a
// valid name and is written as "".
void JSONWriter::appendKey(const std::string& key) {
    Entry& top = m_stack.back();
    if (!top.first) {
        m_text += ',';
        if (m_indent)
            appendNewline();
    }
    top.first = false;
    if (top.type != JSON::TYPE_OBJECT && key.empty())
        return;
    m_text += '"';
    appendEscapedString(key);
    m_text += m_indent ? "\": " : "\":";
}

void JSONWriter::appendEscapedString(const std::string& text) {
    json::appendEscaped(m_text, text);
}

void JSONWriter::appendNumber(double real, int64_t integer) {
    json::appendNumber(m_text, real, integer);
}

void JSONWriter::visit(const std::string& key) {
    appendKey(key);
    m_text += "null";
}

void JSONWriter::visit(const std::string& key, bool value) {
    appendKey(key);
    m_text += value ? "true" : "false";
}

void JSONWriter::visit(const std::string& key, double real, int64_t integer) {
    appendKey(key);
    appendNumber(real, integer);
}

void JSONWriter::visitCutNumber(const std::string& key, const JSON& number) {
    appendKey(key);
    json::appendCutNumber(m_text, number);
}

void JSONWriter::visit(const std::string& key, const std::string& text) {
    appendKey(key);
    m_text += '"';
    appendEscapedString(text);
    m_text += '"';
}

void JSONWriter::start(const std::string& key, JSON::Type type, char bracket) {
    // Still with the parent on top, so the comma is the parent's; the push then indents the
    // content one tab deeper.
    appendKey(key);
    m_stack.push_back({type, true});
    m_text += bracket;
    if (m_indent)
        appendNewline();
}

void JSONWriter::end(char bracket) {
    // Popped before the newline, so the bracket lines up with its parent's entries.
    m_stack.pop_back();
    if (m_indent)
        appendNewline();
    m_text += bracket;
}

void JSONWriter::startObject(const std::string& key) {
    start(key, JSON::TYPE_OBJECT, '{');
}

void JSONWriter::endObject() {
    end('}');
}

void JSONWriter::startArray(const std::string& key) {
    start(key, JSON::TYPE_ARRAY, '[');
}

void JSONWriter::endArray() {
    end(']');
}

} // namespace util
