#!/usr/bin/env bash
# The DOS programs link the DOS builds' network drivers and none of the Windows builds' socket and
# communication-port drivers: a program links one form of its drivers.
#   check_netforms.sh PROGRAM...
set -u
for program in "$@"; do
  symbols="$(nm -C "$program")" || { echo "FAIL: no symbols of $program"; exit 1; }
  for form in NetComDos_Init NetIPXDos_Init NetUDPDos_Init; do
    grep -q " T $form()" <<<"$symbols" || { echo "FAIL: $program lacks $form"; exit 1; }
  done
  if grep -E " T (NetSock_[A-Za-z]*|NetCom_Init|NetIPX_Init|NetUDP_Init)\(" <<<"$symbols"; then
    echo "FAIL: $program links the Windows builds' drivers"
    exit 1
  fi
done
echo "ok"
