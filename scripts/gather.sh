#!/usr/bin/env bash
# The fleet's table: renders the builds of every machine's rank.sh folder side by side, one
# column per machine, as the fleet workflow's last job does (docs/fleet.md).
#
#   gather.sh ARTIFACTS OUT
#
# ARTIFACTS holds one folder per artifact, each a rank.sh OUT (ARTIFACTS/<artifact>/<label>/
# <round>/); every <artifact>/<label> with sweeps in it is one build folder, given to the report
# in name order. A machine (the report's: context.txt's cpu and cpu_features) is named after the
# artifacts it came in, joined by '+'. OUT gets machines.txt, machines.md, machines.json,
# machines.bmf.json and machines.svg. KEXBENCH_REPORT names the kexbench-report to use (default:
# this repository's build). Exit status: 0 when the table was rendered, 2 on a usage error, 1 when
# the artifacts hold no build or the report failed (the message says which).
set -euo pipefail
program=gather.sh
scripts=$(cd "$(dirname "$0")" && pwd)
source "$scripts/lib/programs.sh"

usage() {
  echo "Usage: $program ARTIFACTS OUT" >&2
  exit 2
}
refuse() {
  echo "$program: $1" >&2
  usage
}
fail() {
  echo "$program: $1" >&2
  exit 1
}

case ${1:-} in -h | --help) usage ;; -*) refuse "unknown option '$1'" ;; esac
[ $# -eq 2 ] || refuse "expected ARTIFACTS and OUT, got $# argument(s)"
artifacts=${1%/}
out=$2
[ -d "$artifacts" ] || refuse "$artifacts: no such folder"
[ ! -e "$out" ] || refuse "$out already exists; results are never overwritten"
report=${KEXBENCH_REPORT:-$(kexbench_program kexbench-report)}
[ -x "$report" ] ||
  fail "kexbench-report not found at $report; build it (scripts/setup.sh) or name one with KEXBENCH_REPORT"

# A context.txt key's value, empty when the key is absent (older sweeps have no cpu_features).
context_value() { sed -n "s/^$2: //p" "$1" | head -n 1; }

# The C locale's name order, the same on every machine, for the columns' order; the report runs
# in it too, as in the workflow's container.
export LC_ALL=C
shopt -s nullglob
folders=()
machines=()
declare -A machine_names=()
artifact_count=0
for artifact_dir in "$artifacts"/*/; do
  artifact_dir=${artifact_dir%/}
  artifact=$(basename "$artifact_dir")
  # The names reach the report as one comma-separated list.
  [[ $artifact != *,* ]] || fail "$artifact_dir: an artifact's name cannot hold a comma"
  artifact_count=$((artifact_count + 1))
  builds=0
  for build_dir in "$artifact_dir"/*/; do
    build_dir=${build_dir%/}
    sweeps=("$build_dir"/*/context.txt)
    ((${#sweeps[@]})) || continue
    folders+=("$build_dir")
    builds=$((builds + 1))
    # The machines in the order the report meets them: each build folder's sweeps in order.
    for context in "${sweeps[@]}"; do
      machine="$(context_value "$context" cpu)|$(context_value "$context" cpu_features)"
      if [ -z "${machine_names[$machine]+set}" ]; then
        machines+=("$machine")
        machine_names[$machine]=$artifact
      elif [[ "+${machine_names[$machine]}+" != *"+$artifact+"* ]]; then
        machine_names[$machine]+="+$artifact"
      fi
    done
  done
  if ((builds == 0)); then
    [ ! -f "$artifact_dir/rank.tar" ] ||
      fail "$artifact_dir holds rank.tar, packed: unpack it first (tar -xf $artifact_dir/rank.tar -C $artifact_dir)"
    fail "$artifact_dir holds no build folder (<label>/<round>/context.txt): not a rank.sh output"
  fi
done
((artifact_count)) || fail "$artifacts holds no artifact folder"

names=()
for machine in "${machines[@]}"; do names+=("${machine_names[$machine]}"); done
name_list=$(IFS=, && echo "${names[*]}")
mkdir -- "$out" || fail "cannot create $out"
messages=$(mktemp)
trap 'rm -f "$messages"' EXIT

# Each form from the same folders; a failed form's message is shown with the form named.
render() {
  local file=$1
  shift
  if ! "$report" "${folders[@]}" --machine-names "$name_list" "$@" >"$out/$file" 2>"$messages"; then
    cat "$messages" >&2
    fail "the report's $file failed on the ${#folders[@]} build folder(s) of $artifacts (its message is above)"
  fi
}
render machines.txt --svg "$out/machines.svg"
# The text form's warnings are the run's; the other forms repeat them.
cat "$messages" >&2
render machines.md --format markdown
render machines.json --format json
render machines.bmf.json --format bmf
echo "$program: ${#folders[@]} build folder(s) of ${#names[@]} machine(s) ($name_list) in $out" >&2
cat "$out/machines.txt"
