#!/bin/sh
# Runs the service in the foreground on a home folder of the checkout, beside a
# simulated scale on 127.0.0.91 (device 91, port 2091). On the first run the
# home gets the default settings with the address prefix of this machine's
# loopback, so nothing the service does ever leaves this machine, and
# TextToOEM=1: the import files of this demo are Windows-1251, as most back
# offices write them, and the service turns their texts into the scale's cp866,
# which the simulator reads as a scale does.
set -eu
BUILD="$1"
HOME_DIR="$2"
BIN="$BUILD/bin"

mkdir -p "$HOME_DIR"
if [ ! -f "$HOME_DIR/ZEVRASMD.ini" ]; then
  "$BIN/ZevraSMD" init --home "$HOME_DIR" COMMON.IPAdress=127.0.0. COMMON.TextToOEM=1
fi

"$BIN/zevra-scalesim" --address 127.0.0.91 --transcript "$HOME_DIR/scalesim.log" > /dev/null &
SIMULATOR=$!
trap 'kill $SIMULATOR 2>/dev/null || true' EXIT INT TERM
echo "Simulated scale 91 on 127.0.0.91:2091; what it receives goes to $HOME_DIR/scalesim.log"
"$BIN/ZevraSMD" run --home "$HOME_DIR"
