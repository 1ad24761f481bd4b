#include <net/LoggedBody.h>

namespace net {

std::string loggedBody(const std::string& body) {
    static const char HEX[] = "0123456789ABCDEF";
    const std::size_t shown = body.size() < LOGGED_BODY_BYTES ? body.size() : LOGGED_BODY_BYTES;
    std::string text;
    text.reserve(shown + 32);
    for (std::size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(body[i]);
        switch (c) {
        case '\\':
            text += "\\\\";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                text += "\\x";
                text += HEX[c >> 4];
                text += HEX[c & 0xF];
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    if (shown < body.size())
        text += " ... (" + std::to_string(body.size()) + " bytes)";
    return text;
}

} // namespace net
