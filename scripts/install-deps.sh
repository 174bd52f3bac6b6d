#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -euo pipefail

packages=(
  g++ cmake make
  nlohmann-json3-dev
  nettle-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev
  qt6-base-dev
  xvfb xauth
  clang-format
)
# The Windows build (cross compiler, resource compiler, artwork conversion) and its checks
# under wine; only scripts/windows-check.sh asks for them.
if [[ "${FLOX_WITH_WINDOWS:-0}" == 1 ]]; then
  packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 imagemagick wine wine64)
fi
# libFuzzer comes with clang's runtime libraries (scripts/fuzz.sh, the fuzz preset).
if [[ "${FLOX_WITH_FUZZING:-0}" == 1 ]]; then packages+=(clang libclang-rt-dev); fi
# The Debian package: man pages from --help, the library dependencies cpack works out, and
# lintian, which checks the package as Debian checks its own.
if [[ "${FLOX_WITH_PACKAGE:-0}" == 1 ]]; then packages+=(help2man dpkg-dev file lintian); fi
# The fleet playbook's tests: ansible-core alone (the "ansible" package adds ~250 MB of
# collections the playbook does not use), and sshd for the run over SSH.
if [[ "${FLOX_WITH_ANSIBLE:-0}" == 1 ]]; then packages+=(ansible-core openssh-server); fi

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
