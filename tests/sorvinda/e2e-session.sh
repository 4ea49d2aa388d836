# Sourced by the download manager's end-to-end tests: the test bed's
# repositories served by git daemon, the driver copied beside its settings
# files (git found through "gitpath.dat" only, the source folder S), the
# server named by SORVINDA_GIT_SERVER, and the helpers that read the
# driver's output. Everything started here is stopped on exit.
# Arguments of the test: DRIVER_EXE GITROOT
set -u
driver=$1 gitroot=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env.sh"
source "$here/../tools/extract-checks.sh"
work=$(mktemp -d)
# Every process a run starts carries this in its environment, the consoles
# and git stand-ins the driver starts in turn included (Wine hands them the
# environment): they are found by it, and only they are ended, by pid.
run_mark="SORVINDA_E2E_RUN=$work"
stop_runs() {
  local f pid
  for f in /proc/[0-9]*/environ; do
    pid=${f#/proc/} && pid=${pid%/environ}
    [ "$pid" != $$ ] && grep -qzxF -- "$run_mark" "$f" 2>/dev/null && kill -9 "$pid" 2>/dev/null
  done
}
# Only a test that failed ends processes: a passing run leaves none behind,
# and the other tests' sessions share this Wine prefix.
cleanup() {
  local rc=$?
  trap - EXIT INT TERM HUP
  [ "$rc" -eq 0 ] || stop_runs
  "$here/../gitbed/daemon.sh" stop "$work/state"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

"$here/../gitbed/make-repos.sh" "$work" || { echo "cannot make the repositories"; exit 1; }
port=$("$here/../gitbed/daemon.sh" start "$work/repos" "$work/state") || { echo "no git daemon"; exit 1; }
export SORVINDA_GIT_SERVER=127.0.0.1:$port
export GITSTUB_HOME=$work/home GITSTUB_LOG=$work/stub.log
unset GITSTUB_FAIL GITSTUB_FAIL_COUNT GITSTUB_BLOCK GITSTUB_RELEASE GITSTUB_BLOCKED

mkdir -p "$work/prog" "$work/src"
cp "$driver" "$work/prog/sorvinda-driver.exe"
src=$(winpath "$work/src")
S=$work/src
[ -n "$src" ] && [ -n "$(winpath "$gitroot")" ] || { echo "no Windows path"; exit 1; }
printf '%s\r\n' "$(winpath "$gitroot")" >"$work/prog/gitpath.dat"
printf '%s\r\n' "$src" >"$work/prog/srcpath.dat"
# From the test's own folder: a git command whose script failed to change
# folder must find no repository around the program's working folder.
cd "$work"
# Each run's exit code and standard error are kept: a run that printed
# nothing is shown with them.
# A run that does not end within run_limit seconds (a wait of the program's
# that never ends) is ended with all it started, and prints nothing. Its
# output goes to a file: a process left behind holding a pipe would hold the
# test too.
run_limit=${SORVINDA_E2E_RUN_LIMIT:-180}
run() {
  local out rc res started=$SECONDS
  res=$(mktemp "$work/run.XXXXXX")
  env "$run_mark" timeout -k 5 "$run_limit" "$here/../../scripts/wine-exec.sh" "$work/prog/sorvinda-driver.exe" "$@" \
    >"$res" 2>"$work/driver.err" </dev/null
  rc=$?
  if [ "$rc" -eq 124 ] || { [ "$rc" -eq 137 ] && [ $((SECONDS - started)) -ge "$run_limit" ]; }; then
    echo "--- the driver did not end within ${run_limit} s ($*)" >&2
    stop_runs
    : >"$res"
  fi
  out=$(tr -d '\r' <"$res")
  rm -f "$res"
  [ -n "$out" ] || { echo "--- the driver printed nothing (exit $rc; $*); its standard error:" >&2; cat "$work/driver.err" >&2; }
  printf '%s\n' "$out"
}
tab=$'\t'
has() { printf '%s\n' "$out" | grep -qxF -- "$1"; }
hasnt() { ! has "$1"; }
msgs() { printf '%s\n' "$out" | grep "^MSG" | cut -f3 | paste -sd'|'; }
head_of() { cat "$1/.git/HEAD" 2>/dev/null; }
# The hidden delete is not awaited: wait for its effect, bounded.
gone_soon() { local d=$((SECONDS + 30)); while [ -e "$1" ] && [ $SECONDS -lt $d ]; do sleep 0.05; done; [ ! -e "$1" ]; }
