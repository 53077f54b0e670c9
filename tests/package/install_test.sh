#!/usr/bin/env bash
# The Debian package, installed as a user installs it: built by CPack,
# passed by Debian's own checker (lintian: no error, no warning that the
# package does not override with its reason), installed into a throw-away root whose package database is a copy of this
# machine's (so every dependency must be met by a real package), started
# from its folder there, which it may not write, so that it keeps its
# settings in the configuration folder; then removed, leaving nothing behind.
# Needs an X display (run it through tests/support/with-x.sh).
#
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}
work=$(mktemp -d /tmp/pinply-pkg-XXXXXX)
pid=
cleanup() {
    [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "install_test: $*" >&2
    exit 1
}

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
deb=$(echo "$work"/pkg/pinply_*.deb)
[[ -f $deb ]] || fail "no package was made"
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
cp /var/lib/dpkg/info/*.list "$root/var/lib/dpkg/info/"
dpkg --root="$root" -i "$deb" >"$work/dpkg.log" 2>&1 || fail "install: $(cat "$work/dpkg.log")"
[[ $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' pinply) == "install ok installed" ]] ||
    fail "the package is not installed"
for f in usr/bin/pinply usr/share/applications/pinply.desktop usr/share/icons/hicolor/48x48/apps/pinply.png \
    usr/share/metainfo/io.github.pinply.pinply.metainfo.xml usr/share/mime/packages/pinply.xml \
    usr/share/man/man1/pinply.1.gz usr/share/doc/pinply/copyright usr/share/doc/pinply/changelog.gz \
    usr/share/lintian/overrides/pinply; do
    [[ -e $root/$f ]] || fail "$f is not installed"
done

# `man pinply` finds the installed page, and it renders without a complaint.
page=$(MANPATH="$root/usr/share/man" MANWIDTH=80 man -P cat pinply 2>"$work/man.log") ||
    fail "man pinply: $(cat "$work/man.log")"
[[ ! -s $work/man.log ]] || fail "man pinply complains: $(cat "$work/man.log")"
for word in NAME SYNOPSIS .mpga pinply.ini XDG_CONFIG_HOME org.mpris.MediaPlayer2.pinply "EXIT STATUS"; do
    grep -qF -- "$word" <<<"$page" || fail "the manual page does not mention $word"
done

# The installed program in a folder whose mode keeps even root from making
# files there, as /usr/bin keeps out every user but root.
chmod 0555 "$root/usr/bin"
config=$work/config
env -u DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME="$config" "$root/usr/bin/pinply" &
pid=$!
for _ in $(seq 150); do
    xdotool search --sync --limit 1 --onlyvisible --pid "$pid" --name 'ぴのりちゃんPlayer' >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || fail "the installed program ended at start"
    sleep 0.1
done
xdotool search --onlyvisible --pid "$pid" --name 'ぴのりちゃんPlayer' >/dev/null || fail "no window"
# The end of the session closes it as an orderly close does, saving first.
kill -TERM "$pid"
wait "$pid" || fail "the installed program ended with status $?"
pid=
[[ ! -e $root/usr/bin/pinply.ini ]] || fail "settings written beside the installed program"
grep -qx 'kurikaesi=0' "$config/pinply.ini" || fail "no settings in $config: $(ls -la "$config" 2>&1)"
grep -qx '\[mainform\]' "$config/pinply.ini" || fail "settings without the window's place"
chmod 0755 "$root/usr/bin"

dpkg --root="$root" -r pinply >"$work/dpkg.log" 2>&1 || fail "remove: $(cat "$work/dpkg.log")"
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o -type f -print)
[[ -z $left ]] || fail "left behind after removal: $left"
echo "install_test: the package installs, runs, keeps its settings in the configuration folder and goes"
