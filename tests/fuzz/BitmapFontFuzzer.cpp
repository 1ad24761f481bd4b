// Reads arbitrary bytes as a bitmap-font file into a sheet without an image (no render context), then
// measures and filters a text with the font. A bad file must fail with lang::Exception (io::IOException
// included); any other exception escapes and counts as a crash.

#include <cstddef>
#include <cstdint>
#include <game/BitmapFont.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lang::Ptr<game::BitmapFont> font = new game::BitmapFont();
    font->setSheet(lang::Ptr<game::SpriteSheet>(new game::SpriteSheet).get());
    io::ByteArrayInputStream in(data, static_cast<int>(size));
    try {
        font->load(nullptr, in, false, "");
    } catch (const lang::Exception&) {
    }
    const std::string text = "Ab\xC3\xA9-1";
    font->getStringWidth(text, 0, 2147483647);
    font->getBounds(text, game::Anchor(game::Anchor::VCENTER, game::Anchor::HCENTER), 1, 3);
    font->filter(text);
    return 0;
}
