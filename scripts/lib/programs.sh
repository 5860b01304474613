# Where the scripts find kexbench's programs: an installed copy of the scripts (cmake --install)
# in the folders its install recorded in lib/installed.sh, a copy in the source tree in build/.
# Sourced by compare.sh, count-instructions.sh and sweep.sh.
kexbench_scripts_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Whether these scripts are an installed copy.
kexbench_installed() { [ -f "$kexbench_scripts_dir/lib/installed.sh" ]; }

# The path of one of the programs: kexbench, kexbench-report, kexbench-x25519-clock or
# kexbench-callgrind-counts (whether it is there or not).
kexbench_program() {
  local name=$1 dir
  if kexbench_installed; then
    local kexbench_bindir kexbench_libexecdir
    # shellcheck source=/dev/null
    source "$kexbench_scripts_dir/lib/installed.sh"
    dir=$kexbench_bindir
    [ "$name" != kexbench-callgrind-counts ] || dir=$kexbench_libexecdir
    realpath -ms -- "$kexbench_scripts_dir/$dir/$name"
  else
    dir=$(dirname "$kexbench_scripts_dir")/build
    [ "$name" != kexbench-report ] || dir=$dir/report
    echo "$dir/$name"
  fi
}
