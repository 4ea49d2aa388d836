#!/usr/bin/env bash
# Starts a Windows program in the Wine session around it (scripts/with-wine.sh),
# waits for its main window (the one of its own process whose title holds
# TITLE1 and TITLE2), saves a picture of it to SHOT, making SHOT's folder,
# and ends the program. Fails, and says why, when the window does not appear
# or the picture was not saved.
#   screenshot.sh EXE SHOT TITLE1 TITLE2
set -u
exe=$1 shot=$2 title1=$3 title2=$4
"$WINE" "$exe" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT
# Wine names the Unix process behind a window in _NET_WM_PID: a window of
# another program with the same title is not this one's.
own() { xprop -id "$1" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $pid"; }
id=""
for _ in $(seq 1 300); do
  for w in $(xwininfo -root -tree 2>/dev/null | grep -F "$title1" | grep -F "$title2" | awk '{print $1}'); do
    own "$w" && id=$w && break
  done
  [ -n "$id" ] && break
  sleep 0.1
done
[ -n "$id" ] || { echo "run: the main window did not appear" >&2; exit 1; }
sleep 1
if ! mkdir -p "$(dirname "$shot")" || ! import -window "$id" "$shot"; then
  echo "run: the screenshot of the main window could not be saved to $shot" >&2
  exit 1
fi
echo "run: screenshot of the main window saved to $shot"
