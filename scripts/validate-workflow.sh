#!/usr/bin/env bash
# Checks GitHub Actions workflow files against the workflow schema with action-validator, at the
# version docs/fleet/package-lock.json pins (unknown keys, a job's missing runs-on or steps, a
# `needs` naming no job, YAML errors).
#
#   validate-workflow.sh FILE...
#
# The validator is installed on first use, with npm ci from that lock file, into
# $BUILD_DIR/workflow-validator (default build/; WORKFLOW_VALIDATOR_DIR names another folder);
# Node.js and npm come from Debian's nodejs and npm packages when npm is missing. Exit status: 0
# when every file is valid, 1 when one is not or the validator could not be installed, 2 on a
# usage error.
set -euo pipefail
program=validate-workflow.sh
repo=$(cd "$(dirname "$0")/.." && pwd)
pins=$repo/docs/fleet

[ $# -ge 1 ] && [[ $1 != -* ]] || { echo "Usage: $program FILE..." >&2 && exit 2; }
dir=${WORKFLOW_VALIDATOR_DIR:-$repo/${BUILD_DIR:-build}/workflow-validator}
validator=$dir/node_modules/.bin/action-validator

# Installed again whenever the pinned versions change; a failed install leaves nothing behind,
# so the next run tries again.
if [ ! -x "$validator" ] || ! cmp -s "$pins/package-lock.json" "$dir/package-lock.json"; then
  command -v npm >/dev/null || bash "$repo/scripts/install-packages.sh" nodejs npm
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$pins/package.json" "$pins/package-lock.json" "$dir/"
  if ! (cd "$dir" && npm ci --no-audit --no-fund >&2) || [ ! -x "$validator" ]; then
    rm -rf "$dir"
    echo "$program: could not install action-validator with npm ci from $pins/package-lock.json" \
      "(npm's message is above)" >&2
    exit 1
  fi
fi

status=0
for file in "$@"; do
  if [ ! -f "$file" ]; then
    echo "$program: $file: no such file" >&2
    status=1
  elif ! "$validator" "$file" >&2; then
    echo "$program: $file is not a valid workflow (action-validator's findings are above)" >&2
    status=1
  fi
done
exit "$status"
