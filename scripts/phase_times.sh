#!/usr/bin/env bash
# Wall times of a run's phases, so that a slow CI run shows where its time
# went. Sourced by test.sh and scripts/fuzz.sh.
#   kavo_phase NAME     starts a phase (and ends the one before)
#   kavo_phase_end      ends the current phase
#   kavo_phase_abort    in an EXIT trap: records a phase that a failure cut short
#   kavo_phase_summary  prints every recorded phase and the total
# An ended phase prints "== NAME: N s" and, when KAVO_PHASE_LOG names a file,
# appends "NAME<tab>N" to it: test.sh sets it, so the phases of scripts/fuzz.sh
# join its summary.

KAVO_PHASE_NAME=""
KAVO_PHASE_START=0

kavo_phase() {
  kavo_phase_end
  KAVO_PHASE_NAME="$1"
  KAVO_PHASE_START=$SECONDS
}

kavo_phase_end() {
  [ -n "$KAVO_PHASE_NAME" ] || return 0
  local seconds=$((SECONDS - KAVO_PHASE_START))
  echo "== $KAVO_PHASE_NAME: $seconds s"
  if [ -n "${KAVO_PHASE_LOG:-}" ]; then
    printf '%s\t%s\n' "$KAVO_PHASE_NAME" "$seconds" >> "$KAVO_PHASE_LOG"
  fi
  KAVO_PHASE_NAME=""
}

kavo_phase_abort() {
  [ -n "$KAVO_PHASE_NAME" ] || return 0
  KAVO_PHASE_NAME="$KAVO_PHASE_NAME (failed)"
  kavo_phase_end
}

# The total is the caller's wall time (SECONDS of the calling shell), which
# also counts what lies between phases.
kavo_phase_summary() {
  [ -s "${KAVO_PHASE_LOG:-}" ] || return 0
  echo "== phase times =="
  awk -F'\t' '{ printf "%-24s %5d s\n", $1, $2 }' "$KAVO_PHASE_LOG"
  printf '%-24s %5d s\n' "total" "$SECONDS"
}
