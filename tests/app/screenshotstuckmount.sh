#!/usr/bin/env bash
# The screenshot tool ends while a mount on the machine does not answer: its start asks the
# volumes, and the thread the stuck mount holds is not waited for at its end.
#
# screenshotstuckmount.sh SCREENSHOT STUCKMOUNT
# Runs in a mount namespace of its own (root and /dev/fuse needed; else skipped, status 77).
# A tool that waits for the held thread never ends: the test's time limit reports it.
set -euo pipefail
shot=$1
stuck=$2

if [[ $(id -u) != 0 || ! -e /dev/fuse ]] || ! command -v unshare >/dev/null; then
    echo "skipped: needs root, /dev/fuse and unshare"
    exit 77
fi
if [[ -z ${STUCKMOUNT_INSIDE:-} ]]; then
    STUCKMOUNT_INSIDE=1 exec unshare --mount --propagation private "$0" "$@"
fi

work=$(mktemp -d)
mounter=
finish() {
    # SIGTERM lets every held request go, then unmounts
    if [[ -n $mounter ]]; then
        kill -TERM "$mounter" 2>/dev/null || true
        wait "$mounter" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap finish EXIT

mkdir -p "$work/card" "$work/shots"
"$stuck" "$work/card" >"$work/mounter.out" 2>&1 &
mounter=$!
# held once it says so (or gone, when it cannot mount)
until grep -q '^holding' "$work/mounter.out"; do
    if ! kill -0 "$mounter" 2>/dev/null; then
        cat "$work/mounter.out"
        echo "skipped: the stuck mount could not be made"
        exit 77
    fi
    sleep 0.1
done

# The tool meets the stuck mount among the machine's volumes, and ends all the same: as the
# program does, it ends while the thread the mount holds still waits there, and the system
# keeps that thread (and so the process, ended) until the mount answers. The tool has ended
# once the process has (gone, or its main thread a zombie beside the held one).
# Its output goes to a file: a thread of the ended process that a stuck mount holds keeps
# the process's files open, and CTest waits for the end of the output it reads.
"$shot" "$work/shots" >"$work/tool.out" 2>&1 </dev/null &
tool=$!
ended() {
    local state
    state=$(sed -e 's/^.*) //' "/proc/$tool/stat" 2>/dev/null | cut -d' ' -f1) || return 0
    [[ -z $state || $state == Z || $state == X ]]
}
until ended; do
    sleep 0.1
done
cat "$work/tool.out"
# This mount answers now. The process goes once every mount that holds one of its threads
# has answered: another stuck mount on the machine may keep it longer, so it is not waited for.
kill -TERM "$mounter"
wait "$mounter" || true
mounter=
ls "$work/shots"/window-page0.png >/dev/null
echo "the screenshot tool ended with a stuck mount on the machine"
