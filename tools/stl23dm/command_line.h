// The converter's command line.
#pragma once

#include <string>
#include <vector>

#include "tlmio/TLMIO.h"

namespace stl23dm {

extern const char kUsage[];

struct Arguments {
    std::vector<std::string> inputs;
    std::string output;        // the one input's output file (IN.stl OUT.3dm); empty: beside the input
    std::string outputFolder;  // -o DIR; empty: each output beside its input
    int version = 3;
    double creaseDegrees = TLMSTL::kDefaultCreaseAngleDegrees;
    bool noPreview = false;  // --no-preview: the 3DM files carry no preview picture
    std::string png;         // --png FILE: the one input's preview picture as a PNG file
    bool info = false;
    bool help = false;
};

// Returns an empty text on success, else what is wrong with the command line. Two file names
// whose second ends in ".3dm" or names the same file as the first are an input and its output;
// any other list is inputs only.
// `argv` starts with the program's name.
std::string ParseArguments(const std::vector<std::string>& argv, Arguments& args);

// Several inputs or an output folder: a counted line per file and a summary.
bool IsBatch(const Arguments& args);

}  // namespace stl23dm
