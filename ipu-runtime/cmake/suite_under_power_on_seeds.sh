#!/usr/bin/env bash
# Runs the hardware suite once under each power-on seed given after it: a card
# powers on with SRAM and host buffers nobody can predict, and the suite must pass
# whatever they hold. Stops at the first seed under which it fails.
#
#   suite_under_power_on_seeds.sh SUITE SEED...
set -euo pipefail
suite=$1
shift
for seed in "$@"; do
  if ! IPU_SIM_POWER_ON_SEED="$seed" "$suite"; then
    echo "the suite failed with IPU_SIM_POWER_ON_SEED=$seed" >&2
    exit 1
  fi
done
