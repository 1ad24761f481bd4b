// The sprite and font library's benchmark runner: the usual table, then the goal ratios
// (support/GoalRatios.h), on the processor time of the thread that draws (the GL driver's own threads
// rasterise beside it).

#include <support/GoalRatios.h>

int main(int argc, char* argv[]) {
    using bench::GoalRatio;
    return bench::runWithGoals(
        argc, argv,
        {
            {"system-font labels of many widths, per label: 2 000 / 500",
             {"LabelsSystemFontVaried/2000", 2000},
             {{"LabelsSystemFontVaried/500", 500}},
             1.3,
             GoalRatio::CPU},
            {"2 000 system-font labels of many widths / SDL2_ttf rendering the same texts",
             {"LabelsSystemFontVaried/2000"},
             {{"LabelsSDLttfVaried/2000"}},
             1.0,
             GoalRatio::CPU},
        });
}
