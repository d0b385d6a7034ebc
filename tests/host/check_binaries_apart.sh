#!/usr/bin/env bash
# Each built plug-in carries its own adapter and window and none of the other's: the player's
# binary holds no Link class and Link's no player class.
set -euo pipefail
player=$1
link=$2

classes() { nm -C "$1" | grep -oE "qn::[A-Za-z]+" | sort -u; }

player_classes=$(classes "$player")
link_classes=$(classes "$link")
status=0
for class in qn::LinkProcessor qn::LinkEditor qn::Listener qn::Ducker qn::ClickDetector qn::CyclePairing; do
    if grep -qxF "$class" <<<"$player_classes"; then echo "the player holds $class"; status=1; fi
    grep -qxF "$class" <<<"$link_classes" || { echo "Link lacks $class: is this the right binary?"; status=1; }
done
for class in qn::PadsProcessor qn::PadsEditor qn::PadLoader qn::Voices qn::ClickMeasurement qn::PresetLibrary; do
    if grep -qxF "$class" <<<"$link_classes"; then echo "Link holds $class"; status=1; fi
    grep -qxF "$class" <<<"$player_classes" || { echo "the player lacks $class: is this the right binary?"; status=1; }
done
exit $status
