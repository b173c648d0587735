#!/usr/bin/env bash
# The Wine prefix $WINEPREFIX that the tests share, made unless it is there, and its wineserver,
# which runs until wineserver -k (tests/CMakeLists.txt's wine-server-stop).
#
#   make-wine-prefix.sh
set -uo pipefail # not -e: start_wine_server's wineserver -k fails where no server runs, as it may
source "$(dirname "$0")/common.sh"
make_wine_prefix && start_wine_server
