# Sourced by the end-to-end scripts that stand a network share up with lib/fuse_share.py (root,
# inside a mount namespace of the script's own).
#
#   vc_mount_share DIR SOURCE MODE LOG   mounts the share SOURCE ("user@host:/path") on DIR,
#                                        made here, answering as MODE; its output in LOG; 1 when
#                                        it did not mount within 5 s

source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

vc_mount_share() {
  mkdir -p "$1"
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/fuse_share.py" "$1" "$2" "$3" >"$4" 2>&1 &
  wait_for 5 grep -q '^mounted$' "$4"
}
