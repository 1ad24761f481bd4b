// The application's benchmark runner. Besides the usual table it prints each goal ratio
// (support/GoalRatios.h). The goals are on the wall times; beside them stands the ratio of processor times
// (all threads, the GL rasteriser's included), which a busy machine disturbs much less.

#include <support/GoalRatios.h>

int main(int argc, char* argv[]) {
    return bench::runWithGoals(
        argc, argv,
        {
            {"start to first frame, later start / a minimal EGL + GLES2 program's",
             {"BM_StartToFirstFrame"},
             {{"BM_MinimalEGLFirstFrame"}},
             1.5},
            {"start to first frame, first start / a minimal EGL + GLES2 program's first start",
             {"BM_FirstStartToFirstFrame"},
             {{"BM_MinimalEGLFirstStart"}},
             1.5},
            {"start to first frame, later start / the splash's sheet loads",
             {"BM_StartToFirstFrame"},
             {{"BM_SplashSheetLoads"}},
             2.0},
            {"start to first frame, first start / the splash's sheet loads",
             {"BM_FirstStartToFirstFrame"},
             {{"BM_SplashSheetLoads"}},
             2.0},
            {"start to the main screen, later start / (a minimal EGL + GLES2 program's + the splash's sheet "
             "loads)",
             {"BM_StartToMainScreen"},
             {{"BM_MinimalEGLFirstFrame"}, {"BM_SplashSheetLoads"}},
             1.5},
            {"main-screen frame / (empty scene frame + its drawables through the batcher)",
             {"BM_MainScreenFrame"},
             {{"BM_EmptySceneFrame"}, {"BM_SameDrawablesThroughTheBatcher"}},
             1.5},
        });
}
