#!/usr/bin/env bash
# A station's day in small: `orsanta-cli batch` left running while rounds of sticks are plugged
# in, each round mounted at once and waited for until every stick of it has been ejected (or has
# failed), as a user fills a hub, waits and fills it again.
#
#   lote.sh [--rondas N] [--palos N] [--mbps R] [--mib M] [--cli PROGRAM]
#
# Sticks are loop-mounted ext4 images of 256 MiB, write-throttled to R decimal MB/s (default 20;
# 0: not throttled); the set is M MiB (default 64) of files of several sizes on a source volume.
# Prints per stick the time from its mount to its first megabyte on the device and to its
# ejection, and for the run the sticks per hour and the verified count; the program's events are
# kept in /tmp/bench-resultados/lote-sucesos.jsonl. Needs root; leaves nothing else behind, also
# when interrupted.
set -euo pipefail

rondas=3
palos=4
mbps=20
mib=64
cli=$(command -v orsanta-cli || true)
while [ $# -gt 0 ]; do
  case $1 in
    --rondas) rondas=$2; shift 2 ;;
    --palos) palos=$2; shift 2 ;;
    --mbps) mbps=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --cli) cli=$2; shift 2 ;;
    *) echo "lote.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "lote.sh: no orsanta-cli (give --cli PROGRAM)" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "lote.sh: needs root (loop devices, mounts, blkio)" >&2; exit 2; }

DIR=$(mktemp -d /tmp/bench-lote-XXXXXX)
BLKIO=/sys/fs/cgroup/blkio/blkio.throttle.write_bps_device
lote_pid=
limitar() { [ ! -w "$BLKIO" ] || echo "$(lsblk -dno MAJ:MIN "$1" | tr -d ' ') $2" >"$BLKIO"; }
limpiar() {
  mkdir -p /tmp/bench-resultados
  cp "$DIR/sucesos.jsonl" /tmp/bench-resultados/lote-sucesos.jsonl 2>/dev/null || true
  [ -n "$lote_pid" ] && kill -INT "$lote_pid" 2>/dev/null && wait "$lote_pid" 2>/dev/null || true
  for m in "$DIR"/m/*; do mountpoint -q "$m" && umount "$m"; done 2>/dev/null || true
  for f in "$DIR"/*.img; do
    for dev in $(losetup -j "$f" | cut -d: -f1); do
      limitar "$dev" 0 2>/dev/null
      losetup -d "$dev"
    done
  done 2>/dev/null || true
  rm -rf "$DIR"
}
trap limpiar EXIT

ahora() { date +%s.%N; }
desde() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }  # seconds from $1 to $2
# Whether stick $1 was refused, not ejected, or ended otherwise than verified.
acabado() {
  grep -qE "\"what\":\"(refused|not_ejected)\".*\"label\":\"$1\"" "$DIR/sucesos.jsonl" ||
    grep -qE "\"what\":\"ended\".*\"label\":\"$1\".*\"result\":\"(failed|removed|done)" \
      "$DIR/sucesos.jsonl"
}
escritos() { awk '{print $7}' "/sys/block/$(basename "$1")/stat"; }  # 512-byte sectors written

mkdir -p "$DIR/m/origen"
truncate -s $((mib * 2 + 64))M "$DIR/origen.img"
mkfs.ext4 -q -L ORIGEN "$DIR/origen.img"
mount -o loop "$DIR/origen.img" "$DIR/m/origen"
mkdir -p "$DIR/m/origen/Lote/pequenos"
head -c $((mib * 3 / 4))M /dev/urandom >"$DIR/m/origen/Lote/grande.bin"
for i in $(seq 1 $((mib * 4))); do
  head -c $((RANDOM % 128 + 1))K /dev/urandom >"$DIR/m/origen/Lote/pequenos/p$i.bin"
done
sync

"$cli" batch --fixed --json "$DIR/m/origen/Lote" >"$DIR/sucesos.jsonl" &
lote_pid=$!
sleep 1

printf '%-8s %10s %14s %12s %s\n' stick round "first MB, s" "ejected, s" result
inicio=$(ahora)
total=0
verificados=0
for ronda in $(seq 1 "$rondas"); do
  declare -A dispositivo montado primero
  for p in $(seq 1 "$palos"); do
    nombre=L${ronda}P$p
    truncate -s 256M "$DIR/$nombre.img"
    mkfs.ext4 -q -L "$nombre" "$DIR/$nombre.img"
    dispositivo[$nombre]=$(losetup -f --show "$DIR/$nombre.img")
    [ "$mbps" = 0 ] || limitar "${dispositivo[$nombre]}" $((mbps * 1000000))
  done
  declare -A base
  for p in $(seq 1 "$palos"); do
    nombre=L${ronda}P$p
    mkdir -p "$DIR/m/$nombre"
    mount "${dispositivo[$nombre]}" "$DIR/m/$nombre"
    montado[$nombre]=$(ahora)
    base[$nombre]=$(escritos "${dispositivo[$nombre]}")
    primero[$nombre]=
  done
  # Until every stick of the round is unmounted by the program, or has ended otherwise; at most
  # ten minutes.
  limite=$(($(date +%s) + 600))
  while :; do
    quedan=0
    for p in $(seq 1 "$palos"); do
      nombre=L${ronda}P$p
      if [ -z "${primero[$nombre]}" ] &&
        [ $(($(escritos "${dispositivo[$nombre]}") - base[$nombre])) -ge 2048 ]; then
        primero[$nombre]=$(ahora)
      fi
      # Ejected (unmounted), or ended another way.
      if mountpoint -q "$DIR/m/$nombre" && ! acabado "$nombre"; then quedan=1; fi
    done
    [ $quedan = 0 ] && break
    if [ "$(date +%s)" -ge $limite ]; then
      echo "lote.sh: round $ronda did not end in 10 minutes" >&2
      break
    fi
    sleep 0.05
  done
  fin=$(ahora)
  for p in $(seq 1 "$palos"); do
    nombre=L${ronda}P$p
    # The event follows the unmount by a moment.
    resultado=failed
    for _ in $(seq 1 100); do
      if grep -q "\"what\":\"ejected\".*\"label\":\"$nombre\"" "$DIR/sucesos.jsonl"; then
        resultado=verified
        verificados=$((verificados + 1))
        break
      fi
      sleep 0.05
    done
    total=$((total + 1))
    primer=-
    [ -n "${primero[$nombre]}" ] && primer=$(desde "${montado[$nombre]}" "${primero[$nombre]}")
    printf '%-8s %10s %14s %12s %s\n' "$nombre" "$ronda" "$primer" \
      "$(desde "${montado[$nombre]}" "$fin")" "$resultado"
    mountpoint -q "$DIR/m/$nombre" && umount "$DIR/m/$nombre"
    limitar "${dispositivo[$nombre]}" 0
    losetup -d "${dispositivo[$nombre]}"
    rm -f "$DIR/$nombre.img"
  done
  unset dispositivo montado primero base
done
duracion=$(desde "$inicio" "$(ahora)")
echo "sticks: $total, verified and ejected: $verificados, in $duracion s:" \
  "$(awk -v n="$total" -v s="$duracion" 'BEGIN { printf "%.0f", n * 3600 / s }') sticks per hour" \
  "($mib MiB each, sticks at $mbps MB/s, $palos per round;" \
  "between rounds, only the making of the next round's images)"
