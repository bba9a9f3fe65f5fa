#!/usr/bin/env python3
"""Measures Export through the simulated host and the registered add-in against stl23dm.exe on
the same STL files, under a running Wine session (bench/end_to_end_wine.sh sets one up).

Per fixture and run, interleaved: `sehost.exe --session OUT --model-file FIXTURE` (the add-in's
time is OnCommand(0) to its return, less the host's save as the journal times it, less the time
the save dialog was open, as the session times it), then `stl23dm.exe FIXTURE OUT` (read + write,
as it prints them). Peak memory is each Wine process's ru_maxrss."""
import argparse
import os
import re
import resource
import statistics
import subprocess
import sys

WINE = os.environ.get("WINE", "/usr/lib/wine/wine64")
MIB = 1024 * 1024


def run_measured(command):
    """Runs one program in its own child process; returns (stdout, its peak resident bytes)."""
    probe = ("import resource, subprocess, sys\n"
             "r = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)\n"
             "sys.stdout.buffer.write(r.stdout)\n"
             "sys.stderr.write('%d %d' % (r.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))\n")
    done = subprocess.run([sys.executable, "-c", probe] + command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    code, peak_kib = (int(x) for x in done.stderr.decode().split()[-2:])
    out = done.stdout.decode(errors="replace").replace("\r", "")
    if code != 0:
        raise RuntimeError("%s exited %d:\n%s" % (" ".join(command), code, out))
    return out, peak_kib * 1024


def windows_path(path):
    return subprocess.run([WINE, "winepath", "-w", path], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode().strip()


def session(build, out, model_file=None):
    # An earlier file at the path would make the session read it whole, to check it is kept on failure.
    if os.path.exists(out):
        os.remove(out)
    command = [WINE, os.path.join(build, "bin", "sehost.exe"), "--session", windows_path(out)]
    if model_file:
        command += ["--model-file", windows_path(model_file)]
    text, peak = run_measured(command)
    command = re.search(r"OnCommand\(0\) took ([0-9.]+) s \(the save dialog open ([0-9.]+) s\)", text)
    save = re.search(r"\[copied .* in ([0-9.]+) s\]", text)
    return float(command.group(1)), float(command.group(2)), float(save.group(1)) if save else 0.0, peak


def convert(build, fixture, out):
    text, peak = run_measured([WINE, os.path.join(build, "bin", "stl23dm.exe"), windows_path(fixture),
                               windows_path(out)])
    m = re.search(r"(\d+) vertices, (\d+) faces, .*; read ([0-9.]+) s, write ([0-9.]+) s", text)
    return int(m.group(1)), int(m.group(2)), float(m.group(3)) + float(m.group(4)), peak


def register(build, undo=False):
    dll = windows_path(os.path.join(build, "bin", "Pelorin.dll"))
    subprocess.run([WINE, "regsvr32", "/s"] + (["/u"] if undo else []) + [dll], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def fixture_list(folder, sizes):
    rows = []
    with open(os.path.join(folder, "manifest.tsv")) as manifest:
        for line in manifest:
            if line.startswith("#"):
                continue
            name, shape, size, form, facets, corners, size_bytes = line.rstrip("\n").split("\t")
            if size in sizes:
                rows.append((os.path.join(folder, name), size, int(size_bytes)))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--sizes", default="1M,4M")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--big-runs", type=int, default=1)
    args = parser.parse_args()
    work = os.path.join(args.build, "bench-end-to-end")
    os.makedirs(work, exist_ok=True)
    out = os.path.join(work, "out.3dm")

    register(args.build)
    try:
        # The session's own memory, with the bundled part's 960 facets.
        baseline = [session(args.build, out) for _ in range(3)]
        baseline_peak = statistics.median(b[3] for b in baseline)
        rows = []
        for fixture, size, file_bytes in fixture_list(args.fixtures, args.sizes.split(",")):
            runs = args.big_runs if size == "4M" else args.runs
            addin, dialog, conv, addin_peak, conv_peak, save = [], [], [], [], [], []
            for run in range(runs):
                print("%s run %d/%d" % (os.path.basename(fixture), run + 1, runs), file=sys.stderr)
                command_seconds, dialog_seconds, save_seconds, peak = session(args.build, out, fixture)
                dialog.append(dialog_seconds)
                addin.append(command_seconds - save_seconds - dialog_seconds)
                save.append(save_seconds)
                addin_peak.append(peak)
                vertices, faces, seconds, peak = convert(args.build, fixture, out)
                conv.append(seconds)
                conv_peak.append(peak)
            arrays = vertices * 24 + faces * 28  # vertices and their normals; faces (16 B) and face normals
            budget = 1.5 * (file_bytes + arrays)
            rows.append((os.path.basename(fixture), file_bytes, vertices, faces, statistics.median(addin),
                         statistics.median(dialog),
                         statistics.median(save), statistics.median(conv), statistics.median(addin_peak),
                         statistics.median(conv_peak), budget, baseline_peak))
    finally:
        register(args.build, undo=True)

    print("| fixture | STL MiB | add-in s | save dialog s | host save s | stl23dm.exe s "
          "| ratio (target <= 1.2) | sehost peak MiB | above baseline MiB | stl23dm.exe peak MiB "
          "| 1.5 x (file + arrays) MiB |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for (name, file_bytes, vertices, faces, addin, dialog, save, conv, addin_peak, conv_peak, budget, base) in rows:
        print("| %s | %.0f | %.2f | %.2f | %.2f | %.2f | %.2f | %.0f | %.0f | %.0f | %.0f |"
              % (name, file_bytes / MIB, addin, dialog, save, conv, addin / conv, addin_peak / MIB,
                 (addin_peak - base) / MIB, conv_peak / MIB, budget / MIB))
    print("\nBaseline: sehost's peak with the bundled 960-facet part %.0f MiB." % (baseline_peak / MIB))


if __name__ == "__main__":
    main()
