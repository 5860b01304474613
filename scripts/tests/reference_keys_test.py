#!/usr/bin/env python3
"""Keeps docs/report.md true to what the programs write, where a list can be checked:

- every JSON key kexbench-report writes (in the golden reports of report/tests/golden, which the
  golden test keeps equal to the report's output) is named in the reference's Formats section;
- every CSV column of those reports is named there too;
- every per-count statistic in cycles (report/src/output/count_statistics.cpp) is in the list of
  keys that get a "_s" twin;
- every output format of report/src/output/format_list.cpp is named there;
- the context.txt table lists exactly the keys of formats/context_format.hpp, in their order;
- the warnings' kinds listed for JSON are exactly the kinds the report has.
"""
import glob
import json
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../.."))
doc = open(os.path.join(root, "docs/report.md"), encoding="utf-8").read()
failures = []


def section(text, heading):
    """From the heading to the next heading of the same or a higher level."""
    level = len(heading) - len(heading.lstrip("#"))
    start = text.index(heading + "\n")
    rest = text[start + len(heading) + 1:]
    end = re.search(r"^#{1,%d} " % level, rest, re.M)
    return rest[: end.start()] if end else rest


formats = section(doc, "## Formats")
# A key is named as "key" (the JSON listings) or inside a code span (the CSV column lists).
named = set(re.findall(r'"([a-z0-9_]+)"', formats))
for span in re.findall(r"`([^`]+)`", re.sub(r"```.*?```", "", formats, flags=re.S), re.S):
    named |= set(re.findall(r"[a-z0-9_]+", span))


def json_of(path):
    """The report in a golden file: its standard output, after the exit line."""
    text = open(path, encoding="utf-8").read()
    body = text.split("\n", 1)[1].split("--- standard error\n", 1)[0]
    return json.loads(body)


def keys(value, found):
    if isinstance(value, dict):
        for key, inner in value.items():
            found.add(key)
            if key == "context" and "folder" in value:
                continue  # a sweep's context.txt keys, checked against their own table below
            keys(inner, found)
    elif isinstance(value, list):
        for inner in value:
            keys(inner, found)


golden = sorted(glob.glob(os.path.join(root, "report/tests/golden/*.json")))
if not golden:
    failures.append("no golden JSON reports under report/tests/golden")
written = set()
for path in golden:
    keys(json_of(path), written)


def documented(key):
    return key in named or (key.endswith("_s") and key[:-2] in named)


for key in sorted(written):
    if not documented(key):
        failures.append(f'JSON key "{key}" is written by the report but not named in docs/report.md#formats')

for path in sorted(glob.glob(os.path.join(root, "report/tests/golden/*.csv"))):
    header = open(path, encoding="utf-8").read().split("\n")[1]
    for column in header.split(","):
        if column and not documented(column):
            failures.append(f"CSV column {column} ({os.path.basename(path)}) is not named in docs/report.md#formats")

format_list = open(os.path.join(root, "report/src/output/format_list.cpp"), encoding="utf-8").read()
for name in re.findall(r'^\s*\{"([a-z0-9-]+)", "', format_list, re.M):
    if not re.search(r"`(--format )?%s`" % re.escape(name), formats):
        failures.append(f"format {name} is in the list of formats but not named in docs/report.md#formats")

# The keys with seconds beside them: the "<key>_s" entry of the JSON listing, up to the next key.
twins = re.search(r'"<key>_s": seconds(.*?)\n  "', formats, re.S)
twin_words = set(re.findall(r"[a-z0-9_]+", twins.group(1))) if twins else set()
rows = open(os.path.join(root, "report/src/output/count_statistics.cpp"), encoding="utf-8").read()
for key in re.findall(r'\{"([a-z0-9_]+)", "[^"]*",\s*StatisticKind::cycles', rows):
    if key not in twin_words:
        failures.append(f'statistic {key} converts with the unit, but docs/report.md#formats does '
                        f'not list it among the keys with a "_s" twin')

header_file = open(os.path.join(root, "formats/context_format.hpp"), encoding="utf-8").read()
array = header_file[header_file.index("kContextKeys = std::to_array<ContextKey>({"):]
array = array[: array.index("});")]
code_keys = re.findall(r'\{"([a-z0-9_]+)",', array)
table = section(doc, "### context.txt")
doc_keys = re.findall(r"^\| `([a-z0-9_]+)` \|", table, re.M)
if code_keys != doc_keys:
    failures.append(f"context.txt keys: formats/context_format.hpp has {code_keys}, "
                    f"docs/report.md#contexttxt lists {doc_keys}")

checks = open(os.path.join(root, "report/src/analysis/folder_checks.hpp"), encoding="utf-8").read()
enum = checks[checks.index("enum class FindingKind {"):]
enum = re.sub(r"//[^\n]*", "", enum[: enum.index("};")])
code_kinds = set(re.findall(r"\b([a-z_]+),", enum))
listed = re.search(r'"kind": (.*?)"severity"', formats, re.S)
doc_kinds = set(re.findall(r'"([a-z_]+)"', listed.group(1))) if listed else set()
if code_kinds != doc_kinds:
    failures.append(f"warning kinds: missing from the docs {sorted(code_kinds - doc_kinds)}, "
                    f"no longer in the report {sorted(doc_kinds - code_kinds)}")

for failure in failures:
    print(failure, file=sys.stderr)
if failures:
    sys.exit(f"{len(failures)} differences between docs/report.md and the programs")
print(f"{len(written)} JSON keys, {len(code_keys)} context keys, {len(code_kinds)} warning kinds: documented")
