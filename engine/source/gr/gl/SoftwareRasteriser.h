#pragma once

namespace gr::gles2::detail {

/// Whether the GL driver that names itself `renderer` (its GL_RENDERER string) is a software rasteriser:
/// Mesa's llvmpipe, softpipe and swrast ("Software Rasterizer"), or SwiftShader, also behind a layer that
/// names them (zink on lavapipe reads "zink (llvmpipe …)"). Such a driver keeps each texture in this
/// process's memory and clears a new level there, so that reserving the level's storage in the heap ahead
/// (lang::reserveHeap()) spares it a page fault every 4 KiB; a GPU driver keeps textures in memory of its
/// own, where such a reserve is memory touched for nothing. Letter case does not matter; null (no context
/// answers) names no software rasteriser.
bool isSoftwareRasteriser(const char* renderer);

} // namespace gr::gles2::detail
