#pragma once

#include <string>
#include <vector>

namespace gr::gles2 {

class GL_Context;
class GL_Shader;

/// Reads effect files (".fx") and the GLSL files they name: the operations that load a file from the
/// bundle, expand its "#include" directives, split an effect into tokens and build a GL_Shader from them.
/// The class holds no state; every operation is static.
///
/// An effect file holds shader properties, techniques and passes:
///
/// ```
/// priority = 10;
/// sort = BackToFront;
/// technique Default {
///     #define FOG
///     pass P0 {
///         VertexShader = sprite.vert;
///         PixelShader = sprite.frag;
///         EnableBlending = TRUE;
///     }
/// }
/// ```
///
/// Tokens are runs of characters between white space, NUL and the structure characters "#", ";", "=",
/// "{" and "}", each of which is a token by itself; there are no comments and no quoting. The directives
/// "#define", "#pragma" and "#version" record a line in the innermost open block (file, technique or
/// pass); the recorded lines of all open blocks are put in front of every GLSL file that a pass names, and
/// "#ifdef"/"#else"/"#endif" test and skip on them.
class GL_EffectParser {
public:
    GL_EffectParser() = delete;

    /// Builds `shader` from the effect file `path` of the bundle and gives it `name` and `path`.
    ///
    /// @throws io::IOException when the effect file cannot be read, and gr::GraphicsException for an
    ///         include error of the effect file itself; both as they were raised.
    /// @throws gr::GraphicsException "Error in effect: <path>\n\n<message>" for every error met while the
    ///         tokens are parsed (grammar, directives, shader properties, pass states, GLSL files, compile
    ///         and link errors); the shader is then reset: disabled, without techniques.
    static void readEffect(GL_Context* context, const std::string& name, const std::string& path,
                           GL_Shader* shader);

    /// Builds the techniques and passes of `shader` from the tokens of the effect file `path`, whose
    /// directory GLSL file names are resolved against. Techniques and passes are added as they open, so a
    /// failing parse leaves a partly built shader.
    /// @throws lang::Exception (gr::GraphicsException, io::IOException) at the first error.
    static void parse(GL_Context* context, const std::string& path, std::vector<std::string>& tokens,
                      std::vector<int>& lines, GL_Shader* shader);

    /// Reads the bundle file `path` into `text` followed by one NUL byte, puts each of `lines` with a line
    /// feed in front of it, in their order, and expands its includes (parseIncludes()).
    /// @throws io::IOException when a file cannot be read; gr::GraphicsException for include errors.
    static void loadAndPreProcess(const std::string& path, const std::vector<std::string>& lines,
                                  std::vector<char>& text);

    /// Replaces every "#include "name"" in the NUL-terminated `text` (anywhere in it, up to the end of its
    /// line) by the contents of the file `name`, resolved against the directory of `path`, the file the
    /// text came from; included text is searched again. Each file may be included once per expansion,
    /// whatever the spelling of its name ("m.glsl", "./m.glsl" and ".//m.glsl" name one file), and the
    /// expanded text holds at most io::bounds::EFFECT_FILE bytes.
    ///
    /// @throws gr::GraphicsException "File <path>: Malformed #include!" when the name is not quoted on the
    ///         directive's line, "File <path> contains cyclic dependencies (<name>) which are not
    ///         supported!" when a file (or the file itself) comes a second time, and "File <path>: Includes
    ///         expand to more than <bound> bytes!" when an include would take the text past the bound.
    /// @throws io::IOException when an included file cannot be read.
    static void parseIncludes(std::vector<char>& text, const std::string& path);

    /// Finds the first "#include" in the NUL-terminated `text`. On success `name` is the text between its
    /// quotes, `start` points at its "#" and `end` at the line feed or carriage return that ends its line
    /// (or the NUL), and the answer is true; false when the text holds no directive.
    /// @throws gr::GraphicsException "File <file>: Malformed #include!" when the quotes are missing or the
    ///         closing one is not on the directive's line.
    static bool findIncludeFilename(const char* text, const std::string& file, std::string& name,
                                    const char*& start, const char*& end);

    /// Appends the tokens of the NUL-terminated `text` to `tokens`, and to `lines` the line number (from 1)
    /// on which each starts.
    static void tokenize(const char* text, std::vector<std::string>& tokens, std::vector<int>& lines);
};

} // namespace gr::gles2
