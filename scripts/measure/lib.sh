# What check-lockstep-goals.sh and check-quick.sh share: fail, the CPUs their rounds run on, and
# the build they slow down, checked. Sourced with program and repo set.
# shellcheck source=../lib/cpus.sh
source "$repo/scripts/lib/cpus.sh"

fail() {
  echo "$program: $1" >&2
  exit 1
}

# The CPUs of the rounds, into cpus: those of LIST (comma-separated), each one this process may
# use; with LIST empty, the last three it may use.
choose_cpus() {
  local cpu
  if [ -n "$1" ]; then
    IFS=, read -ra cpus <<<"$1"
    for cpu in "${cpus[@]}"; do
      cpu_allowed "$cpu" || fail "--cpus: CPU '$cpu' is not one this process may use ($(allowed_cpus | paste -sd ' '))"
    done
  else
    mapfile -t cpus < <(allowed_cpus | tail -n 3)
  fi
}

# kexbench, the slowdown shim and report checked, the first two made absolute for the wrappers
# that slow kexbench down, and OUT/bin made for them (out made absolute).
prepare_slowed_build() {
  [ -x "$kexbench" ] || fail "$kexbench: not an executable; build it (bash scripts/setup.sh) or name one with KEXBENCH"
  [ -f "$shim" ] || fail "$shim: no slowdown shim; build it with cmake --build build --target kexbench-slowdown"
  [ -x "$report" ] || fail "$report: not an executable; build kexbench-report or name one with KEXBENCH_REPORT"
  kexbench=$(cd "$(dirname "$kexbench")" && pwd)/$(basename "$kexbench")
  shim=$(cd "$(dirname "$shim")" && pwd)/$(basename "$shim")

  mkdir -p "$out/bin" || fail "$out: cannot create the folder"
  out=$(cd "$out" && pwd)
}
