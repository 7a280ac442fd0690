#!/bin/sh
# Runs the job of an installed systemd unit of the package as systemd would
# start it, as far as files go, without systemd: in a mount namespace of its
# own, every file system read-only (ProtectSystem=strict) but the unit's
# ReadWritePaths and /dev, /proc and /sys, a /tmp of its own (PrivateTmp),
# in the unit's WorkingDirectory. The BBS's tree /var/ax25/fbb is BBS_TREE
# there, so the BBS's own files stay out of sight and untouched; on a
# machine without that folder, it appears in the namespace only, on a /var
# layered over the machine's (SCRATCH, an empty folder, holds the layer).
# The job runs at the time WHEN (faketime) in UTC; the exit status is the
# job's. Run as root, under unshare -m:
#   unshare -m sh run_like_unit.sh UNIT_FILE BBS_TREE WHEN SCRATCH
set -eu
unit=$1
bbs=$2
when=$3
scratch=$4

value() { sed -n "s/^$1=//p" "$unit"; }
dir=$(value WorkingDirectory)
command=$(value ExecStart)
# A path with a leading '-' may be missing.
writable=$(value ReadWritePaths | tr ' ' '\n' | sed 's/^-//' | grep -v '^$' || true)
[ -n "$dir" ] && [ -n "$command" ] || { echo "$unit: no WorkingDirectory or ExecStart"; exit 1; }
case " $(echo $writable) " in
  *" /var/ax25/fbb "*) ;;
  *) echo "$unit: the BBS's tree /var/ax25/fbb is not among its ReadWritePaths"; exit 1 ;;
esac

# Nothing done here reaches the machine's own mounts.
mount --make-rprivate /
if [ ! -d /var/ax25/fbb ]; then
  # The writable folders under /var are held aside, the layer put over
  # /var, and the folders put back in it.
  mkdir -p "$scratch/upper" "$scratch/work" "$scratch/held"
  n=0
  for path in $writable; do
    case $path in /var/ax25/fbb | /var/ax25/fbb/*) continue ;; /var/*) ;; *) continue ;; esac
    [ -d "$path" ] || continue
    n=$((n + 1))
    mkdir "$scratch/held/$n"
    mount --bind "$path" "$scratch/held/$n"
  done
  mount -t overlay overlay -o "lowerdir=/var,upperdir=$scratch/upper,workdir=$scratch/work" /var
  mkdir -p /var/ax25/fbb
  n=0
  for path in $writable; do
    case $path in /var/ax25/fbb | /var/ax25/fbb/*) continue ;; /var/*) ;; *) continue ;; esac
    [ -d "$path" ] || continue
    n=$((n + 1))
    mount --move "$scratch/held/$n" "$path"
  done
fi
mount --bind "$bbs" /var/ax25/fbb
for path in $writable; do
  [ "$path" = /var/ax25/fbb ] || [ ! -e "$path" ] || mount --bind "$path" "$path"
done
# Every other mount read-only, the deepest first.
awk '{ print $5 }' /proc/self/mountinfo | sort -r -u | while read -r target; do
  case $target in
    /dev | /dev/* | /proc | /proc/* | /sys | /sys/*) continue ;;
  esac
  case " $(echo $writable) " in
    *" $target "*) continue ;;
  esac
  mount -o remount,bind,ro "$target" 2>/dev/null || echo "note: $target stays writable here"
done
mount -t tmpfs -o mode=1777 tmpfs /tmp

for probe in /.fbb-tools-probe /etc/.fbb-tools-probe /usr/bin/.fbb-tools-probe \
    /var/lib/.fbb-tools-probe /var/.fbb-tools-probe; do
  if touch "$probe" 2>/dev/null; then
    rm -f "$probe"
    echo "the system could not be made read-only here: $probe was written"
    exit 1
  fi
done

cd "$dir"
# shellcheck disable=SC2086
exec env -u MORVEK_CFG TZ=UTC NO_FAKE_STAT=1 faketime "$when" $command
