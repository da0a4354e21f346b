#!/bin/sh
# Starts the game from this folder on an entry scene: Run.sh <scene> <configuration>.
# The editor starts it (with an argument vector, no command line). The install folder holds the
# one build that Build.sh made, which is the configuration the editor names ("Debug" or
# "Release"), so the configuration chooses nothing here.
# Its own failures end it with 127, the shell's status for a program it cannot run; once started,
# the game's status is its own.
cd "$(dirname "$0")" || exit 127
if [ ! -x ./Marrowfen ]; then
    echo "Run.sh: no game (Marrowfen) in $(pwd)" >&2
    exit 127
fi
exec ./Marrowfen ${1:+"$1"}
