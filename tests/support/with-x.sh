#!/usr/bin/env bash
# Runs a command on a private Xvfb display with openbox as the window manager.
#
# Xvfb picks a free display itself (-displayfd). Runs on one machine take
# turns: the player is a single-instance program per user, so two sessions
# at once would see each other's player. Xvfb and openbox are stopped on
# every exit: by the traps below, and by the kernel (a parent-death signal)
# when this script is killed outright, as ctest does at its time limit.
set -uo pipefail

lock=${PINPLY_X_LOCK:-/tmp/pinply-with-x.lock}
exec 9>"$lock"
flock 9

xvfb= wm= fdfile= child=
cleanup() {
    [[ -n $child ]] && kill "$child" 2>/dev/null
    [[ -n $wm ]] && kill "$wm" 2>/dev/null
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    [[ -n $fdfile ]] && rm -f "$fdfile"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

fail() {
    echo "with-x.sh: $*" >&2
    exit 125
}

command -v Xvfb >/dev/null || fail "Xvfb is not installed"
command -v openbox >/dev/null || fail "openbox is not installed"

fdfile=$(mktemp)
# -noreset: an X server resets when its last client leaves, and refuses
# connections meanwhile; xdpyinfo below is the first client to leave, and
# openbox connecting during that reset failed now and then.
setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$fdfile" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 200); do
    [[ -s $fdfile ]] && break
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended before it was ready"
    sleep 0.05
done
num=$(head -n 1 "$fdfile")
[[ $num =~ ^[0-9]+$ ]] || fail "Xvfb did not name its display within 10 s"
export DISPLAY=:$num
xdpyinfo >/dev/null 2>&1 || fail "display $DISPLAY does not answer"

setpriv --pdeathsig TERM openbox >/dev/null 2>&1 &
wm=$!
managed=0
for _ in $(seq 200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        managed=1
        break
    fi
    kill -0 "$wm" 2>/dev/null || fail "openbox ended before it managed the display"
    sleep 0.05
done
((managed)) || fail "openbox did not manage $DISPLAY within 10 s"

unset QT_QPA_PLATFORM
"$@" &
child=$!
wait "$child"
status=$?
child=
exit $status
