#!/usr/bin/env python3
"""Keeps kexbench-report's layers as docs/design.md draws them: a file in report/src/ includes
only its own layer or one below (common < input < analysis < output < app), and no file reaches
itself through its includes."""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../.."))
src = os.path.join(root, "report/src")
layers = ["common", "input", "analysis", "output", "app"]
failures = []
includes = {}
for layer in os.listdir(src):
    if layer not in layers:
        failures.append(f"report/src/{layer}: not a layer of {layers}")
        continue
    for name in sorted(os.listdir(os.path.join(src, layer))):
        path = f"{layer}/{name}"
        text = open(os.path.join(src, path), encoding="utf-8").read()
        includes[path] = [i for i in re.findall(r'^#include "([a-z_]+/[a-z0-9_]+\.hpp)"', text, re.M)
                          if i.split("/")[0] in layers]
        for included in includes[path]:
            if layers.index(included.split("/")[0]) > layers.index(layer):
                failures.append(f"report/src/{path} includes {included}, a higher layer")


def cycle_from(start):
    """A path of includes from start back to itself, if there is one."""
    stack, seen = [(start, [start])], set()
    while stack:
        file, path = stack.pop()
        for included in includes.get(file, []):
            if included == start:
                return path + [start]
            if included not in seen:
                seen.add(included)
                stack.append((included, path + [included]))
    return None


for file in sorted(includes):
    cycle = cycle_from(file)
    if cycle:
        failures.append("include cycle: " + " -> ".join(cycle))
        break

for failure in failures:
    print(failure, file=sys.stderr)
if failures:
    sys.exit(f"{len(failures)} breaks of the report's layers")
print(f"{len(includes)} files of report/src in their layers, no include cycle")
