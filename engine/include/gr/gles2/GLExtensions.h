#pragma once

namespace gr::gles2 {

/// Whether the current context's extension string (glGetString(GL_EXTENSIONS)) lists `name` as a whole
/// word. A name that is null, empty or holds a space is never supported; so is every name while no
/// context answers.
bool isExtensionSupported(const char* name);

/// Whether the space-separated list `extensions` (a GL or EGL extension string) holds `name`, a non-empty
/// word, as a whole word. A null list holds nothing.
bool isExtensionListed(const char* extensions, const char* name);

} // namespace gr::gles2
