#!/bin/sh
# The package's launcher, installed as splash.exe: starts the assistant in its own folder,
# where it finds its settings, casino tables and pictures.
cd "$(dirname "$0")" || exit 1
exec ./brindlemoor.exe
