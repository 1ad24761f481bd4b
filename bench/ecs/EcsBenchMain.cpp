// The scene library's benchmark runner: the usual table, then the goal ratios (support/GoalRatios.h), each
// on the processor time of the thread that runs the scene.

#include <malloc.h>
#include <support/GoalRatios.h>

int main(int argc, char* argv[]) {
    using bench::GoalRatio;
    // The GL driver frees and allocates its per-frame memory anew every frame. With the C library's
    // thresholds adapting to what the process freed before, whether that memory comes back with fresh
    // page faults each frame depends on the benchmarks that ran earlier, so that a drawing benchmark and
    // its peer could run under different regimes. Fixed thresholds give both the same one.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    return bench::runWithGoals(argc, argv,
                               {
                                   {"1 000 scene sprites / the same quads through the batcher",
                                    {"BM_SpritesThroughGraphicsSystem/1000"},
                                    {{"BM_QuadsThroughBatcher/1000"}},
                                    1.3,
                                    GoalRatio::CPU},
                                   {"10 000 scene sprites / the same quads through the batcher",
                                    {"BM_SpritesThroughGraphicsSystem/10000"},
                                    {{"BM_QuadsThroughBatcher/10000"}},
                                    1.3,
                                    GoalRatio::CPU},
                                   {"attach, per drawable: 100 000 / 1 000",
                                    {"BM_AttachDrawables/100000", 100000},
                                    {{"BM_AttachDrawables/1000", 1000}},
                                    1.5,
                                    GoalRatio::CPU},
                                   {"detach, per drawable: 100 000 / 1 000",
                                    {"BM_DetachDrawables/100000", 100000},
                                    {{"BM_DetachDrawables/1000", 1000}},
                                    1.5,
                                    GoalRatio::CPU},
                                   {"camera rebuild, per drawable: 100 000 / 1 000",
                                    {"BM_CameraRebuild/100000", 100000},
                                    {{"BM_CameraRebuild/1000", 1000}},
                                    2.0,
                                    GoalRatio::CPU},
                                   {"layout first pass, per layout: 20 000 / 2 000",
                                    {"BM_LayoutFirstPass/20000", 21111},
                                    {{"BM_LayoutFirstPass/2000", 2111}},
                                    1.5,
                                    GoalRatio::CPU},
                                   {"500 labels a frame / SDL2_ttf with cached glyph textures",
                                    {"BM_LabelsThroughGraphicsSystem/500"},
                                    {{"BM_LabelsSDLttfGlyphCache/500"}},
                                    1.0,
                                    GoalRatio::CPU},
                                   {"2 000 labels a frame / SDL2_ttf with cached glyph textures",
                                    {"BM_LabelsThroughGraphicsSystem/2000"},
                                    {{"BM_LabelsSDLttfGlyphCache/2000"}},
                                    1.0,
                                    GoalRatio::CPU},
                               });
}
