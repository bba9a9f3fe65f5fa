// Runs the STL-reader and 3DM-writer benchmarks against their peers, every measurement in a fresh
// process (so each peak memory figure is that reader's own), repeated, and prints markdown tables
// of medians and ratios. Progress goes to stderr, tables to stdout, and every median to a
// tab-separated results file for plotting (format in bench/README.md).
//   bench_run --fixtures DIR --work DIR [--sizes 100k,1M,4M] [--runs 5] [--big-runs 1]
//             [--suites read,write,convert] [--node node] [--node-modules DIR] [--results FILE]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "measurement.h"

namespace {

// Benchmarks the STL readers and the 3DM writers, with every measurement in a child process:
// bench_measure for ours, ADMesh and assimp, and node with rhino3dm_bench.js for rhino3dm, both
// through RunMeasurement. Repeated runs gather into a Series, whose medians feed the markdown
// tables on stdout and one line per series in the results file through Record. Bench::Run reads
// the manifest, opens the results file, runs the read suite, then runs the write and convert
// suites only when rhino3dm is installed, and finally prints the target lines that the suites
// gathered in m_targets. kArchiveVersion is the 3DM version asked of both writers and checked on
// read-back.
const int kArchiveVersion = 3;
const double kMemoryBudgetFactor = 1.5;

struct Options {
    std::string fixtures, work, node = "node", nodeModules = PELORIN_NODE_MODULES;
    std::string results;  // default: WORK/results.tsv
    std::vector<std::string> sizes = {"100k", "1M"};
    std::vector<std::string> suites = {"read", "write", "convert"};
    // Runs() uses bigRuns only for fixtures whose size column is exactly "4M".
    int runs = 5, bigRuns = 1;  // big: the 4M fixtures, where some peers take minutes per run
};

// One manifest row: file, shape, size, format, facets, corners and bytes. path is the fixtures
// directory joined with the file name.
struct Fixture {
    std::string file, path, shape, size, format;
    long long facets = 0, corners = 0, bytes = 0;
    // For example, shape torus and size 1M give torus_1M. Two formats of one shape and size share
    // this name, so work files named by it are used only by the binary-only suites.
    std::string Mesh() const { return shape + "_" + size; }
};

// Empty parts are dropped, so "100k,,1M" gives two sizes. A manifest line with an empty column
// therefore comes out short and is skipped.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Keeps only lines with exactly seven non-empty columns whose size is one of --sizes. atoll gives
// 0 for text that is not a number. A missing manifest yields no fixtures, and Run reports that.
std::vector<Fixture> ReadManifest(const Options& o)
{
    std::vector<Fixture> fixtures;
    std::ifstream in(o.fixtures + "/manifest.tsv");
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f = Split(line, '\t');
        if (line.empty() || line[0] == '#' || f.size() != 7 || !Contains(o.sizes, f[2]))
            continue;
        Fixture x{f[0],
                  o.fixtures + "/" + f[0],
                  f[1],
                  f[2],
                  f[3],
                  std::atoll(f[4].c_str()),
                  std::atoll(f[5].c_str()),
                  std::atoll(f[6].c_str())};
        fixtures.push_back(x);
    }
    return fixtures;
}

std::string SelfDirectory()
{
    char path[PATH_MAX];
    // readlink does not add a NUL terminator, so the returned length bounds the string. On
    // failure, self is "."; rfind then finds no slash and substr keeps ".", so bench_measure is
    // looked for as "./bench_measure".
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = n > 0 ? std::string(path, size_t(n)) : ".";
    return self.substr(0, self.rfind('/'));
}

// Other work on the machine shows in the figures; the load is printed with them.
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    // Reads the 1-, 5- and 15-minute averages; when /proc/loadavg cannot be read, one stays empty
    // and "unknown" is returned.
    return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A measurement repeated; it fails as a whole if any run failed.
struct Series {
    // Samples are kept in run order, including failed ones.
    std::vector<Measurement> samples;

    bool Ok() const
    {
        // An empty series counts as failed.
        return !samples.empty() &&
               std::all_of(samples.begin(), samples.end(), [](const Measurement& m) { return m.ok; });
    }
    std::string Error() const
    {
        // Returns the first failing sample's error, "" when all runs succeeded, and "not run" when
        // there are no samples.
        for (const Measurement& m : samples)
            if (!m.ok)
                return m.Error();
        return samples.empty() ? "not run" : "";
    }
    // Takes failed samples into the median too, so callers check Ok() or wrap the result in Cell.
    double Median(const std::string& key) const
    {
        std::vector<double> v;
        for (const Measurement& m : samples)
            v.push_back(m.Number(key));
        return MedianOf(v);
    }
    // Uses the first sample only, for counts that are the same on every run. It returns -1 when
    // there are no samples, which Count prints as "–".
    double Number(const std::string& key) const { return samples.empty() ? -1 : samples.front().Number(key); }

    // Sorts its own copy. {3,1,2,5} sorts to {1,2,3,5}, h is 2, and the result is (2+3)/2 = 2.5.
    // An empty vector gives NaN.
    static double MedianOf(std::vector<double> v)
    {
        if (v.empty())
            return NAN;
        std::sort(v.begin(), v.end());
        size_t h = v.size() / 2;
        return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
    }
};

std::string Fixed(double value, int decimals)
{
    // NaN is the mark for a missing figure throughout, so it prints as a dash instead of "nan".
    if (std::isnan(value))
        return "–";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Seconds(double s)
{
    return Fixed(s, 3);
}
std::string Megabytes(double bytes)
{
    return Fixed(bytes / (1024.0 * 1024.0), 1);
}
std::string PeakMb(const Series& s)
{
    // peak_kb is kilobytes, so it is turned into bytes first: 65536 kB becomes 64.0 MB.
    return Megabytes(s.Median("peak_kb") * 1024.0);
}
std::string Ratio(double r)
{
    // Two decimals below 10 and one from 10 up: 3.456 gives "3.46×" and 12.34 gives "12.3×".
    return std::isnan(r) ? "–" : Fixed(r, r < 10 ? 2 : 1) + "×";
}
std::string Count(double n)
{
    // A negative count marks a reader that failed or was not run; NaN also ends up as "–" through
    // Fixed.
    return n < 0 ? "–" : Fixed(n, 0);
}

// If any run failed, the figure is replaced by the first error.
std::string Cell(const Series& s, const std::string& text)
{
    return s.Ok() ? text : "failed: " + s.Error();
}

class Bench {
public:
    // m_measure is bench_measure next to this executable. NODE_PATH is set for this process,
    // overwriting any earlier value, so the node children can load rhino3dm from nodeModules.
    explicit Bench(Options options)
        : m_o(std::move(options)), m_measure(SelfDirectory() + "/bench_measure"),
          m_script(std::string(PELORIN_BENCH_DIR) + "/rhino3dm_bench.js")
    {
        ::setenv("NODE_PATH", m_o.nodeModules.c_str(), 1);
    }

    int Run();

private:
    int Runs(const Fixture& f) const { return f.size == "4M" ? m_o.bigRuns : m_o.runs; }
    // Decides whether the 3DM suites run at all.
    bool HaveRhino3dm() const { return Exists(m_o.nodeModules + "/rhino3dm/package.json"); }
    std::string Work(const std::string& name) const { return m_o.work + "/" + name; }

    // Prints the label as progress on stderr, then runs bench_measure with args after its path.
    Measurement Measure(const std::vector<std::string>& args, const std::string& what)
    {
        std::fprintf(stderr, "  %s\n", what.c_str());
        std::vector<std::string> argv = {m_measure};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunMeasurement(argv);
    }
    // The first element of args is the script's mode, "write" or "read".
    Measurement Rhino(const std::vector<std::string>& args, const std::string& what)
    {
        std::fprintf(stderr, "  %s\n", what.c_str());
        std::vector<std::string> argv = {m_o.node, m_script};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunMeasurement(argv);
    }

    // One line of the results file: a median time and peak of `series` under `suite`.
    void Record(const char* suite, const Fixture& f, const std::string& reader, const Series& series);

    void ReadSuite(const std::vector<Fixture>& fixtures);
    void WriteSuite(const std::vector<Fixture>& fixtures);
    void ConvertSuite(const std::vector<Fixture>& fixtures);
    void PrintTargets();

    Options m_o;
    std::string m_measure, m_script;
    // ReadSuite and WriteSuite add lines here; PrintTargets prints them at the end.
    std::vector<std::string> m_targets;  // lines for the closing summary
    // Null when the results file could not be opened; Record then writes nothing.
    std::FILE* m_results = nullptr;
};

struct Reader {
    const char* task;
    const char* label;
};

// The order must match the enum below: its values index both this table and each fixture's vector
// of series.
const Reader kReaders[] = {
    {"ours", "**ours** (welded, normals)"},
    {"assimp-join", "assimp JoinIdenticalVertices"},
    {"assimp-nonormals", "assimp RemoveComponent(normals) + Join"},
    {"assimp-smooth", "assimp RemoveComponent(normals) + Join + GenSmoothNormals"},
    {"admesh", "ADMesh open + check_facets_exact + shared_vertices"},
    {"floor", "floor: file bytes into memory"},
    {"ours-convert", "**ours** read + 3DM version 3 write, whole conversion"},
};
const int kReaderCount = int(sizeof kReaders / sizeof kReaders[0]);
// kOurs is 0 and kOursConvert is 6, the positions of these readers in kReaders.
enum { kOurs, kAssimpJoin, kAssimpNoNormals, kAssimpSmooth, kAdmesh, kFloor, kOursConvert };

// Writes columns in the order of the header written in Run. A failed series writes "nan" for the
// median time and peak and 0 for ok, and the peak is in bytes.
void Bench::Record(const char* suite, const Fixture& f, const std::string& reader, const Series& series)
{
    if (!m_results)
        return;
    const bool ok = series.Ok();
    std::fprintf(m_results, "%s\t%s\t%s\t%s\t%lld\t%s\t%zu\t%s\t%s\t%d\n", suite, f.Mesh().c_str(), f.shape.c_str(),
                 f.format.c_str(), f.facets, reader.c_str(), series.samples.size(),
                 ok ? Fixed(series.Median("seconds"), 6).c_str() : "nan",
                 ok ? Fixed(series.Median("peak_kb") * 1024.0, 0).c_str() : "nan", ok ? 1 : 0);
    // Flushed on every row so that an interrupted run keeps every series finished so far.
    std::fflush(m_results);
}

void Bench::ReadSuite(const std::vector<Fixture>& fixtures)
{
    // The baseline is a single measurement, not a median, and is used only in the memory table.
    Measurement baseline = Measure({"noop"}, "baseline process");
    double baselineBytes = baseline.Number("peak_kb", 0) * 1024.0;

    std::vector<std::vector<Series>> results;
    for (const Fixture& f : fixtures) {
        std::fprintf(stderr, "read %s\n", f.file.c_str());
        // Its result is discarded; it only loads the file before the first timed run.
        Measure({"floor", f.path}, "warm the page cache");
        std::vector<Series> series(kReaderCount);
        // Runs are interleaved, with every reader measured once per round, so slow drift in
        // machine load spreads over all readers.
        for (int run = 0; run < Runs(f); ++run)
            for (int r = 0; r < kReaderCount; ++r) {
                std::vector<std::string> args = {kReaders[r].task, f.path};
                // ours-convert is the only reader here that takes an output path.
                if (r == kOursConvert)
                    args.push_back(Work(f.file + ".converted.3dm"));
                series[size_t(r)].samples.push_back(
                    Measure(args, std::string(kReaders[r].task) + " run " + std::to_string(run + 1)));
            }
        for (int r = 0; r < kReaderCount; ++r)
            Record("read", f, kReaders[r].task, series[size_t(r)]);
        results.push_back(series);
    }

    std::printf("\n### STL read (median of fresh-process runs; ratio = reader time / ours)\n\n");
    std::printf("| fixture | facets | format | reader | median s | vs ours | peak MB |\n");
    std::printf("|---|---:|---|---|---:|---:|---:|\n");
    for (size_t i = 0; i < fixtures.size(); ++i) {
        const Fixture& f = fixtures[i];
        const std::vector<Series>& s = results[i];
        // If our reader failed, ours is NaN and every ratio for that fixture prints as "–".
        double ours = s[kOurs].Ok() ? s[kOurs].Median("seconds") : NAN;
        for (int r = 0; r < kReaderCount; ++r) {
            // The ratio is reader time over ours, so 0.6 s against 0.2 s prints 3.00×, meaning
            // that reader is three times slower.
            double t = s[size_t(r)].Median("seconds");
            std::printf("| %s | %lld | %s | %s | %s | %s | %s |\n", f.Mesh().c_str(), f.facets, f.format.c_str(),
                        kReaders[r].label, Cell(s[size_t(r)], Seconds(t)).c_str(),
                        s[size_t(r)].Ok() ? Ratio(t / ours).c_str() : "–",
                        s[size_t(r)].Ok() ? PeakMb(s[size_t(r)]).c_str() : "–");
        }
    }

    std::printf(
        "\n### Welded vertex counts (positions: ours splits vertices along creases, the peers weld by "
        "position only)\n\n");
    std::printf(
        "| fixture | format | distinct corners written | ours vertices | ours distinct positions | "
        "assimp Join | assimp no normals + Join | assimp + smooth normals | ADMesh shared | facets agree | "
        "positions agree (written = ours = assimp no normals = ADMesh) | crease splits agree (ours = assimp + "
        "smooth normals) |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---|---|---|\n");
    for (size_t i = 0; i < fixtures.size(); ++i) {
        const Fixture& f = fixtures[i];
        const std::vector<Series>& s = results[i];
        // The first run's count, or -1 for a failed reader; -1 prints as "–" and makes every
        // comparison that uses it come out "no".
        auto vertices = [&](int r) { return s[size_t(r)].Ok() ? s[size_t(r)].Number("vertices") : -1; };
        bool facetsAgree = true;
        // Requires all five mesh-producing readers to succeed and report exactly the manifest's
        // facet count; floor and ours-convert are not checked.
        for (int r : {kOurs, kAssimpJoin, kAssimpNoNormals, kAssimpSmooth, kAdmesh})
            facetsAgree = facetsAgree && s[size_t(r)].Ok() && s[size_t(r)].Number("faces") == double(f.facets);
        double positions = s[kOurs].Ok() ? s[kOurs].Number("positions") : -1;
        // Our distinct positions must equal the manifest's corner count and the vertex counts of
        // both assimp without normals and ADMesh.
        bool positionsAgree =
            positions == double(f.corners) && vertices(kAssimpNoNormals) == positions && vertices(kAdmesh) == positions;
        // Our vertex count, split along creases, must equal assimp's count once it has generated
        // smooth normals.
        bool splitsAgree = vertices(kOurs) >= 0 && vertices(kOurs) == vertices(kAssimpSmooth);
        std::printf("| %s | %s | %lld | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", f.Mesh().c_str(),
                    f.format.c_str(), f.corners, Count(vertices(kOurs)).c_str(), Count(positions).c_str(),
                    Count(vertices(kAssimpJoin)).c_str(), Count(vertices(kAssimpNoNormals)).c_str(),
                    Count(vertices(kAssimpSmooth)).c_str(), Count(vertices(kAdmesh)).c_str(),
                    facetsAgree ? "yes" : "**no**", positionsAgree ? "yes" : "**no**", splitsAgree ? "yes" : "**no**");
    }

    std::printf(
        "\n### Our reader's peak memory (budget: %.1f × (file + output arrays), above the %s MB of an "
        "empty process)\n\n",
        kMemoryBudgetFactor, Megabytes(baselineBytes).c_str());
    std::printf(
        "| fixture | format | file MB | output arrays MB | peak MB | peak above empty process MB | budget MB | "
        "within |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---|\n");
    for (size_t i = 0; i < fixtures.size(); ++i) {
        const Fixture& f = fixtures[i];
        const Series& ours = results[i][kOurs];
        if (!ours.Ok()) {
            std::printf("| %s | %s | %s | – | – | – | – | failed: %s |\n", f.Mesh().c_str(), f.format.c_str(),
                        Megabytes(double(f.bytes)).c_str(), ours.Error().c_str());
            continue;
        }
        // The arrays come from the first run and the peak is the median. For example, a 50 MB file
        // with 40 MB of arrays gives a budget of 1.5 × 90 = 135 MB, compared with the peak minus
        // the empty process.
        double arrays = ours.Number("array_bytes");
        double peak = ours.Median("peak_kb") * 1024.0;
        double budget = kMemoryBudgetFactor * (double(f.bytes) + arrays);
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", f.Mesh().c_str(), f.format.c_str(),
                    Megabytes(double(f.bytes)).c_str(), Megabytes(arrays).c_str(), Megabytes(peak).c_str(),
                    Megabytes(peak - baselineBytes).c_str(), Megabytes(budget).c_str(),
                    peak - baselineBytes <= budget ? "yes" : "**no**");
    }

    std::printf(
        "\n### Peak memory of the whole process (ours: the whole conversion, reading the STL and writing the "
        "3DM file; the peers: reading only), and bytes per facet\n\n");
    std::printf(
        "| fixture | facets | format | file MB | ours read + write peak MB | ours B/facet | ours read only peak MB | "
        "ADMesh peak MB | ADMesh B/facet | assimp no normals + Join + smooth peak MB | assimp B/facet |\n");
    std::printf("|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (size_t i = 0; i < fixtures.size(); ++i) {
        const Fixture& f = fixtures[i];
        const std::vector<Series>& s = results[i];
        auto peak = [&](int r) { return s[size_t(r)].Ok() ? s[size_t(r)].Median("peak_kb") * 1024.0 : NAN; };
        // The peak in bytes divided by facets: 64 MB over 1,000,000 facets is 67108864 / 1e6,
        // which prints as 67. A failed reader's NaN prints as "–".
        auto perFacet = [&](int r) { return Fixed(peak(r) / double(f.facets), 0); };
        std::printf("| %s | %lld | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", f.Mesh().c_str(), f.facets,
                    f.format.c_str(), Megabytes(double(f.bytes)).c_str(), Megabytes(peak(kOursConvert)).c_str(),
                    perFacet(kOursConvert).c_str(), Megabytes(peak(kOurs)).c_str(), Megabytes(peak(kAdmesh)).c_str(),
                    perFacet(kAdmesh).c_str(), Megabytes(peak(kAssimpSmooth)).c_str(), perFacet(kAssimpSmooth).c_str());
        // rfind with position 0 tests for a "torus" prefix. Only the 1M torus fixtures with a
        // successful conversion add a target line.
        if (f.Mesh().rfind("torus", 0) == 0 && f.size == "1M" && s[kOursConvert].Ok())
            m_targets.push_back("Peak memory, " + f.Mesh() + " " + f.format +
                                ", read + write: " + Megabytes(peak(kOursConvert)) +
                                " MB (target ≤ 64 MB; ADMesh reading only: " + Megabytes(peak(kAdmesh)) + " MB)");
    }

    for (size_t i = 0; i < fixtures.size(); ++i) {
        const Fixture& f = fixtures[i];
        const std::vector<Series>& s = results[i];
        // Speed-up lines only for 1M fixtures that our reader read. speedUp is peer time over
        // ours, so the ≥ 3× target means ours is at least three times faster.
        if (f.size != "1M" || !s[kOurs].Ok())
            continue;
        double ours = s[kOurs].Median("seconds");
        auto speedUp = [&](int r) { return s[size_t(r)].Ok() ? s[size_t(r)].Median("seconds") / ours : NAN; };
        std::string line = f.Mesh() + " " + f.format + ": ADMesh " + Ratio(speedUp(kAdmesh)) + " (target ≥ 3×)";
        // The assimp comparisons are only given for binary fixtures.
        if (f.format == "binary")
            line += "; assimp welding by position " + Ratio(speedUp(kAssimpNoNormals)) + ", with smooth normals " +
                    Ratio(speedUp(kAssimpSmooth)) + ", JoinIdenticalVertices only " + Ratio(speedUp(kAssimpJoin)) +
                    " (target ≥ 10×)";
        m_targets.push_back("STL read, " + line);
    }
}

void Bench::WriteSuite(const std::vector<Fixture>& fixtures)
{
    // dump is the measurement that wrote the mesh file both writers load. oursCheck and rhinoCheck
    // are rhino3dm reading each written file back, and meshSource names the reader that produced
    // the dump.
    struct Row {
        const Fixture* fixture;
        Measurement dump, oursCheck, rhinoCheck;
        Series ours, rhino, oursNoPreview, preview;
        std::string meshSource = "ours";
    };
    std::vector<Row> rows;
    for (const Fixture& f : fixtures) {
        // Only binary fixtures are written; the work files are named by Mesh(), which would be
        // shared across formats.
        if (f.format != "binary")
            continue;
        std::fprintf(stderr, "write %s\n", f.Mesh().c_str());
        // Aggregate initialisation lists every member in declaration order, so adding a member to
        // Row needs a matching entry here.
        Row row{&f, {}, {}, {}, {}, {}, {}, {}, "ours"};
        std::string dump = Work(f.Mesh() + ".ours.mesh");
        std::string oursOut = Work(f.Mesh() + ".ours.3dm"), rhinoOut = Work(f.Mesh() + ".rhino3dm.3dm");
        row.dump = Measure({"ours-dump", f.path, dump}, "our reader's mesh for both writers");
        if (!row.dump.ok) {
            // Keeps the writers measurable while our reader cannot give the mesh.
            row.dump = Measure({"assimp-dump", f.path, dump}, "our reader failed: assimp's mesh for both writers");
            row.meshSource = "assimp";
        }
        if (row.dump.ok) {
            // The four write measurements are interleaved per round; rhino3dm is passed the
            // archive version as text.
            for (int run = 0; run < Runs(f); ++run) {
                row.ours.samples.push_back(
                    Measure({"ours-write", dump, oursOut}, "ours run " + std::to_string(run + 1)));
                row.rhino.samples.push_back(Rhino({"write", dump, rhinoOut, std::to_string(kArchiveVersion)},
                                                  "rhino3dm run " + std::to_string(run + 1)));
                row.oursNoPreview.samples.push_back(Measure({"ours-write-nopreview", dump, Work(f.Mesh() + ".np.3dm")},
                                                            "ours without preview run " + std::to_string(run + 1)));
                row.preview.samples.push_back(
                    Measure({"ours-preview", dump}, "preview picture alone run " + std::to_string(run + 1)));
            }
            Record("write", f, "ours-write", row.ours);
            Record("write", f, "ours-write-nopreview", row.oursNoPreview);
            Record("write", f, "ours-preview", row.preview);
            Record("write", f, "rhino3dm-write", row.rhino);
            // Only the last run's output is read back, and only when every run of that writer
            // succeeded.
            if (row.ours.Ok())
                row.oursCheck = Rhino({"read", oursOut}, "rhino3dm reads ours");
            if (row.rhino.Ok())
                row.rhinoCheck = Rhino({"read", rhinoOut}, "rhino3dm reads its own");
        } else {
            // The dump's failure goes into both series so their cells show its error; the other
            // two series stay empty and print "not run".
            row.ours.samples.push_back(row.dump);
            row.rhino.samples.push_back(row.dump);
        }
        rows.push_back(row);
    }

    std::printf(
        "\n### The preview picture's cost (version %d write with and without it, and the picture drawn alone)\n\n",
        kArchiveVersion);
    std::printf("| mesh | faces | write s | write without preview s | picture alone s | picture / write |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const Row& r : rows) {
        if (!r.dump.ok)
            continue;
        const double write = r.ours.Median("seconds"), picture = r.preview.Median("seconds");
        std::printf("| %s | %s | %s | %s | %s | %s |\n", r.fixture->Mesh().c_str(),
                    Count(r.dump.Number("faces")).c_str(), Cell(r.ours, Seconds(write)).c_str(),
                    Cell(r.oursNoPreview, Seconds(r.oursNoPreview.Median("seconds"))).c_str(),
                    Cell(r.preview, Seconds(picture)).c_str(),
                    r.ours.Ok() && r.preview.Ok() ? (Fixed(100 * picture / write, 1) + "%").c_str() : "–");
    }

    std::printf(
        "\n### 3DM write, version %d (same welded mesh and vertex normals; ours: Write3dmFile to disk, "
        "rhino3dm: toByteArrayOptions only)\n\n",
        kArchiveVersion);
    std::printf(
        "| mesh | vertices | faces | ours s | rhino3dm s | speed-up | ours bytes | rhino3dm bytes | size ratio | "
        "ours peak MB | rhino3dm peak MB | rhino3dm reads ours back |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    for (const Row& r : rows) {
        double ours = r.ours.Median("seconds"), rhino = r.rhino.Median("seconds");
        double oursBytes = r.ours.Ok() ? r.ours.Number("bytes") : NAN;
        double rhinoBytes = r.rhino.Ok() ? r.rhino.Number("bytes") : NAN;
        std::string check = "–";
        // A match needs the read-back's vertex, face and normal counts to equal the dump's, plus
        // valid == 1 and the expected archive version. A failed read-back of a good write shows
        // its error; otherwise the column shows "–".
        if (r.oursCheck.ok)
            check = r.oursCheck.Number("vertices") == r.dump.Number("vertices") &&
                            r.oursCheck.Number("faces") == r.dump.Number("faces") &&
                            r.oursCheck.Number("normals") == r.dump.Number("normals") &&
                            r.oursCheck.Number("valid") == 1 && r.oursCheck.Number("archive") == kArchiveVersion
                        ? "yes, counts match"
                        : "**counts differ**";
        else if (r.ours.Ok())
            check = "**no: " + r.oursCheck.Error() + "**";
        // Marks rows whose mesh came from the assimp fallback, since their counts are not our
        // reader's.
        std::string mesh = r.fixture->Mesh() + (r.meshSource == "ours" ? "" : " (mesh read by " + r.meshSource + ")");
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", mesh.c_str(),
                    Count(r.dump.Number("vertices")).c_str(), Count(r.dump.Number("faces")).c_str(),
                    Cell(r.ours, Seconds(ours)).c_str(), Cell(r.rhino, Seconds(rhino)).c_str(),
                    Ratio(r.ours.Ok() && r.rhino.Ok() ? rhino / ours : NAN).c_str(), Count(oursBytes).c_str(),
                    Count(r.rhino.Ok() ? rhinoBytes : -1).c_str(), Fixed(oursBytes / rhinoBytes, 3).c_str(),
                    r.ours.Ok() ? PeakMb(r.ours).c_str() : "–", r.rhino.Ok() ? PeakMb(r.rhino).c_str() : "–",
                    check.c_str());
        // The only write target line comes from 1M torus rows where both writers succeeded.
        if (r.fixture->size == "1M" && r.fixture->shape == "torus" && r.ours.Ok() && r.rhino.Ok())
            m_targets.push_back("3DM write v3, " + r.fixture->Mesh() + " with vertex normals: " + Ratio(rhino / ours) +
                                " faster than rhino3dm (target ≥ 4×), size " + Fixed(oursBytes / rhinoBytes, 3) +
                                " of its file (target ≤ 1.05)");
    }
}

void Bench::ConvertSuite(const std::vector<Fixture>& fixtures)
{
    struct Row {
        const Fixture* fixture;
        Series ours, assimp, rhino;
        std::vector<double> peerTotals;
    };
    std::vector<Row> rows;
    for (const Fixture& f : fixtures) {
        if (f.format != "binary")
            continue;
        std::fprintf(stderr, "convert %s\n", f.file.c_str());
        Row row{&f, {}, {}, {}, {}};
        // One dump file per fixture, overwritten on every run.
        std::string dump = Work(f.Mesh() + ".assimp.mesh");
        for (int run = 0; run < Runs(f); ++run) {
            std::string n = std::to_string(run + 1);
            row.ours.samples.push_back(
                Measure({"ours-convert", f.path, Work(f.Mesh() + ".converted.3dm")}, "ours run " + n));
            Measurement a = Measure({"assimp-dump", f.path, dump}, "assimp run " + n);
            // When assimp fails, its failed measurement also stands for rhino3dm's, so both series
            // fail together and their samples keep the same indexes.
            Measurement w = a.ok ? Rhino({"write", dump, Work(f.Mesh() + ".peer.3dm"), std::to_string(kArchiveVersion)},
                                         "rhino3dm run " + n)
                                 : a;
            row.assimp.samples.push_back(a);
            row.rhino.samples.push_back(w);
            // Per run, the peer's total is assimp's import plus rhino3dm's build, serialise
            // ("seconds") and save times.
            row.peerTotals.push_back(a.Number("seconds") + w.Number("build_seconds") + w.Number("seconds") +
                                     w.Number("save_seconds"));
        }
        Record("convert", f, "ours-convert", row.ours);
        // The peer runs in two processes: its time is their sum, its peak the larger one.
        Series peer;
        // Both vectors received one sample per run, so index i pairs the same run.
        for (size_t i = 0; i < row.assimp.samples.size(); ++i) {
            Measurement m = row.assimp.samples[i];
            const Measurement& w = row.rhino.samples[i];
            m.ok = m.ok && w.ok;
            // The summed time and the larger peak replace the assimp fields, so Record writes the
            // combined peer's figures; to_string keeps six decimals.
            m.fields["seconds"] = std::to_string(row.peerTotals[i]);
            m.fields["peak_kb"] = std::to_string(std::max(m.Number("peak_kb"), w.Number("peak_kb")));
            peer.samples.push_back(m);
        }
        Record("convert", f, "assimp+rhino3dm", peer);
        rows.push_back(row);
    }

    std::printf(
        "\n### STL to 3DM version %d, end to end (ours: ReadStlFile + Write3dmFile; peer: assimp RemoveComponent"
        "(normals) + Join + GenSmoothNormals, then rhino3dm mesh API + toByteArrayOptions + file write)\n\n",
        kArchiveVersion);
    std::printf(
        "| fixture | ours s (read part) | assimp read s | rhino3dm build s | rhino3dm serialize s | "
        "rhino3dm save s | peer total s | speed-up | ours bytes | peer bytes |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Row& r : rows) {
        bool peerOk = r.assimp.Ok() && r.rhino.Ok();
        // The peer's median is taken over the per-run totals, not summed from per-part medians,
        // and only when both series succeeded. The speed-up is peer over ours.
        double ours = r.ours.Median("seconds"), peer = peerOk ? Series::MedianOf(r.peerTotals) : NAN;
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.fixture->file.c_str(),
                    Cell(r.ours, Seconds(ours) + " (" + Seconds(r.ours.Median("read_seconds")) + ")").c_str(),
                    Cell(r.assimp, Seconds(r.assimp.Median("seconds"))).c_str(),
                    Cell(r.rhino, Seconds(r.rhino.Median("build_seconds"))).c_str(),
                    r.rhino.Ok() ? Seconds(r.rhino.Median("seconds")).c_str() : "–",
                    r.rhino.Ok() ? Seconds(r.rhino.Median("save_seconds")).c_str() : "–", Seconds(peer).c_str(),
                    r.ours.Ok() ? Ratio(peer / ours).c_str() : "–",
                    r.ours.Ok() ? Count(r.ours.Number("bytes")).c_str() : "–",
                    r.rhino.Ok() ? Count(r.rhino.Number("bytes")).c_str() : "–");
    }
}

void Bench::PrintTargets()
{
    // With no target lines, the section heading is left out too.
    if (m_targets.empty())
        return;
    std::printf("\n### Targets (reported, not enforced)\n\n");
    for (const std::string& line : m_targets)
        std::printf("- %s\n", line.c_str());
}

int Bench::Run()
{
    std::vector<Fixture> fixtures = ReadManifest(m_o);
    if (fixtures.empty()) {
        std::string sizes;
        for (const std::string& s : m_o.sizes)
            sizes += " " + s;
        std::fprintf(stderr, "no fixtures of sizes%s in %s/manifest.tsv (run bench_make_fixtures)\n", sizes.c_str(),
                     m_o.fixtures.c_str());
        return 1;
    }
    ::mkdir(m_o.work.c_str(), 0755);
    // --results overrides the default path.
    const std::string results = m_o.results.empty() ? Work("results.tsv") : m_o.results;
    m_results = std::fopen(results.c_str(), "w");
    if (!m_results)
        std::fprintf(stderr, "cannot write the results file %s; tables only\n", results.c_str());
    else
        std::fprintf(m_results,
                     "suite\tfixture\tshape\tformat\tfacets\treader\truns\tmedian_seconds\tpeak_bytes\tok\n");
    std::printf(
        "Runs per measurement: %d (4M fixtures: %d); each in a fresh process; %ld CPUs online; load "
        "average at start %s.\n",
        m_o.runs, m_o.bigRuns, ::sysconf(_SC_NPROCESSORS_ONLN), LoadAverage().c_str());
    // Flushed so the header line is out before the suites, which can run for minutes.
    std::fflush(stdout);
    if (Contains(m_o.suites, "read"))
        ReadSuite(fixtures);
    // rhino3dm is needed by both 3DM suites; when neither is selected, the else branch runs and
    // does nothing.
    bool writers = Contains(m_o.suites, "write") || Contains(m_o.suites, "convert");
    if (writers && !HaveRhino3dm()) {
        std::printf("\n3DM suites skipped: rhino3dm is not installed in %s\n", m_o.nodeModules.c_str());
    } else {
        if (Contains(m_o.suites, "write"))
            WriteSuite(fixtures);
        if (Contains(m_o.suites, "convert"))
            ConvertSuite(fixtures);
    }
    PrintTargets();
    std::printf("\nLoad average at the end: %s.\n", LoadAverage().c_str());
    if (m_results) {
        std::fclose(m_results);
        std::fprintf(stderr, "results: %s\n", results.c_str());
    }
    // Returns 0 even when measurements failed; failures show in the tables and in the results
    // file's ok column.
    return 0;
}

// Reads arguments as key and value pairs; any unknown key makes it return false. --runs and
// --big-runs go through atoi and are clamped to at least 1, so "0" or "abc" both become 1.
bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        if (key == "--fixtures")
            o.fixtures = value;
        else if (key == "--work")
            o.work = value;
        else if (key == "--sizes")
            o.sizes = Split(value, ',');
        else if (key == "--suites")
            o.suites = Split(value, ',');
        else if (key == "--runs")
            o.runs = std::max(1, std::atoi(value.c_str()));
        else if (key == "--big-runs")
            o.bigRuns = std::max(1, std::atoi(value.c_str()));
        else if (key == "--node")
            o.node = value;
        else if (key == "--node-modules")
            o.nodeModules = value;
        else if (key == "--results")
            o.results = value;
        else
            return false;
    }
    // An even argc means a key was left without a value. --fixtures and --work are required.
    return argc % 2 == 1 && !o.fixtures.empty() && !o.work.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s --fixtures DIR --work DIR [--sizes 100k,1M,4M] [--runs 5] [--big-runs 1]\n"
                     "          [--suites read,write,convert] [--node node] [--node-modules DIR] [--results FILE]\n",
                     argv[0]);
        return 2;
    }
    return Bench(options).Run();
}
