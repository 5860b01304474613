# What every script test shares: a scratch folder ($work) removed on exit, failures counted per
# case ($case_name), expect ACTUAL EXPECTED WHAT, expect_in FILE TEXT [WHAT], and finish MESSAGE,
# the test's last line.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
case_name=${case_name:-}
fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}
expect() { [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"; }
# FILE holds TEXT; WHAT, when given, says what was checked.
expect_in() { grep -qF -- "$2" "$1" || fail "${3:+$3: }'$2' not in $(basename "$1"): $(cat "$1")"; }
finish() {
  ((failures == 0)) || { echo "$failures failure(s)" >&2 && exit 1; }
  echo "$1"
}
