// The utility library's benchmark runner: the usual table, then the goal ratios (support/GoalRatios.h), on
// the processor time of the parsing thread.

#include <support/GoalRatios.h>

// The result of runWithGoals() becomes the exit status of the program.
int main(int argc, char* argv[]) {
    using bench::GoalRatio;
    // Each row holds a title, the benchmark above the division line, the one below it, the goal of
    // 1.0 and the clock to compare. The names must match those registered in JSONBench.cpp, built
    // from function, document and size argument: SMALL is 64 << 10, hence
    // "JSONParse_Zelmar/strings/65536", and LARGE is 8 << 20, hence 8388608. Renaming a function
    // or changing a size there means changing the rows here. RapidJSON is compared on the strings
    // document only, at three sizes and in both its modes; strict against loose parsing covers all
    // three documents, at 1 MiB.
    return bench::runWithGoals(
        argc, argv,
        {
            {"JSON strings, 64 KiB: util::JSON parse / RapidJSON parse", {"JSONParse_Zelmar/strings/65536"},
             {{"JSONParse_RapidJSON/strings/65536"}}, 1.0, GoalRatio::CPU},
            {"JSON strings, 1 MiB: util::JSON parse / RapidJSON parse", {"JSONParse_Zelmar/strings/1048576"},
             {{"JSONParse_RapidJSON/strings/1048576"}}, 1.0, GoalRatio::CPU},
            {"JSON strings, 8 MiB: util::JSON parse / RapidJSON parse", {"JSONParse_Zelmar/strings/8388608"},
             {{"JSONParse_RapidJSON/strings/8388608"}}, 1.0, GoalRatio::CPU},
            {"JSON strings, 64 KiB: util::JSON parse / RapidJSON full-precision parse",
             {"JSONParse_Zelmar/strings/65536"}, {{"JSONParse_RapidJSONFullPrecision/strings/65536"}}, 1.0,
             GoalRatio::CPU},
            {"JSON strings, 1 MiB: util::JSON parse / RapidJSON full-precision parse",
             {"JSONParse_Zelmar/strings/1048576"}, {{"JSONParse_RapidJSONFullPrecision/strings/1048576"}},
             1.0, GoalRatio::CPU},
            {"JSON strings, 8 MiB: util::JSON parse / RapidJSON full-precision parse",
             {"JSONParse_Zelmar/strings/8388608"}, {{"JSONParse_RapidJSONFullPrecision/strings/8388608"}},
             1.0, GoalRatio::CPU},
            // Documents from outside are read strictly: that costs no more than the loose reading.
            {"JSON scene, 1 MiB: util::JSON strict parse / loose parse",
             {"JSONParse_ZelmarStrict/scene/1048576"}, {{"JSONParse_Zelmar/scene/1048576"}}, 1.0,
             GoalRatio::CPU},
            {"JSON numbers, 1 MiB: util::JSON strict parse / loose parse",
             {"JSONParse_ZelmarStrict/numbers/1048576"}, {{"JSONParse_Zelmar/numbers/1048576"}}, 1.0,
             GoalRatio::CPU},
            {"JSON strings, 1 MiB: util::JSON strict parse / loose parse",
             {"JSONParse_ZelmarStrict/strings/1048576"}, {{"JSONParse_Zelmar/strings/1048576"}}, 1.0,
             GoalRatio::CPU},
        });
}
