# Wine for every script that runs Windows programs: sourced by tests/windows/wine-run.sh (the
# emulator of the cross builds' tests), tests/consumers/windows.sh, tests/wine_driver/run.sh,
# scripts/windows-test.sh and scripts/windows-stress.sh.
#
#   . tests/windows/wine-prefix.sh
#   vesk_wine_env PREFIX [win32|win64]   quiet Wine in PREFIX (no debug channels, no display,
#                                        no Mono or Gecko installer)
#   vesk_wine_up [--own]                 PREFIX's server and its services, started once
#   vesk_wine_run PROGRAM [ARGS...]      runs one program; a failure of Wine's own is retried
#                                        once, and said so
#   vesk_wine_down                       stops what vesk_wine_up --own started
#
# Why the start-up is done here and only here: the first program of a Wine server's session
# starts the prefix's services (services.exe, winedevice.exe, plugplay.exe, svchost.exe,
# rpcss.exe), and they inherit that program's standard error. Under ctest that is the test's
# output pipe, which then stays open for as long as the services live: the test printed its
# result and ctest still waits for it. And a server with a finite persistence (Debian's
# wineserver wrapper gives -p0 to the one a plain `wine` starts) shuts down and kills its
# processes whenever no program has run for a moment; a program starting in that moment dies
# at start with "wine client error:0: recvmsg: Connection reset by peer". So the server is
# started once per prefix, before the first program, persistent, with no descriptor of any
# caller, and booted by a program of our own whose output goes nowhere.
#
# vesk_wine_up without --own (wine-run.sh, for a ctest run by hand) starts a server that
# lingers VESK_WINE_LINGER seconds (default 30) after the last program; with --own (the
# scripts) one that stays until vesk_wine_down. A server of the prefix that is already
# running is used when it stays (persistent, or the one we started and booted); one that may
# end at any moment (a plain `wine`'s -p0) is waited for, then replaced. A persistent one we
# did not boot (`wineserver -p` by hand) is booted now, before any program of ours runs.
#
# Wine's own failures: vesk_wine_run runs the program with its output in files, so nothing the
# program starts can hold the caller's pipes, and replays them when it ended. It retries the
# program once, saying so on standard error, when Wine failed to start or end it: one of
# Wine's error signatures on its output (the server connection, the loader) and no failed
# test, or a GoogleTest result printed and no exit within VESK_WINE_EXIT_BOUND seconds
# (default 30; the program is then killed). A test that failed by its own assertion is never
# retried. Every such event is also appended, one line each, to the file VESK_WINE_EVENTS
# names, when it is set.
#
# Standard input reaches the program, but a retry cannot give it again: feed no input to a
# program through vesk_wine_run.

# Wine's own error lines: the client's lost server connection, the server, the loader, and
# start.exe's when the loader handed it a program it could not start. Not "wine: Unhandled
# ..." (a crash of the program) nor "wine: Call from ... unimplemented".
_vesk_wine_signature='^(wine client error:|wineserver: |wine: (failed to|could not|cannot|a wine server|for some mysterious|version mismatch|.*wineserver)|Application could not be started|ShellExecuteEx failed)'
_vesk_wine_owned=()

vesk_wine_env() {
  case "$1" in /*) WINEPREFIX=$1 ;; *) WINEPREFIX=$PWD/$1 ;; esac
  export WINEPREFIX WINEARCH="${2:-win32}" WINEDEBUG=-all
  case ",${WINEDLLOVERRIDES:-}" in
    *mscoree,mshtml=*) ;;
    *) export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}" ;;
  esac
  unset DISPLAY WAYLAND_DISPLAY
}

_vesk_wine_say() { echo "wine-prefix: $*" >&2; }

# Appends one line to VESK_WINE_EVENTS, when set.
_vesk_wine_event() {
  [ -n "${VESK_WINE_EVENTS:-}" ] || return 0
  echo "$(date -u +%H:%M:%S) $(basename "$WINEPREFIX") $*" >>"$VESK_WINE_EVENTS"
}

# Runs a command with standard input, output and error on /dev/null and no other descriptor
# of ours: whatever it leaves running holds nothing of the caller.
_vesk_wine_detached() {
  (
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      [ "$fd" -gt 2 ] 2>/dev/null && eval "exec $fd>&-" 2>/dev/null
    done
    exec "$@" </dev/null >/dev/null 2>&1
  )
}

# The pid of the server of WINEPREFIX, from the lock it holds on its folder's lock file
# (Debian names the socket folder's parent in $WINEPREFIX/wineserver).
_vesk_wine_server_pid() {
  [ -d "$WINEPREFIX" ] || return 0
  local id base lock inode
  id=server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")
  for base in "/tmp/$(cat "$WINEPREFIX/wineserver" 2>/dev/null)" "/tmp/.wine-$(id -u)"; do
    lock=$base/$id/lock
    [ -f "$lock" ] || continue
    inode=$(stat -c %i "$lock")
    awk -v inode="$inode" '$2 == "POSIX" && $4 == "WRITE" {
        n = split($6, f, ":"); if (f[n] == inode) { print $5; exit } }' /proc/locks
    return 0
  done
}

# "PID START" of a process, START its start time in clock ticks since boot.
_vesk_wine_identity() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  # Field 22 of the whole line is field 20 after the command's name.
  echo "$1 $(echo "$stat" | cut -d' ' -f20)"
}

# The server's persistence: "forever" for -p, else its seconds.
_vesk_wine_persistence() {
  local arg value=0
  while IFS= read -r -d '' arg; do
    case "$arg" in
      -p) value=forever ;;
      -p*) value=${arg#-p} ;;
    esac
  done <"/proc/$1/cmdline"
  echo "$value"
}

# Boots the session of a server that has just started: wineboot, detached, is its first
# program, so the services it starts hold nothing of ours. Retried once if Wine failed.
_vesk_wine_boot() {
  local attempt
  for attempt in 1 2; do
    if _vesk_wine_detached timeout 300 wine wineboot; then return 0; fi
    _vesk_wine_say "wineboot failed in $WINEPREFIX (attempt $attempt)"
    _vesk_wine_event "wineboot failed (attempt $attempt)"
  done
  return 1
}

vesk_wine_up() {
  local own=0 linger=${VESK_WINE_LINGER:-30} lock pid persistence marker attempt started
  [ "${1:-}" = --own ] && own=1
  marker=$WINEPREFIX.server
  # The server quits at once when its prefix folder does not exist yet.
  mkdir -p "$WINEPREFIX"
  exec {lock}>"$WINEPREFIX.lock"
  flock "$lock"
  for attempt in 1 2 3; do
    pid=$(_vesk_wine_server_pid)
    if [ -n "$pid" ]; then
      persistence=$(_vesk_wine_persistence "$pid")
      if [ "$(_vesk_wine_identity "$pid")" = "$(cat "$marker" 2>/dev/null)" ]; then
        # Ours and booted: it stays, or it lingers and the caller does not own it.
        if [ "$persistence" = forever ] || [ $own = 0 ]; then break; fi
      elif [ "$persistence" = forever ] ||
        { [ $own = 0 ] && [ "$persistence" -ge "$linger" ]; }; then
        # A server that stays, which nothing of ours booted: boot it before any program.
        _vesk_wine_boot || { exec {lock}>&-; return 1; }
        _vesk_wine_identity "$pid" >"$marker"
        break
      fi
      # It may end while our programs start: let it end first.
      _vesk_wine_say "waiting for the Wine server of $WINEPREFIX (pid $pid, -p$persistence) to end"
      timeout 300 bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 0.2; done' wait "$pid" || {
        _vesk_wine_say "the Wine server of $WINEPREFIX did not end"
        exec {lock}>&-
        return 1
      }
      continue
    fi
    if [ $own = 1 ]; then
      started=0
      _vesk_wine_detached wineserver -p || started=$?
    else
      started=0
      _vesk_wine_detached wineserver "-p$linger" || started=$?
    fi
    # 2: another server came up meanwhile (a plain `wine` outside this lock): look again.
    [ "$started" = 2 ] && continue
    [ "$started" = 0 ] || { _vesk_wine_say "wineserver failed ($started)"; exec {lock}>&-; return 1; }
    pid=$(_vesk_wine_server_pid)
    _vesk_wine_boot || { exec {lock}>&-; return 1; }
    _vesk_wine_identity "$pid" >"$marker"
    if [ $own = 1 ]; then _vesk_wine_owned+=("$WINEPREFIX"); fi
    break
  done
  exec {lock}>&-
  [ -n "$pid" ]
}

vesk_wine_down() {
  local prefix
  for prefix in "${_vesk_wine_owned[@]}"; do
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$prefix timeout 60 wineserver -w >/dev/null 2>&1 || true
    rm -f "$prefix.server"
  done
  _vesk_wine_owned=()
}

# One run of the program, its output in $1/out and $1/err; its exit status. $1/hung when it
# printed a GoogleTest result and did not end within the bound, and was killed.
_vesk_wine_attempt() {
  local dir=$1 bound=${VESK_WINE_EXIT_BOUND:-30} pid watcher rc=0 input
  shift
  rm -f "$dir/hung"
  { exec {input}<&0; } 2>/dev/null || exec {input}</dev/null
  (
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      [ "$fd" -gt 2 ] 2>/dev/null && [ "$fd" != "$input" ] && eval "exec $fd>&-" 2>/dev/null
    done
    exec wine "$@" <&"$input" {input}<&- >"$dir/out" 2>"$dir/err"
  ) &
  pid=$!
  exec {input}<&-
  # The watcher holds none of our output, so that no sleep of its outlives us on a pipe.
  (
    seen=
    while kill -0 "$pid" 2>/dev/null; do
      sleep 1
      if [ -z "$seen" ]; then
        grep -qE '^\[  (PASSED|FAILED)  \] ' "$dir/out" 2>/dev/null && seen=$SECONDS
      elif [ $((SECONDS - seen)) -ge "$bound" ]; then
        touch "$dir/hung"
        kill -KILL "$pid" 2>/dev/null
        break
      fi
    done
  ) </dev/null >/dev/null 2>&1 &
  watcher=$!
  wait "$pid" || rc=$?
  kill "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
  return "$rc"
}

vesk_wine_run() {
  local dir rc attempt what program
  program=$(basename "$1")
  [ $# -lt 2 ] || program="$program ${*:2}"
  [ ${#program} -le 160 ] || program="${program:0:157}..."
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vesk-wine.XXXXXX")
  for attempt in 1 2; do
    rc=0
    _vesk_wine_attempt "$dir" "$@" || rc=$?
    what=
    if [ -f "$dir/hung" ]; then
      if grep -qE '^\[  FAILED  \] ' "$dir/out"; then
        echo "wine-run: $program failed its tests and did not end within" \
          "${VESK_WINE_EXIT_BOUND:-30} s: killed" >&2
        _vesk_wine_event "$program: failed its tests, did not end, killed (not retried)"
        break
      fi
      what="printed its result and did not end within ${VESK_WINE_EXIT_BOUND:-30} s"
    elif what=$(grep -hm1 -E "$_vesk_wine_signature" "$dir/err" "$dir/out" | head -1); then
      if [ "$rc" = 0 ] || grep -qE '^\[  FAILED  \] ' "$dir/out"; then
        # Said by Wine, but the program's own result stands.
        _vesk_wine_event "$program: exit $rc after Wine said: $what (not retried)"
        what=
      fi
    fi
    [ -n "$what" ] || break
    if [ "$attempt" = 2 ]; then
      echo "wine-run: Wine failed $program again ($what)" >&2
      _vesk_wine_event "$program: retry failed too: $what"
      break
    fi
    echo "wine-run: Wine failed $program (exit $rc): $what; retrying it once" >&2
    sed 's/^/wine-run:   first run: /' "$dir/err" | head -20 >&2
    _vesk_wine_event "$program: exit $rc: $what; retried"
    # The server may have gone with it: the next run finds or starts one.
    vesk_wine_up || true
  done
  cat "$dir/out"
  cat "$dir/err" >&2
  rm -rf "$dir"
  return "$rc"
}
