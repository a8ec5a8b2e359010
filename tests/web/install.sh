#!/usr/bin/env bash
# Installs playwright-core from the npm registry into tests/web/node_modules (ignored by git),
# once; the browser it drives is Debian's chromium.
set -euo pipefail
cd "$(dirname "$0")"
if [[ ! -f node_modules/playwright-core/package.json ]]; then
    npm ci --no-audit --no-fund --silent >/dev/null
fi
