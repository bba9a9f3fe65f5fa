#!/usr/bin/env python3
"""Compares two registry snapshots, each a set of `reg export` files, and prints every difference
that is not allowed. Exit 0 when there is none.

  compare_registry.py BEFORE_DIR AFTER_DIR [--may-add-key REGEX]... [--may-schedule-delete REGEX]...

--may-add-key: a key whose path matches may be new in AFTER, with its values and subkeys.
--may-schedule-delete: PendingFileRenameOperations may gain deletions at the next restart of paths
  that match (pairs of a path and an empty target); anything else it gains or loses is a difference.
"""
import argparse
import pathlib
import re
import sys
from collections import Counter

PENDING_KEY = r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Session Manager"
PENDING_VALUE = '"PendingFileRenameOperations"'


def read_export(path):
    """{key: {value name: value text}} of one export; continuation lines joined."""
    data = path.read_bytes()
    text = data.decode("utf-16") if data[:2] in (b"\xff\xfe", b"\xfe\xff") else data.decode("utf-8")
    keys, current, pending = {}, None, ""
    for raw in text.splitlines():
        line = pending + raw.strip() if pending else raw.rstrip()
        pending = ""
        if line.endswith("\\") and current is not None and not line.startswith("["):
            pending = line[:-1]
            continue
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
        elif current is not None and "=" in line and (line.startswith('"') or line.startswith("@")):
            name, value = split_value(line)
            current[name] = value
    return keys


def split_value(line):
    if line.startswith("@="):
        return "@", line[2:]
    # "name"=value, where the name may hold escaped quotes
    match = re.match(r'("(?:[^"\\]|\\.)*")=(.*)$', line)
    return match.group(1), match.group(2)


def read_snapshot(folder):
    keys = {}
    for path in sorted(pathlib.Path(folder).glob("*.reg")):
        keys.update(read_export(path))
    return keys


def scheduled_renames(value):
    """The (source, target) pairs of a hex(7) PendingFileRenameOperations value."""
    if not value.startswith("hex(7):"):
        return []
    raw = bytes(int(b, 16) for b in value[len("hex(7):"):].replace(" ", "").split(",") if b)
    text = raw.decode("utf-16-le")
    # Each string ends in a NUL and the list in one more; an empty target means delete.
    strings = text.split("\0")[:-2] if text.endswith("\0\0") else text.split("\0")[:-1]
    return [(strings[i], strings[i + 1] if i + 1 < len(strings) else "") for i in range(0, len(strings), 2)]


def pending_difference(before, after, may_delete):
    """Problems with the renames and deletions scheduled for the next restart."""
    old = Counter(scheduled_renames(before.get(PENDING_KEY, {}).get(PENDING_VALUE, "")))
    new = Counter(scheduled_renames(after.get(PENDING_KEY, {}).get(PENDING_VALUE, "")))
    problems = [f"PendingFileRenameOperations lost {source!r} -> {target!r}" for source, target in old - new]
    for source, target in new - old:
        if target or not any(re.search(p, source, re.I) for p in may_delete):
            problems.append(f"PendingFileRenameOperations gained {source!r} -> {target!r}")
    return problems


def differences(before, after, may_add, may_delete):
    problems = []
    allowed = lambda key: any(re.search(p, key, re.I) for p in may_add)
    for key in sorted(before.keys() - after.keys()):
        problems.append(f"key removed: [{key}]")
    for key in sorted(after.keys() - before.keys()):
        if not allowed(key):
            problems.append(f"key added: [{key}]")
    for key in sorted(before.keys() & after.keys()):
        old, new = before[key], after[key]
        for name in sorted(old.keys() | new.keys()):
            if key == PENDING_KEY and name == PENDING_VALUE:
                continue
            if old.get(name) != new.get(name):
                problems.append(f"[{key}] {name}: {old.get(name)} -> {new.get(name)}")
    return problems + pending_difference(before, after, may_delete)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--may-add-key", action="append", default=[])
    parser.add_argument("--may-schedule-delete", action="append", default=[])
    args = parser.parse_args()
    before, after = read_snapshot(args.before), read_snapshot(args.after)
    problems = differences(before, after, args.may_add_key, args.may_schedule_delete)
    for problem in problems:
        print("  " + problem)
    print(f"registry: {len(before)} keys before, {len(after)} after, {len(problems)} difference(s) not allowed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
