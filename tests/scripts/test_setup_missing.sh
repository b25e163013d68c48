#!/usr/bin/env bash
# scripts/setup installs exactly the packages of its list that are not installed, asking the package
# database once for all of them. Run in a copy of the script's folder with its own package list, on
# a package database of the test's own (DPKG_ADMINDIR) and with stand-ins for apt-get and sudo that
# only write down their calls: nothing is installed.
#   test_setup_missing.sh SETUP_SCRIPT
set -euo pipefail
setup="$1"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
command -v dpkg-query >/dev/null || {
  echo "SKIP: no dpkg-query"
  exit 77
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/scripts" "$work/bin" "$work/dpkg/info" "$work/dpkg/updates"
cp "$setup" "$work/scripts/setup"
printf '#!/bin/sh\necho "apt-get $*" >>"$TOOL_CALLS"\n' >"$work/bin/apt-get"
# sudo (the set-up's way when not run as root) passes its apt-get to the stand-in
printf '#!/bin/sh\n[ "$1" = apt-get ] || exit 1\nshift\nexec "$(dirname "$0")/apt-get" "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/apt-get" "$work/bin/sudo"

# The database: one package installed, one removed with its settings kept, one whose set-up broke
# off; a fourth name it has never heard of.
record() {
  printf 'Package: %s\nStatus: %s\nVersion: 1.0\nArchitecture: all\nMaintainer: t <t@t>\nDescription: t\n\n' "$1" "$2"
}
{
  record kuv-present "install ok installed"
  record kuv-removed "deinstall ok config-files"
  record kuv-broken "install ok half-configured"
} >"$work/dpkg/status"
export DPKG_ADMINDIR="$work/dpkg" TOOL_CALLS="$work/calls"

# run_setup LIST [ARGS...]: the setup with the packages of LIST (one string, lines as in
# packages.txt); its output, and the calls the stand-ins got in $work/calls.
run_setup() {
  printf '%s\n' "$1" >"$work/scripts/packages.txt"
  shift
  : >"$TOOL_CALLS"
  PATH="$work/bin:$PATH" "$work/scripts/setup" "$@" 2>&1 || fail "scripts/setup $* ended with $?"
}
calls() { tr '\n' ';' <"$TOOL_CALLS"; }

list="# packages, comments after '#'
kuv-removed
kuv-present      # the one that is there
kuv-unheard-of
kuv-broken"
out="$(run_setup "$list" --missing)"
[ "$out" = "kuv-removed"$'\n'"kuv-unheard-of"$'\n'"kuv-broken" ] ||
  fail "--missing named '$out', not the three packages that are not installed, in the list's order"
[ -z "$(calls)" ] || fail "--missing called $(calls)"

out="$(run_setup "$list")"
want="apt-get update -q;apt-get install -y -q --no-install-recommends kuv-removed kuv-unheard-of kuv-broken;"
[ "$(calls)" = "$want" ] || fail "the set-up called '$(calls)', expected '$want' (it said: $out)"

out="$(run_setup "kuv-present" --missing)"
[ -z "$out" ] || fail "--missing named '$out' with every package installed"
out="$(run_setup "kuv-present")"
[ -z "$out$(calls)" ] || fail "with every package installed the set-up said '$out' and called '$(calls)'"

printf 'kuv-present\n' >"$work/scripts/packages.txt"
: >"$TOOL_CALLS"
PATH="$work/bin:$PATH" "$work/scripts/setup" --install-all >/dev/null 2>&1 &&
  fail "an unknown option was taken"
[ -z "$(calls)" ] || fail "an unknown option called $(calls)"
echo "ok: scripts/setup installs only what is missing"
