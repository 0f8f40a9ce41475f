#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet (with sudo when not
# run as root); does nothing when all are there. Only what the packages depend on comes with
# them, not what they recommend: a script that needs a program names its package (the recommended
# ones would add some 300 packages, a Java runtime and systemd among them, that nothing here
# uses). Extra apt-get options come from QD_APT_OPTIONS.
set -euo pipefail

missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  # Several set-up scripts may run at once (parallel builds): each waits for the others' lock.
  lock=(-o DPkg::Lock::Timeout=900)
  $sudo apt-get "${lock[@]}" update -qq
  # shellcheck disable=SC2086  # the options are words on purpose
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends ${QD_APT_OPTIONS:-} "${missing[@]}" >/dev/null
fi
