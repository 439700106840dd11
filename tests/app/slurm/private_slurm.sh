#!/bin/bash
# A private single-node Slurm for tests: munge, slurmctld and slurmd with
# their own configuration, keys, state and logs in FOLDER, on free ports,
# with process tracking that needs no cgroups. Nothing outside FOLDER is
# touched and no system service is started.
#
#   private_slurm.sh start FOLDER   prints why and exits 1 when it cannot start
#   private_slurm.sh stop FOLDER
# After start, FOLDER/slurm.conf is the configuration (SLURM_CONF).
set -u
action=${1:?start or stop}
S=${2:?folder}

stop() {
    local pidfile pid
    for pidfile in "$S/slurmd.pid" "$S/slurmctld.pid" "$S/munge/munged.pid"; do
        [ -s "$pidfile" ] || continue
        pid=$(cat "$pidfile")
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    done
}

fail() {
    echo "private Slurm: $*"
    local log
    for log in "$S/log/slurmctld.log" "$S/log/slurmd.log" "$S/munge/munged.log"; do
        [ -s "$log" ] && { echo "--- last lines of $log"; tail -n 8 "$log"; }
    done
    stop
    exit 1
}

port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

case $action in
stop)
    stop
    exit 0
    ;;
start) ;;
*)
    echo "usage: $0 start|stop FOLDER" >&2
    exit 2
    ;;
esac

for tool in munged slurmctld slurmd sbatch sinfo squeue; do
    command -v "$tool" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/install-deps.sh installs slurm-wlm and munge)"
done
[ "$(id -u)" = 0 ] || fail "the daemons run as root here, and this user is $(id -un)"

# munged wants every folder above its socket open to all.
chmod 755 "$S"
mkdir -p "$S"/{state,spool,log,munge}
dd if=/dev/urandom bs=1 count=1024 of="$S/munge/munge.key" 2>/dev/null
chmod 400 "$S/munge/munge.key"
munged --key-file="$S/munge/munge.key" --socket="$S/munge/munge.socket" \
    --pid-file="$S/munge/munged.pid" --log-file="$S/munge/munged.log" --seed-file="$S/munge/seed" ||
    fail "munged did not start"

port=16817
while port_taken "$port" || port_taken $((port + 1)); do
    port=$((port + 2))
    [ "$port" -lt 17817 ] || fail "no free pair of ports from 16817"
done
H=$(hostname -s)
cat >"$S/slurm.conf" <<CONF
ClusterName=local
SlurmctldHost=$H
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$S/munge/munge.socket
CryptoType=crypto/munge
StateSaveLocation=$S/state
SlurmdSpoolDir=$S/spool
SlurmctldPidFile=$S/slurmctld.pid
SlurmdPidFile=$S/slurmd.pid
SlurmctldLogFile=$S/log/slurmctld.log
SlurmdLogFile=$S/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
NodeName=$H CPUs=$(nproc) State=UNKNOWN
PartitionName=local Nodes=$H Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$S/slurm.conf
slurmctld -c || fail "slurmctld did not start"
slurmd || fail "slurmd did not start"
for _ in $(seq 60); do
    state=$(sinfo -h -o %t 2>/dev/null)
    case $state in idle* | mix* | alloc*) exit 0 ;; esac
    sleep 0.5
done
fail "the node did not become idle within 30 s (sinfo says '${state:-nothing}')"
