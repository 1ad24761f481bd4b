#pragma once

namespace framework::detail {

/// Checks the bound framebuffer.
/// @throws gr::GraphicsException "Incomplete framebuffer: <status>" when GL does not report it complete.
void checkFramebufferComplete();

} // namespace framework::detail
