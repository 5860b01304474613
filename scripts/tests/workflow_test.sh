#!/usr/bin/env bash
# The workflow recipes validate: the fleet workflow (docs/fleet/kexbench-fleet.yml, quoted
# unchanged in docs/fleet.md) and the CI recipe's, through validate-workflow.sh and the pinned
# action-validator; and copies of the fleet workflow broken in one way each are refused, so a
# validator that passes everything fails here.
#
#   workflow_test.sh SOURCE_DIR   (WORKFLOW_VALIDATOR_DIR: where the validator is installed)
set -euo pipefail
source "$(dirname "$0")/lib/checks.sh"
repo=$1
workflow=$repo/docs/fleet/kexbench-fleet.yml
validate() { bash "$repo/scripts/validate-workflow.sh" "$@" >"$work/stdout" 2>"$work/stderr"; }
# The first ```yaml block of a Markdown file.
yaml_block() { awk '/^```yaml$/ { inside = 1; next } inside && /^```$/ { exit } inside' "$1"; }

case_name=the_recipes_validate
yaml_block "$repo/docs/fleet.md" >"$work/fleet-md.yml"
cmp -s "$workflow" "$work/fleet-md.yml" ||
  fail "docs/fleet.md's YAML differs from docs/fleet/kexbench-fleet.yml: $(diff "$workflow" "$work/fleet-md.yml")"
yaml_block "$repo/docs/ci-recipe.md" >"$work/ci-recipe.yml"
[ -s "$work/ci-recipe.yml" ] || fail "no YAML block in docs/ci-recipe.md"
validate "$workflow" "$work/ci-recipe.yml" || fail "exit status $?: $(cat "$work/stderr")"
# The last job renders the table with the script the dry run runs.
expect_in "$workflow" "bash scripts/gather.sh artifacts fleet" "the gather step"

case_name=broken_copies_are_refused
# what is broken | sed expression on the workflow
while IFS='|' read -r what expression; do
  broken=$work/${what// /-}.yml
  sed -e "$expression" "$workflow" >"$broken"
  if cmp -s "$workflow" "$broken"; then
    fail "$what: the expression no longer changes the workflow"
    continue
  fi
  status=0
  validate "$broken" || status=$?
  [ "$status" -eq 1 ] || fail "$what: exit status $status, not 1"
  expect_in "$work/stderr" "$broken is not a valid workflow" "$what"
done <<'EOF'
needs a job that does not exist|s/needs: rank$/needs: ranks/
a misspelled runs-on|s/^    runs-on:/    runs_on:/
a step both uses an action and runs|s/^\(      - uses: actions\/download-artifact@v4\)$/\1\n        run: ls/
a timeout that is not a number|s/timeout-minutes: 90/timeout-minutes: ninety/
an unclosed runner list|s/\[self-hosted, linux, x64, kexbench-lab-zen4\]/[self-hosted, linux/
a job with no steps|s/^    steps:/    step:/
EOF

case_name=one_invalid_file_of_several
status=0
validate "$workflow" "$work/a-misspelled-runs-on.yml" "$work/nowhere.yml" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
expect_in "$work/stderr" "nowhere.yml: no such file"
grep -qF "$workflow is not" "$work/stderr" && fail "the valid workflow was refused"

finish "the workflow recipes validate; broken copies are refused"
