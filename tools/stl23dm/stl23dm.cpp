// stl23dm: converts STL files into Rhino 3DM files of meshes with the TLMIO library.
// Paths are UTF-8 inside (on Windows from the wide command line; elsewhere the bytes as given),
// and so is what it prints.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "pelorin_version.h"
#include "tlmio/TLMIO.h"
#include "tlmio/mesh_preview.h"
#include "tlmio/os_files.h"
#include "tlmio/path_text.h"
#include "tlmio/png_file.h"
#include "tlmio/stl_reader.h"
#include "tlmio/system_error_text.h"
#include "tools/stl23dm/command_line.h"
#include "tools/stl23dm/interrupt_cleanup.h"
#include "tools/stl23dm/library_paths.h"
#include "tools/stl23dm/output_guard.h"
#include "tools/stl23dm/read_progress.h"

namespace {

using stl23dm::Arguments;

// 1 when a file could not be read, was refused or could not be written; 2 for a bad command line,
// which Run prints with the usage text.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr char kApplicationName[] = "stl23dm";

// The per-mesh counts are int, and their sum over many meshes can pass int's range.
struct Totals {
    long long vertices = 0;
    long long faces = 0;
};

Totals Count(const ON_ClassArray<ON_Mesh>& meshes)
{
    Totals totals;
    for (int i = 0; i < meshes.Count(); ++i) {
        totals.vertices += meshes[i].VertexCount();
        totals.faces += meshes[i].FaceCount();
    }
    return totals;
}

const char* MeshesWord(int count)
{
    return count == 1 ? "mesh" : "meshes";
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads one file without a progress line and prints the counts, normals and bounding box of each
// mesh; on a read error, prints the reader's message and returns false.
bool PrintInfo(const std::string& input, double creaseDegrees)
{
    ON_ClassArray<ON_Mesh> meshes;
    tlmio::StlReadOptions options;
    options.creaseAngleDegrees = creaseDegrees;
    CString error;
    if (!tlmio::ReadStlFile(input.c_str(), meshes, options, error)) {
        std::fprintf(stderr, "stl23dm: %s\n", error.GetString());
        return false;
    }
    Totals totals = Count(meshes);
    std::printf("%s: %d %s, %lld vertices, %lld faces\n", input.c_str(), meshes.Count(), MeshesWord(meshes.Count()),
                totals.vertices, totals.faces);
    for (int i = 0; i < meshes.Count(); ++i) {
        const ON_Mesh& mesh = meshes[i];
        ON_BoundingBox box = mesh.BoundingBox();
        std::printf("  mesh %d: %d vertices, %d faces, %s vertex normals, box (%g, %g, %g) - (%g, %g, %g)\n", i,
                    mesh.VertexCount(), mesh.FaceCount(), mesh.HasVertexNormals() ? "with" : "without", box.m_min.x,
                    box.m_min.y, box.m_min.z, box.m_max.x, box.m_max.y, box.m_max.z);
    }
    return true;
}

// The preview picture as a PNG file; returns what went wrong, or an empty text.
std::string WritePicture(const ON_ClassArray<ON_Mesh>& meshes, const std::string& path)
{
    tlmio::RgbImage picture;
    // Only bad_alloc is caught, so a picture too large for memory becomes a message instead of
    // ending the run.
    try {
        picture = tlmio::RenderPreview(meshes);
    } catch (const std::bad_alloc&) {
        return "not enough memory to draw the picture for \"" + path + "\"";
    }
    if (picture.IsEmpty())
        return "the meshes show nothing to draw, so \"" + path + "\" was not written";
    CString error;
    return tlmio::WritePngFile(picture, path.c_str(), error) ? std::string() : std::string(error.GetString());
}

// One input's conversion: either a summary of what was written or why nothing was.
struct Outcome {
    bool written = false;
    std::string text;
};

// Reads the file, writes the 3DM, then draws the picture. A picture failure leaves the 3DM file
// written but marks the outcome failed, so a batch counts that input as failed and does not record
// its output.
Outcome Convert(const std::string& input, const std::string& output, const Arguments& args)
{
    ON_ClassArray<ON_Mesh> meshes;
    auto readStart = std::chrono::steady_clock::now();
    {
        // The library's reader itself (the path and the texts are UTF-8 on every system), for
        // its progress reports.
        tlmio::StlReadOptions options;
        options.creaseAngleDegrees = args.creaseDegrees;
        // The enclosing braces end the progress object before the read time is taken, clearing its
        // line before any summary is printed; the options that point at it go out of scope with
        // it.
        stl23dm::ReadProgress progress(input);
        progress.Attach(options);
        CString error;
        if (!tlmio::ReadStlFile(input.c_str(), meshes, options, error))
            return {false, error.GetString()};
    }
    const double readSeconds = SecondsSince(readStart);
    if (meshes.Count() == 0)
        return {false, "\"" + input + "\" holds no facet that encloses an area; nothing to write"};

    TLM3DMProvenance provenance;
    provenance.applicationName = kApplicationName;
    provenance.applicationVersion = PELORIN_VERSION_TEXT;
    auto writeStart = std::chrono::steady_clock::now();
    const int options = args.noPreview ? TLM3DM::kNoPreview : 0;
    if (!stl23dm::Write3dm(meshes, output, options, args.version, input, provenance))
        return {false, stl23dm::Write3dmError()};
    const double writeSeconds = SecondsSince(writeStart);

    std::error_code sizeError;
    // u8path reads the output path as UTF-8 on every system; a size that cannot be read shows as 0
    // bytes and does not fail the conversion.
    const auto size = std::filesystem::file_size(std::filesystem::u8path(output), sizeError);
    const unsigned long long bytes = sizeError ? 0ULL : static_cast<unsigned long long>(size);
    const Totals totals = Count(meshes);
    // snprintf cuts a summary longer than 511 bytes (a very long path) instead of overflowing.
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s: %d %s, %lld vertices, %lld faces, %llu bytes (3DM version %d); read %.3f s, write %.3f s",
                  output.c_str(), meshes.Count(), MeshesWord(meshes.Count()), totals.vertices, totals.faces, bytes,
                  args.version, readSeconds, writeSeconds);
    if (!args.png.empty()) {
        std::string problem = WritePicture(meshes, args.png);
        if (!problem.empty())
            return {false, std::string(text) + "; but " + problem};
    }
    return {true, text};
}

int ConvertOne(const Arguments& args)
{
    const std::string& input = args.inputs[0];
    // With no output given, the file goes beside the input with its extension replaced; e.g.
    // "scan.stl" gives "scan.3dm".
    const std::string output = args.output.empty() ? stl23dm::OutputPathFor(input, "") : args.output;
    // Refused before the input is even read: a mistyped command costs nothing.
    const stl23dm::OutputGuard guard(args.inputs);
    // Checks run in order: the 3DM path against the input, the picture against the input, then the
    // picture against the 3DM path; the first problem found is reported.
    std::string refusal = guard.Refusal(0, output);
    if (refusal.empty() && !args.png.empty()) {
        refusal = guard.Refusal(0, args.png);
        // Equal spellings are refused outright; NameSameFile is asked only when the texts differ.
        if (refusal.empty() && (args.png == output || tlmio::NameSameFile(args.png.c_str(), output.c_str())))
            refusal = "the picture and the 3DM file would both be \"" + output + "\"; give --png another name";
    }
    // Written is never called here: with one input, no later output needs guarding.
    Outcome outcome = refusal.empty() ? Convert(input, output, args) : Outcome{false, refusal};
    if (!outcome.written) {
        std::fprintf(stderr, "stl23dm: %s\n", outcome.text.c_str());
        return kExitFailure;
    }
    std::printf("%s\n", outcome.text.c_str());
    return 0;
}

// Why `folder` (given with -o) cannot take the outputs; empty when it can.
std::string OutputFolderProblem(const std::string& folder)
{
    // errorNumber is used only in the Unknown case, where it supplies the system's reason.
    int errorNumber = 0;
    const std::string quoted = "\"" + folder + "\"";
    switch (tlmio::QueryPathKind(folder.c_str(), errorNumber)) {
        case tlmio::PathKind::Folder:
            return {};
        case tlmio::PathKind::Missing:
            return "the output folder " + quoted + " does not exist";
        case tlmio::PathKind::Unknown:
            return "the output folder " + quoted + " cannot be used (" +
                   tlmio::SystemErrorText(errorNumber).GetString() + ")";
        case tlmio::PathKind::RegularFile:
            return "the output folder " + quoted + " is a file, not a folder";
        default:
            return "the output folder " + quoted + " is not a folder";
    }
}

int ConvertAll(const Arguments& args)
{
    // The folder is checked once, before any input, so a bad -o stops the whole run instead of
    // failing every file.
    if (!args.outputFolder.empty()) {
        const std::string problem = OutputFolderProblem(args.outputFolder);
        if (!problem.empty()) {
            std::fprintf(stderr, "stl23dm: %s\n", problem.c_str());
            return kExitFailure;
        }
    }
    // One guard serves the whole batch, so "a/part.stl" and "b/part.stl" sent to one folder both
    // map to part.3dm there, and the second is refused.
    stl23dm::OutputGuard guard(args.inputs);
    const std::size_t count = args.inputs.size();
    std::vector<std::string> failed;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& input = args.inputs[i];
        const std::string output = stl23dm::OutputPathFor(input, args.outputFolder);
        std::string refusal = guard.Refusal(i, output);
        Outcome outcome = refusal.empty() ? Convert(input, output, args) : Outcome{false, refusal};
        if (outcome.written) {
            // Only successful outputs are recorded; a failed input leaves its path free for a
            // later one.
            guard.Written(i, output);
            std::printf("%zu/%zu %s -> %s\n", i + 1, count, input.c_str(), outcome.text.c_str());
        } else {
            failed.push_back(input);
            std::printf("%zu/%zu %s FAILED: %s\n", i + 1, count, input.c_str(), outcome.text.c_str());
        }
        // Flushed after each file so that a piped or redirected log shows each input as it
        // finishes.
        std::fflush(stdout);
    }
    // E.g. 3 inputs with 1 failure print "stl23dm: 2 of 3 files converted, 1 failed: NAME" and
    // exit with 1.
    std::printf("stl23dm: %zu of %zu file%s converted", count - failed.size(), count, count == 1 ? "" : "s");
    if (failed.empty()) {
        std::printf("\n");
        return 0;
    }
    std::printf(", %zu failed:", failed.size());
    for (const std::string& input : failed)
        std::printf(" %s", input.c_str());
    std::printf("\n");
    return kExitFailure;
}

int Run(const std::vector<std::string>& argv)
{
#if defined(__GLIBC__)
    // glibc raises its threshold for mapping a block once a larger mapped one is freed, and then
    // keeps what is freed below the threshold: a conversion's short-lived arrays of tens of MB
    // would stay resident. At the fixed default each goes back to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    Arguments args;
    std::string problem = stl23dm::ParseArguments(argv, args);
    // Help wins over any parse problem: the usage goes to stdout and the exit is 0 even when other
    // arguments were wrong.
    if (args.help) {
        std::fputs(stl23dm::kUsage, stdout);
        return 0;
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "stl23dm: %s\n\n%s", problem.c_str(), stl23dm::kUsage);
        return kExitUsage;
    }
    if (args.info) {
        bool allRead = true;
        for (const std::string& input : args.inputs)
            allRead = PrintInfo(input, args.creaseDegrees) && allRead;
        return allRead ? 0 : kExitFailure;
    }
    // The handlers are installed only for conversions, and before any output file is begun.
    stl23dm::RemoveTempFilesWhenInterrupted();
    return stl23dm::IsBatch(args) ? ConvertAll(args) : ConvertOne(args);
}

}  // namespace

#ifdef _WIN32
// The wide command line as UTF-8; a console shows the UTF-8 printed (a pipe or a file gets it
// as it is).
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(tlmio::Utf8FromWide(argv[i]));
    // Set after the arguments are converted and kept until Run returns, so everything printed
    // shows as UTF-8 and the old page is restored at exit.
    stl23dm::Utf8Console console;
    return Run(arguments);
}
#else
int main(int argc, char** argv)
{
    // The arguments pass through as the bytes given; the rest of the program treats them as UTF-8.
    return Run(std::vector<std::string>(argv, argv + argc));
}
#endif
