#!/usr/bin/env bash
# Starts whatever parts of the suite are built in BIN, with state kept in RUN.
set -euo pipefail
bin=$1; run=$2
echo "Sondel: programs in $bin, settings in $SONDEL_REGISTRY_DIR"
"$bin/sondel-settings" mode >/dev/null
echo "Settings store ready (mode $("$bin/sondel-settings" mode)); service address: $("$bin/sondel-settings" show ServiceIP)"
