#!/usr/bin/env bash
# The web build (npm run build) into dist/, skipped when none of its inputs
# changed since the last one, so that dist/ is not rewritten and the native
# build has nothing to pack or link again. The inputs: the content of every
# file git sees (tracked or new, not ignored) outside the native code, the
# scripts and the suites that run in a browser or window, and the Node
# version. Outside a git checkout it always builds.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$MORAVINE_ROOT"
stamp=build/web-inputs.sha256

inputs() {
  git rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 1
  {
    node --version
    git ls-files -z --cached --others --exclude-standard -- . \
      ':!native' ':!scripts' ':!.ci' ':!tests/e2e' ':!tests/browser' ':!tests/golden' ':!tests/load' ':!*.md' |
      while IFS= read -rd '' f; do [ -f "$f" ] && printf '%s\0' "$f"; done |
      xargs -0 -r sha256sum
  } | sha256sum | cut -d' ' -f1
}

if [ -f dist/index.html ] && [ -f "$stamp" ] && now="$(inputs)" && [ "$now" = "$(cat "$stamp")" ]; then
  echo "web: dist/ is up to date"
  exit 0
fi
rm -f "$stamp"
npm run build
mkdir -p build
if now="$(inputs)"; then echo "$now" >"$stamp"; fi
