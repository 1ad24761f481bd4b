#pragma once

namespace gr::gles2 {

/// Whether the current context's extension string (glGetString(GL_EXTENSIONS)) lists `name` as a whole
/// word. A name that is null, empty or holds a space is never supported; so is every name while no
/// context answers.
bool isExtensionSupported(const char* name);

} // namespace gr::gles2
