#!/bin/sh
# A script that leaves a decision for a later step and branches on it.
# Usage: choose-step.sh SETBYTE GETBYTE
setbyte=$1 getbyte=$2

step() {
    "$getbyte"
    choice=$?   # taken at once: the next command replaces $?
    case $choice in
        1) echo deploy ;;
        2) echo skip ;;
        3) echo rollback ;;
        *) echo "unknown $choice" ;;
    esac
}

"$setbyte" 1; step
"$setbyte" 2; step
"$setbyte" 3; step
"$setbyte" 17; step
