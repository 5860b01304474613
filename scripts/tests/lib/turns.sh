# The turns of kexbench --take-turns IN,OUT [--ring S], for the stand-in sweeps: wait_turn reads
# the byte of the next turn on $in_fd, pass_turn grants the turn after it on $out_fd (nothing
# without them). Turns are numbered 1 to $ring first, then $ring more each time; the end of IN, a
# write error, a byte out of order or silence for $timeout seconds stops the stand-in with status
# 1. pass_turn last lets the byte after the last run find the partner gone. The stand-in sets
# in_fd, out_fd, last_turn (empty), ring and timeout, and ignores SIGPIPE.
wait_turn() {
  local byte status=0 turn
  [ -n "$in_fd" ] || return 0
  IFS= read -r -N 1 -d '' -t "$timeout" -u "$in_fd" byte || status=$?
  if ((status == 0)); then
    printf -v turn '%d' "'$byte"
    if { [ -z "$last_turn" ] && ((turn < 1 || turn > ring)); } ||
      { [ -n "$last_turn" ] && ((turn != last_turn + ring)); }; then
      echo "stand-in: fd $in_fd: turn $turn out of order" >&2
      exit 1
    fi
    last_turn=$turn
    return
  fi
  if ((status > 128)); then
    echo "stand-in: fd $in_fd: the partner did not answer for $timeout s" >&2
  else
    echo "stand-in: fd $in_fd: end of file" >&2
  fi
  exit 1
}
pass_turn() {
  [ -n "$out_fd" ] || return 0
  local next
  printf -v next '\\%03o' $((${last_turn:-0} + 1))
  printf "$next" 2>/dev/null >&"$out_fd" && return
  [ "$1" = last ] && return
  echo "stand-in: fd $out_fd: write error" >&2
  exit 1
}
