#!/bin/sh
# Starts the game from this folder on an entry scene: Run.sh <scene> <configuration>.
# The editor starts it (with an argument vector, no command line). The install folder holds the
# one build that Build.sh made, which is the configuration the editor names ("Debug" or
# "Release"), so the configuration chooses nothing here.
cd "$(dirname "$0")" || exit 1
exec ./Marrowfen ${1:+"$1"}
