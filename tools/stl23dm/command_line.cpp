/*
 * Parses the converter's command line into Arguments. Options are read as they come, each
 * consuming its value, and every other argument, or every one after "--", is collected as a file
 * name. Once all are read, a two-name list may turn its second name into the output. The --png
 * rule is checked against the final inputs, so option order does not matter. kUsage tells the user
 * the same rules.
 */
#include "tools/stl23dm/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "pelorin_version.h"
#include "tlmio/3dm_archive_format.h"
#include "tlmio/os_files.h"

namespace stl23dm {

const char kUsage[] =
    "usage: stl23dm IN.stl [OUT.3dm] [--version N] [--crease DEGREES] [--no-preview] [--png FILE]\n"
    "       stl23dm IN.stl... [-o DIR] [--version N] [--crease DEGREES] [--no-preview]\n"
    "       stl23dm --info IN.stl...\n"
    "\n"
    "Converts binary or ASCII STL files into Rhino 3DM files of polygon meshes: one mesh per\n"
    "solid, corners at the same position welded, vertex normals split at sharp edges.\n"
    "\n"
    "  OUT.3dm            output path of a single input (default: IN with the extension .3dm);\n"
    "                     a second file name counts as OUT only when it ends in .3dm\n"
    "  -o DIR             write each IN's .3dm file into the folder DIR instead of beside IN\n"
    "  --version N        3DM archive version: 2, 3 (default), 4, 50, 60, 70 or 80\n"
    "  --crease DEGREES   faces meeting at a sharper angle keep separate vertex normals (default 30)\n"
    "  --no-preview       store no preview picture of the model in the 3DM file\n"
    "  --png FILE         also write the preview picture (an isometric view) as a PNG file\n"
    "  --info             read each IN and print its meshes and bounding box; write nothing\n"
    "  --help             show this text\n"
    "  --                 what follows is a file name, even if it begins with -\n"
    "\n"
    "An output that would replace an input (by any path that names the same file) or an output\n"
    "written earlier in the same run is refused. With several inputs, or -o, each file gets a\n"
    "line as it finishes (\"3/20 ...\"), a failing file does not stop the others, and a summary\n"
    "follows. Exit status: 0 when every file was converted, 1 when any failed, 2 for a wrong\n"
    "command line.\n"
    "\n"
    "stl23dm " PELORIN_VERSION_TEXT "\n";

namespace {

// Accepts only a whole decimal number with nothing after it: "12" passes, while "12x", "" and
// values out of the long's range fail.
bool ParseInt(const char* text, int& value)
{
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || parsed < -2147483647L || parsed > 2147483647L)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Like ParseInt, but also rejects inf and nan, which the range check on the angle needs.
bool ParseDouble(const char* text, double& value)
{
    char* end = nullptr;
    errno = 0;
    double parsed = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != 0 || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// Case-insensitive: "a.3DM" matches, while "a.3dmx" and "3dm" do not.
bool EndsWith3dm(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == ".3dm";
}

// Reads one option (and its value); returns what is wrong, or an empty text.
std::string ParseOption(const std::vector<std::string>& argv, std::size_t& i, Arguments& args)
{
    const std::string& arg = argv[i];
    // The value is the next argument, and taking it advances i so the caller's loop skips it; with
    // no next argument it yields null and i stays.
    auto value = [&]() -> const char* { return i + 1 < argv.size() ? argv[++i].c_str() : nullptr; };
    if (arg == "--help" || arg == "-h") {
        args.help = true;
    } else if (arg == "--info") {
        args.info = true;
    } else if (arg == "-o") {
        const char* folder = value();
        if (!folder || !*folder)
            return "-o needs a folder";
        args.outputFolder = folder;
    } else if (arg == "--version") {
        const char* text = value();
        if (!text)
            return "--version needs a value";
        if (!ParseInt(text, args.version))
            return std::string("--version needs a whole number, not \"") + text + "\"";
        // The number must be an archive version FindArchiveFormat knows; the format it finds is
        // not kept.
        tlmio::ArchiveFormat format;
        if (!tlmio::FindArchiveFormat(args.version, format))
            return std::string("--version ") + text + " is not a 3DM archive version this program writes (" +
                   tlmio::SupportedArchiveVersionsText() + ")";
    } else if (arg == "--crease") {
        const char* text = value();
        if (!text)
            return "--crease needs a value";
        // The bounds 0 and 180 themselves are accepted.
        if (!ParseDouble(text, args.creaseDegrees) || args.creaseDegrees < 0 || args.creaseDegrees > 180)
            return std::string("--crease needs an angle from 0 to 180 degrees, not \"") + text + "\"";
    } else if (arg == "--no-preview") {
        args.noPreview = true;
    } else if (arg == "--png") {
        const char* file = value();
        if (!file || !*file)
            return "--png needs a file name";
        args.png = file;
    } else {
        // Unknown single-letter options such as "-x" end here too; a lone "-" never gets here.
        return "unknown option " + arg;
    }
    return {};
}

}  // namespace

std::string ParseArguments(const std::vector<std::string>& argv, Arguments& args)
{
    std::vector<std::string> names;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        // Only the first "--" ends the options; a second one becomes a file name.
        if (arg == "--" && !optionsEnded) {
            optionsEnded = true;  // every argument after it is a file name, "-x.stl" too
        } else if (arg.size() > 1 && arg[0] == '-' && !optionsEnded) {
            std::string problem = ParseOption(argv, i, args);
            if (!problem.empty())
                return problem;
        } else {
            names.push_back(arg);
        }
    }
    // With --help, no file is required and the later checks are skipped.
    if (args.help)
        return {};
    if (names.empty())
        return "no input file";
    // The same file named twice can only be a mistyped output: it goes to the guard, which refuses it.
    if (names.size() == 2 && args.outputFolder.empty() && !args.info &&
        (EndsWith3dm(names[1]) || tlmio::NameSameFile(names[0].c_str(), names[1].c_str()))) {
        args.output = names[1];
        names.pop_back();
    }
    args.inputs = names;
    // This is checked after the output is split off, so "a.stl b.3dm --png p.png" passes while
    // "a.stl b.stl --png p.png" fails.
    if (!args.png.empty() && (IsBatch(args) || args.info))
        return "--png takes a single input converted to a single output";
    return {};
}

bool IsBatch(const Arguments& args)
{
    return args.inputs.size() > 1 || !args.outputFolder.empty();
}

}  // namespace stl23dm
