#!/bin/sh
# Runs the service in the foreground on a home folder of the checkout. On the
# first run the home gets the default settings with the address prefix of this
# machine's loopback, so nothing the service does ever leaves this machine.
set -eu
BUILD="$1"
HOME_DIR="$2"
BIN="$BUILD/bin"

mkdir -p "$HOME_DIR"
if [ ! -f "$HOME_DIR/ZEVRASMD.ini" ]; then
  "$BIN/ZevraSMD" init --home "$HOME_DIR" COMMON.IPAdress=127.0.0.
fi
exec "$BIN/ZevraSMD" run --home "$HOME_DIR"
