#!/usr/bin/env bash
# A collection run on a real scheduler: a one-machine Slurm cluster (munged, slurmctld, slurmd)
# started with its own configuration in a temporary directory, a collection of sets submitted
# as a job array of 4 shards, and the joined reports checked against one local run. Skips (77)
# with the reason where the daemons cannot start.
#   slurm_collection_test.sh VTLEXTRACT SAMPLE_DISKETTES
set -uo pipefail
vtlextract=$1
sample=$2
skip() {
    echo "SKIP: $*"
    exit 77
}
for tool in munged slurmctld slurmd sbatch sinfo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh test)"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vt-slurm.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Ports of our own, free now.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
node=$(hostname -s)
user=$(id -un)
mkdir -p "$work/state" "$work/spool" "$work/munge" "$work/out"
chmod 700 "$work/munge"

# munge: a key and a socket of the test's own.
dd if=/dev/urandom of="$work/munge/key" bs=1024 count=1 status=none
chmod 400 "$work/munge/key"
socket=$work/munge/socket
munged --socket="$socket" --key-file="$work/munge/key" --pid-file="$work/munge/pid" \
    --log-file="$work/munge/log" --seed-file="$work/munge/seed" --force >/dev/null 2>&1 ||
    skip "munged cannot start: $(tail -n 3 "$work/munge/log" 2>/dev/null)"
pids+=("$(cat "$work/munge/pid" 2>/dev/null)")

conf=$work/slurm.conf
cat >"$conf" <<CONF
ClusterName=vtltest
SlurmctldHost=$node(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
PlugStackConfig=$work/plugstack.conf
NodeName=$node NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=vtl Nodes=$node Default=YES MaxTime=10 State=UP
CONF
: >"$work/plugstack.conf"
export SLURM_CONF=$conf

slurmctld -D -f "$conf" >"$work/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$conf" -N "$node" >"$work/slurmd.out" 2>&1 &
pids+=($!)
ready=
for _ in $(seq 1 100); do
    state=$(sinfo -h -N -o '%t' 2>/dev/null | head -n 1)
    if [ "$state" = idle ]; then
        ready=1
        break
    fi
    for pid in "${pids[@]:1}"; do
        kill -0 "$pid" 2>/dev/null || skip "a Slurm daemon ended at start: $(tail -n 3 "$work"/slurm*.log "$work"/slurm*.out 2>/dev/null | tr '\n' ' ')"
    done
    sleep 0.2
done
[ -n "$ready" ] || skip "the node did not come up: $(tail -n 3 "$work"/slurm*.log 2>/dev/null | tr '\n' ' ')"

# A collection of 24 sets: the sample, with a damaged set now and then.
damaged=$work/damaged
mkdir -p "$damaged"
cp -r "$sample/disk1" "$sample/disk2" "$sample/disk3" "$damaged/"
rm "$damaged/disk3/VNOTES.HLP"
list=$work/sets.txt
for i in $(seq 1 24); do
    if ((i % 5 == 0)); then
        printf '%s\t%s\t%s\n' "$damaged/disk1" "$damaged/disk2" "$damaged/disk3"
    else
        printf '%s\t%s\t%s\n' "$sample/disk1" "$sample/disk2" "$sample/disk3"
    fi
done >"$list"

sbatch --wait --quiet --array=1-4 --output="$work/out/task-%a.out" --chdir="$work" \
    --wrap "'$vtlextract' --test --checksums --collection '$list' --report \"$work/out/part.\$SLURM_ARRAY_TASK_ID.jsonl\" --shard \$SLURM_ARRAY_TASK_ID/4" \
    >"$work/sbatch.out" 2>&1
status=$?
# The tasks end 1: some sets are damaged.
if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
    echo "FAIL: sbatch ended $status"
    cat "$work/sbatch.out" "$work"/out/task-*.out
    exit 1
fi
for k in 1 2 3 4; do
    [ -f "$work/out/part.$k.jsonl" ] || {
        echo "FAIL: task $k wrote no report"
        cat "$work"/out/task-*.out
        exit 1
    }
done
cat "$work"/out/part.*.jsonl >"$work/joined.jsonl"
"$vtlextract" --test --checksums --collection "$list" --report "$work/local.jsonl" >/dev/null

python3 - "$work/joined.jsonl" "$work/local.jsonl" <<'PY'
import json, sys
def lines(path):
    out = {}
    for text in open(path):
        j = json.loads(text)
        j.pop("seconds")
        assert j["line"] not in out, f"set {j['line']} twice in {path}"
        out[j["line"]] = j
    return out
joined, local = lines(sys.argv[1]), lines(sys.argv[2])
assert len(local) == 24, len(local)
assert joined == local, "the joined shards differ from the local run"
assert sum(1 for j in local.values() if not j["good"]) == 4
PY
status=$?
[ "$status" -eq 0 ] && echo "PASS: 4 shards on Slurm joined give the local run's report"
exit "$status"
