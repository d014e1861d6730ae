#!/usr/bin/env bash
# Runs the Slurm recipe of examples/slurm on a real Slurm started here: munged,
# slurmctld and slurmd from Debian's munge and slurm-wlm, with a one-node
# slurm.conf of this test's own, on the loopback address only, with their
# keys, state and logs under BUILD_DIR/slurm, stopped after. The array's
# merged per-realisation results must be bit-identical to one serial
# sorvane_ergodic call and to a run on 4 Octave workers (test_slurm.m).
# Exits 77 (reported as skipped) where the daemons cannot start.
# Usage: run_slurm.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$build/slurm

skip() {
    echo "SKIPPED: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "the daemons run as root here: the test needs root"
for c in munged mungekey slurmctld slurmd sbatch scancel squeue sinfo; do
    command -v "$c" >/dev/null || skip "$c is not installed (Debian's munge and slurm-wlm)"
done
command -v ss >/dev/null || skip "ss is not installed (Debian's iproute2)"

# Daemons of an earlier run of this test that was killed before its cleanup:
# those whose pid file is under $work and whose command line names it.
for f in "$work"/run/slurmctld.pid "$work"/run/slurmd.pid "$work"/munge/munged.pid; do
    [ -s "$f" ] || continue
    p=$(cat "$f")
    grep -qF "$work" "/proc/$p/cmdline" 2>/dev/null && kill "$p" 2>/dev/null && sleep 1
done

pids=()
munge_pid=
cleanup() {
    if [ ${#pids[@]} -gt 0 ]; then
        scancel --quiet --full "--jobname=sorvane-ergodic" 2>/dev/null
        scancel --quiet --full "--jobname=sorvane-ergodic-merge" 2>/dev/null
        for _ in $(seq 50); do [ -z "$(squeue -h 2>/dev/null)" ] && break; sleep 0.2; done
    fi
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    [ -n "$munge_pid" ] && kill "$munge_pid" 2>/dev/null
    for p in "${pids[@]}" $munge_pid; do
        for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    done
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work"/{munge,state,spool,log,run,out}
chmod 700 "$work/munge"

# --- munge, on a socket of its own --------------------------------------------
mungekey --create --keyfile="$work/munge/munge.key" 2>"$work/log/mungekey.log" ||
    skip "mungekey could not make a key: $(cat "$work/log/mungekey.log")"
socket=$work/munge/munge.socket
munged --force --socket="$socket" --key-file="$work/munge/munge.key" \
       --pid-file="$work/munge/munged.pid" --log-file="$work/log/munged.log" \
       --seed-file="$work/munge/munged.seed" 2>"$work/log/munged.err" ||
    skip "munged did not start: $(tail -n 3 "$work/log/munged.err" "$work/log/munged.log" 2>/dev/null)"
for _ in $(seq 50); do [ -s "$work/munge/munged.pid" ] && break; sleep 0.1; done
munge_pid=$(cat "$work/munge/munged.pid" 2>/dev/null)
[ -n "$munge_pid" ] || skip "munged wrote no pid file"

# --- two free ports on the loopback address -----------------------------------
free_port() {
    local p
    for p in $(seq "$1" $(($1 + 200))); do
        ss -Htln "sport = :$p" 2>/dev/null | grep -q . && continue
        [ "$p" = "${2:-}" ] && continue
        echo "$p"
        return
    done
}
ctld_port=$(free_port 26817)
slurmd_port=$(free_port 26917 "$ctld_port")
[ -n "$ctld_port" ] && [ -n "$slurmd_port" ] || skip "no free port for the daemons"

host=$(hostname -s)
cpus=$(nproc)
[ "$cpus" -gt 8 ] && cpus=8
conf=$work/slurm.conf
cat >"$conf" <<CONF
ClusterName=sorvanetest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
MailProg=/bin/true
SchedulerParameters=defer_batch
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=sorvane Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$conf

slurmctld -D -f "$conf" >"$work/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$conf" >"$work/log/slurmd.out" 2>&1 &
pids+=($!)
up=
for _ in $(seq 150); do
    state=$(sinfo -h -N -o '%T' 2>/dev/null | head -n 1)
    case $state in idle*) up=1; break ;; esac
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null || break 2; done
    sleep 0.2
done
if [ -z "$up" ]; then
    tail -n 5 "$work"/log/slurm*
    skip "slurmctld and slurmd did not bring the node up (node state '${state:-none}'; logs in $work/log)"
fi
echo "Slurm $(sinfo -V | cut -d' ' -f2): node $host with $cpus CPUs, controller on 127.0.0.1:$ctld_port, slurmd on :$slurmd_port"
listening=$(for p in "${pids[@]}"; do ss -Htlnp 2>/dev/null | grep "pid=$p," | awk '{print $4}'; done | sort -u | tr '\n' ' ')
echo "listening: $listening"
[ -n "$listening" ] || { echo "FAIL: ss shows no socket of slurmctld or slurmd"; exit 1; }
for a in $listening; do
    case $a in 127.0.0.1:*) ;; *) echo "FAIL: a daemon listens on $a, not the loopback address only"; exit 1 ;; esac
done

# --- the recipe: 8 array tasks and the merge job ------------------------------
export SORVANE_PATH=$build/octave:$src/toolbox:$src/examples/slurm:$src/tests/slurm
export OCTAVE_HISTFILE=/dev/null
start=$(date +%s.%N)
if ! timeout 600 bash "$src/examples/slurm/submit.sh" slurm_test_study 8 "$work/out"; then
    echo "FAIL: the recipe failed"
    squeue 2>/dev/null
    tail -n 20 "$work"/out/slurm-*.out "$work"/log/slurmctld.log
    exit 1
fi
end=$(date +%s.%N)
array=$(ls "$work"/out/ergodic_*.mat | sed 's/.*ergodic_\([0-9]*\)\.mat/\1/')
awk -v s="$start" -v e="$end" -v a="$array" 'BEGIN { printf "submit to merged: %.1f s (8 tasks, array job %s)\n", e - s, a }'
# From the controller's log: the first task's start to the merge job's end
# (sbatch --wait polls the job's state only every few seconds).
awk '/sched: Allocate JobId=|_job_complete: JobId=/ {
         split(substr($1, 13, 12), t, ":"); s = t[1] * 3600 + t[2] * 60 + t[3]
         if (first == "") first = s; last = s; n += / done$/ }
     END { printf "first task started to merge ended: %.1f s (%d jobs completed)\n", last - first, n }' \
    "$work/log/slurmctld.log"
slices=$(ls "$work"/out/slice_"$array"_*.mat | wc -l)
[ "$slices" -eq 8 ] || { echo "FAIL: $slices slice files, not 8"; exit 1; }

cd "$work/out"
timeout 600 octave-cli --norc --no-history --no-window-system \
    --path "$build/octave" --path "$src/toolbox" --path "$src/examples/slurm" --path "$src/tests/slurm" \
    --path "$src/tests/octave" \
    --eval "test_slurm('$work/out', '$array')"
