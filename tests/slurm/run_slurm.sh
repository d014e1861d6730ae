#!/usr/bin/env bash
# Runs the Slurm recipe of examples/slurm on a real Slurm started here: munged,
# slurmctld and slurmd from Debian's munge and slurm-wlm, with a one-node
# slurm.conf of this test's own, on the loopback address only, with their
# keys, state and logs under BUILD_DIR/slurm, stopped after. A submission
# whose tasks all complete, and one with a cancelled task, rerun by itself
# and merged again: their merged per-realisation results must be
# bit-identical to one serial sorvane_ergodic call and to a run on 4 Octave
# workers (test_slurm.m). The cancelled task must be named, leave no table
# and no octave-workspace, and a folder that holds a run must be refused.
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
mkdir -p "$work"/{munge,state,spool,log,run}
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

# --- the recipe ----------------------------------------------------------------
# Two submissions side by side, from a folder of their own: one whose 8
# tasks all complete (folder ok), and one whose task 5 is cancelled while
# its Octave runs (folder cut); that task is then rerun by itself and merged
# again, and a second submission into the folder ok must be refused.
recipe=$src/examples/slurm
ok=$work/ok
cut=$work/cut
hold=$work/hold_task
die() {
    echo "FAIL: $*"
    squeue 2>/dev/null
    for f in "$work"/ok.log "$work"/cut.log "$work"/again.log; do
        [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
    done
    tail -n 20 "$ok"/slurm-*.out "$cut"/slurm-*.out "$work"/log/slurmctld.log 2>/dev/null
    exit 1
}
export SORVANE_PATH=$build/octave:$src/toolbox:$recipe:$src/tests/slurm
export OCTAVE_HISTFILE=/dev/null
mkdir -p "$work/cwd"
cd "$work/cwd" || die "no folder $work/cwd"
start=$(date +%s.%N)
timeout 600 bash "$recipe/submit.sh" slurm_test_study 8 "$ok" >"$work/ok.log" 2>&1 &
ok_pid=$!
SORVANE_TEST_HOLD=5:$hold timeout 600 bash "$recipe/submit.sh" slurm_test_study 8 "$cut" >"$work/cut.log" 2>&1 &
cut_pid=$!
for _ in $(seq 600); do
    [ -s "$hold" ] && break
    kill -0 "$cut_pid" 2>/dev/null || break
    sleep 0.2
done
[ -s "$hold" ] || die "task 5 of the second submission did not start (within 120 s)"
scancel "$(cat "$hold")"
wait "$ok_pid"
ok_status=$?
end=$(date +%s.%N)
wait "$cut_pid"
cut_status=$?
ok_run=$(sed -n 's/^run=//p' "$ok/ergodic_run.txt")
cut_run=$(sed -n 's/^run=//p' "$cut/ergodic_run.txt")
cut_array=$(sed -n 's/^array=//p' "$cut/ergodic_run.txt")

[ "$ok_status" -eq 0 ] || die "the submission whose tasks all completed exited $ok_status"
grep -q "^run $ok_run: 64 realisations of 2 x 2 16-QAM" "$work/ok.log" ||
    die "the submission whose tasks all completed printed no table of its run $ok_run"
awk -v s="$start" -v e="$end" 'BEGIN { printf "submit to merged: %.1f s (8 tasks, beside a second submission)\n", e - s }'

[ "$cut_status" -eq 1 ] || die "the submission with a cancelled task exited $cut_status, not 1"
grep -qF "submit.sh: task 5 of 8 (job ${cut_array}_5) ended CANCELLED and left no slice; 1 of 8 tasks of run $cut_run failed: 5" \
    "$work/cut.log" || die "the cancelled task 5 is not named"
grep -qF "error: ergodic_merge: 1 of 8 tasks left no slice of run $cut_run in $cut: 5 (task 5: realisations 33..40)" \
    "$work/cut.log" || die "the merge does not name the realisations of task 5"
grep -q "realisations of 2 x 2" "$work/cut.log" && die "the submission with a cancelled task printed a table"
[ -e "$cut/ergodic_$cut_run.txt" ] && die "the merge wrote a table without task 5"
workspaces=$(find "$work" -name octave-workspace)
[ -z "$workspaces" ] || die "the cancelled Octave left $workspaces"
echo "a cancelled task: named, no table, no octave-workspace"
if timeout 60 bash "$recipe/submit.sh" slurm_test_study 8 "$cut" >"$work/again.log" 2>&1; then
    die "a second submission into $cut was not refused"
fi
grep -qF "submit.sh: $cut already holds run $cut_run, not merged (tasks without a slice: 5): give a new folder" \
    "$work/again.log" || die "the refusal of a folder with a failed run does not say why"

# The rerun of task 5 alone and the merge after it: the two commands that
# the submission printed, run as printed, without SORVANE_PATH (the jobs
# take it from the run's folder).
commands=$(sed -n '/^To finish the run/{n;p;n;p}' "$work/cut.log")
case $commands in *--array=5\ *) ;; *) die "the submission printed no rerun of task 5" ;; esac
merge_job=$(env -u SORVANE_PATH bash -c "$commands" | sed -n 's/^Submitted batch job \([0-9]*\).*/\1/p')
[ -n "$merge_job" ] || die "the printed commands did not submit a merge: $commands"
for _ in $(seq 600); do
    [ -z "$(squeue -h -j "$merge_job" 2>/dev/null)" ] && break
    sleep 0.5
done
grep -q "^run $cut_run: 64 realisations" "$cut/ergodic_$cut_run.txt" 2>/dev/null ||
    die "no table of run $cut_run after the rerun of task 5 and the merge (job $merge_job)"
echo "task 5 rerun by itself and merged (job $merge_job)"

# A second submission into a folder that holds a merged run.
if timeout 60 bash "$recipe/submit.sh" slurm_test_study 8 "$ok" >"$work/again.log" 2>&1; then
    die "a second submission into $ok was not refused"
fi
grep -qF "submit.sh: $ok already holds run $ok_run, merged in ergodic_$ok_run.txt: give a new folder" "$work/again.log" ||
    die "the refusal of a reused folder does not say why"
grep -q "realisations of" "$work/again.log" && die "the refused submission printed a table"
[ "$(sed -n 's/^run=//p' "$ok/ergodic_run.txt")" = "$ok_run" ] || die "the refused submission changed $ok/ergodic_run.txt"
echo "a reused folder: refused"

cd "$work" || die "no folder $work"
timeout 600 octave-cli --norc --no-history --no-window-system \
    --path "$build/octave" --path "$src/toolbox" --path "$recipe" --path "$src/tests/slurm" \
    --path "$src/tests/octave" \
    --eval "test_slurm('$ok', '$ok_run', '$cut', '$cut_run')"
