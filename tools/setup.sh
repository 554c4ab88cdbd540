#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; quiet when all are there.
set -euo pipefail

# libcpp-httplib-dev is the HTTP client of the status page tests; the program has a server of its own.
# libxxhash-dev hashes every file on its read; xxhash's own checker reads the stick's manifest in
# the tests.
# xfsprogs and btrfs-progs make the tests' xfs and btrfs sticks beside the ext4 ones; exfatprogs
# and exfat-fuse, ntfs-3g make and mount exFAT and NTFS sticks, the ones people buy, through FUSE;
# dosfstools and fusefat a FAT32 one through a FUSE driver that lacks some of a copy's steps.
# libsystemd-dev (sd-bus) asks udisks2 to eject a stick; dbus-daemon gives its tests, and those
# of the desktop's notifications, a bus of their own.
# qt6-translations-l10n puts Qt's own texts, the buttons of a message box, in Spanish.
# desktop-file-utils, appstream, dpkg-dev and file check the installed program and its package.
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libblkid-dev libcpp-httplib-dev googletest
          libxxhash-dev xxhash libsystemd-dev dbus-daemon qt6-translations-l10n
          e2fsprogs xfsprogs btrfs-progs exfatprogs exfat-fuse ntfs-3g dosfstools fusefat util-linux mount fonts-dejavu-core clang libclang-rt-14-dev
          desktop-file-utils appstream dpkg-dev file)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
