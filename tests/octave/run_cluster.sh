#!/usr/bin/env bash
# Runs test_cluster.m against a server of Octave's parallel package started
# here for the test, on the loopback address, and stops the server after.
# The server refuses to run as root: as root it runs as nobody, on copies of
# the plug-ins, the helpers and the examples in a folder nobody can read.
# Usage: run_cluster.sh OCTAVE_MEX_DIR SOURCE_DIR TEST_DIR
set -u
mex_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
test_dir=$(cd "$3" && pwd)
server=/usr/libexec/octave-pserver
[ -x "$server" ] || server=$(command -v octave-pserver || true)
[ -n "$server" ] || { echo "SKIPPED: octave-pserver (Debian's octave-parallel) is not installed"; exit 77; }
pidfile=/tmp/.octave-$(hostname).pid
[ -e "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null &&
    { echo "SKIPPED: another parallel server is running (pid file $pidfile)"; exit 77; }
rm -f "$pidfile"

served=$(mktemp -d /tmp/sorvane-cluster.XXXXXX)
server_user=$(id -un)
[ "$(id -u)" -eq 0 ] && server_user=nobody
cleanup() {
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
    rm -f "$pidfile"
    # The server's own workers end shortly after it.
    for _ in $(seq 50); do
        pgrep -u "$server_user" -f __rfeval_slave__ >/dev/null || break
        sleep 0.1
    done
    rm -rf "$served"
}
trap cleanup EXIT
# The plug-ins, the toolbox and the examples in folders of their own, as the
# README's cluster commands add them.
mkdir -p "$served/mex" "$served/toolbox" "$served/examples"
cp "$mex_dir"/*.mex "$served/mex/"
cp "$source_dir"/toolbox/*.m "$served/toolbox/"
cp "$source_dir"/examples/*.m "$served/examples/"
chmod -R a+rX "$served"

if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- env HOME=/tmp "$server" --octave-binary="$(command -v octave-cli)" --no-auth >/dev/null
else
    "$server" --octave-binary="$(command -v octave-cli)" --no-auth >/dev/null
fi
for _ in $(seq 50); do [ -s "$pidfile" ] && break; sleep 0.1; done
[ -s "$pidfile" ] || { echo "FAIL: the server did not start"; exit 1; }

cd "$served"
SORVANE_CLUSTER_DIR=$served OCTAVE_HISTFILE=/dev/null \
    timeout 300 octave-cli --norc --no-history --no-window-system \
    --path "$served/mex" --path "$served/toolbox" --path "$served/examples" \
    --path "$test_dir" "$test_dir/test_cluster.m"
