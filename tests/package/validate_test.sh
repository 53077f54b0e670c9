#!/usr/bin/env bash
# The desktop entry and the AppStream metadata pass their validators.
#
# Usage: validate_test.sh SOURCE_DIR
set -uo pipefail
src=${1:?usage: validate_test.sh SOURCE_DIR}
status=0

# desktop-file-validate 0.26 (Debian 12) predates the SingleMainWindow key of
# version 1.5 of the desktop entry format and calls it unknown; that
# complaint alone is let through, everything else fails.
out=$(desktop-file-validate "$src/packaging/pinply.desktop" 2>&1)
rest=$(grep -v 'key "SingleMainWindow" in group "Desktop Entry", but keys extending the format should start with "X-"' <<<"$out")
if [[ -n $rest ]]; then
    echo "$rest"
    status=1
fi

appstreamcli validate --no-net --pedantic "$src/packaging/io.github.pinply.pinply.metainfo.xml" || status=1
exit $status
