#!/usr/bin/env bash
# Plays the game on the script driver and writes the three screenshots of the
# AppStream metainfo: the title, a stage game with its bolt, an endless game with its bolt.
# usage: dist/screenshots/make.sh PATH/TO/korvane-sim [OUTDIR]   (OUTDIR: dist/screenshots)
set -euo pipefail
sim=${1:?usage: make.sh PATH/TO/korvane-sim [OUTDIR]}
out=$(cd "${2:-$(dirname "$0")}" && pwd)

{
    # The title lit by its flicker.
    echo "wait 1200"
    echo "shot $out/title.png"
    # "B  m o d e", stage 22, "S t a r t".
    echo "click 320 240"
    echo "click 335 310"
    for _ in $(seq 22); do echo "click 470 215"; done
    echo "click 290 290"
    echo "wait 700"
    # Slide the elbow from 8,6 to 4,1, then strike: the bolt turns into the blue orb.
    echo "down 440 300"
    for p in "410 300" "380 300" "380 270" "380 240" "380 210" "350 210" "320 210" "320 180" "320 150"; do
        echo "move $p"
    done
    echo "up 320 150"
    echo "click 320 80"
    echo "shot $out/stage.png"
    # Back to the title, "E x i t" to the mode menu, "A  m o d e", twenty seconds of blocks, then a strike down column 4.
    echo "wait 1000"
    echo "key 27"
    echo "click 540 440"
    echo "click 160 110"
    echo "wait 20000"
    echo "click 320 80"
    echo "shot $out/endless.png"
} | "$sim" --seed 3
