# Sourced by end-to-end scripts that give a network namespace of their own its resolver files:
# `ip netns exec NS` binds /etc/netns/NS/* over the same files in /etc. A fresh machine has no
# /etc/netns; the folder goes again when this script made it.
#
#   vc_netns_etc NS          makes /etc/netns/NS (empty), for the script to write into
#   vc_netns_etc_remove NS   removes it (from the clean-up trap), and /etc/netns if made here

VC_NETNS_ETC_MADE=""

vc_netns_etc() {
  [ -d /etc/netns ] || VC_NETNS_ETC_MADE=1
  mkdir -p "/etc/netns/$1"
}

vc_netns_etc_remove() {
  [ -z "$1" ] || rm -rf "/etc/netns/$1"
  [ -z "$VC_NETNS_ETC_MADE" ] || rmdir /etc/netns 2>/dev/null || true
}
