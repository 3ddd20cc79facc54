#!/usr/bin/env bash
# Installs the Debian 12 packages that building quillmesh needs, on a machine that
# may have nothing but make and git. Idempotent: packages already present are left
# alone, and apt is only consulted when something is missing.
#
#   scripts/install-deps.sh [suite|all]
#
# suite: what the hardware suite, its five runners and the libraries they link
#        need to build and run (`make suite`);
# all:   that and what the tests, benchmarks, fuzzer and formatting need (every
#        other make target). The default.
set -euo pipefail

set_name="${1:-all}"
if [[ "$set_name" != suite && "$set_name" != all ]]; then
  echo "install-deps: unknown package set \"$set_name\"; usage: scripts/install-deps.sh [suite|all]" >&2
  exit 2
fi

# The compiler and build tools, Cap'n Proto (the profile format; its CMake package
# needs pkg-config), GoogleTest (the suite's harness) and mimalloc (the heap of the
# executables that read whole profiles).
packages=(
  build-essential cmake ninja-build pkg-config
  capnproto libcapnp-dev
  libgtest-dev libmimalloc-dev
)

if [[ "$set_name" == all ]]; then
  packages+=(
    libgmock-dev libbenchmark-dev
    nlohmann-json3-dev libssl-dev
    protobuf-compiler
    clang-format time
    clang-16 libclang-rt-16-dev
    chromium
  )
  # The browser test needs Node.js 18 or later with npm. A Node.js installed from
  # elsewhere (its own package carries npm) is used as it is: Debian's npm would
  # clash with it over /usr/bin/npm.
  if ! command -v npm >/dev/null 2>&1; then
    packages+=(nodejs npm)
  fi
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if ((EUID != 0)); then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
