#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -euo pipefail

packages=(
  g++ cmake make
  nlohmann-json3-dev zlib1g-dev
  libgtest-dev libgmock-dev
  qt6-base-dev
  xvfb xauth
)
if [[ "${FLOX_WITH_BENCHMARKS:-0}" == 1 ]]; then packages+=(libbenchmark-dev); fi
# The Debian package: man pages from --help, and the library dependencies cpack works out.
if [[ "${FLOX_WITH_PACKAGE:-0}" == 1 ]]; then packages+=(help2man dpkg-dev file); fi
# The fleet playbook's test: ansible-core alone (the "ansible" package adds ~250 MB of
# collections the playbook does not use).
if [[ "${FLOX_WITH_ANSIBLE:-0}" == 1 ]]; then packages+=(ansible-core); fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
