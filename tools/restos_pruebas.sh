#!/usr/bin/env bash
# Lists, sorted, what the tests' volumes hold of the machine: each mount below /tmp/orsanta-*
# and each loop device whose image lies there.
set -euo pipefail
{
  awk '$2 ~ /^\/tmp\/orsanta-/ { print "mounted: " $2 }' /proc/self/mounts
  if command -v losetup >/dev/null; then
    losetup -a 2>/dev/null | grep -F '(/tmp/orsanta-' | sed 's/^/attached: /' || true
  fi
} | sort
