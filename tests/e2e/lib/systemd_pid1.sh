# The first process of the namespaces that vc_boot_systemd makes (lib/systemd_boot.sh): their own
# /run, /tmp, /var/tmp, /etc/systemd/system and the directories in VC_BOOT_TMPFS, each an empty
# tmpfs, which hide this machine's; the work folder WORK carried over into the private /tmp. The
# test's SETUP (its first argument) is sourced then, to write vc-test.target and its units;
# sysinit.target's units, which act on the machine, are masked, and systemd boots into
# vc-test.target.
set -e
mount --bind "$WORK" /mnt
for dir in /run /tmp /var/tmp /etc/systemd/system ${VC_BOOT_TMPFS:-}; do
  mount -t tmpfs tmpfs "$dir"
done
mkdir -p "$WORK" /run/lock
mount --move /mnt "$WORK"
mount -t tmpfs tmpfs /sys/fs/cgroup
mount -t cgroup2 none /sys/fs/cgroup || echo "no cgroup2 hierarchy of its own"
source "$1"
for unit in /lib/systemd/system/sysinit.target.wants/* systemd-remount-fs.service; do
  ln -s /dev/null "/etc/systemd/system/${unit##*/}"
done
export container=vc-test
exec /lib/systemd/systemd --system --unit=vc-test.target
