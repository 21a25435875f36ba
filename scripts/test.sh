#!/usr/bin/env bash
# Runs every test suite, prints each runner's summary, then one total line.
# Every suite runs even when an earlier one fails.
set -uo pipefail
source "$(dirname "$0")/common.sh"
cd "$MORAVINE_ROOT" || exit 1
BUILD="${BUILD:-build/native}"
JOBS="${JOBS:-$(nproc)}"
mkdir -p build/reports

status=0
passed=0
failed=0

echo "== native tests (ctest)"
ctest --test-dir "$BUILD" -j"$JOBS" --output-on-failure --timeout 300 | tee build/reports/ctest.log
rc=${PIPESTATUS[0]}
[ "$rc" -ne 0 ] && status=1
line="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' build/reports/ctest.log | tail -1)"
if [ -n "$line" ]; then
  f="$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')"
  t="$(echo "$line" | sed -E 's/.* out of ([0-9]+).*/\1/')"
  passed=$((passed + t - f))
  failed=$((failed + f))
else
  status=1
fi

echo "== web tests (vitest)"
rm -f build/reports/vitest.json
npx vitest run --reporter=default --reporter=json --outputFile.json=build/reports/vitest.json
rc=$?
[ "$rc" -ne 0 ] && status=1
if [ -f build/reports/vitest.json ]; then
  read -r p f < <(node -e 'const r=require("./build/reports/vitest.json");console.log(r.numPassedTests, r.numFailedTests)')
  passed=$((passed + p))
  failed=$((failed + f))
else
  status=1
fi

# node --test suites: the spec report on the console, a TAP copy to count
# from (Node picks the spec reporter even when its output is piped).
reporters=(--test-reporter=spec --test-reporter-destination=stdout --test-reporter=tap)
count_tap() {  # count_tap FILE: adds the run's pass and fail counts; a cancelled test failed
  local p f c
  p="$(grep -E '^# pass [0-9]+' "$1" 2>/dev/null | tail -1 | awk '{print $3}')"
  f="$(grep -E '^# fail [0-9]+' "$1" 2>/dev/null | tail -1 | awk '{print $3}')"
  c="$(grep -E '^# cancelled [0-9]+' "$1" 2>/dev/null | tail -1 | awk '{print $3}')"
  if [ -n "$p" ] && [ -n "$f" ]; then
    passed=$((passed + p))
    failed=$((failed + f + ${c:-0}))
  else
    status=1
  fi
}

# The window suites use fixed ports: MORAVINE_E2E_LOCK names a lock file
# that other runs on this machine take around theirs too.
xvfb=(bash scripts/with-xvfb.sh)
[ -n "${MORAVINE_E2E_LOCK:-}" ] && xvfb=(flock "$MORAVINE_E2E_LOCK" bash scripts/with-xvfb.sh)

# The browser suites use free ports: they run beside the window suites,
# which spend most of their time waiting on one window, and report after them.
echo "== browser tests (Chromium: the kit lab), written out after the window suites"
BROWSER_JOBS="${BROWSER_JOBS:-$(( JOBS > 5 ? JOBS / 2 : 2 ))}"
rm -f build/reports/browser.tap
node --test --test-concurrency="$BROWSER_JOBS" "${reporters[@]}" --test-reporter-destination=build/reports/browser.tap \
  tests/browser/*.test.mjs > build/reports/browser.log 2>&1 &
browser_pid=$!

echo "== end-to-end tests (node --test, real windows under Xvfb: the Chromium window)"
e2e=(tests/e2e/*/*.test.mjs)
rm -f build/reports/e2e.tap
MORAVINE_TEST_BACKEND=chromium "${xvfb[@]}" node --test --test-concurrency=1 "${reporters[@]}" \
  --test-reporter-destination=build/reports/e2e.tap "${e2e[@]}" | tee build/reports/e2e.log
rc=${PIPESTATUS[0]}
[ "$rc" -ne 0 ] && status=1
count_tap build/reports/e2e.tap

# The fallback window where Chromium is absent: the framework's own suites
# and the client's paths whose working differs by window (start, sign-in,
# the room, the focus lock, the engine's processes, the look, PDF pages,
# formulas edited in place on the board).
echo "== end-to-end tests (the WebKitGTK window)"
fallback=()
for f in tests/e2e/shell/*.test.mjs tests/e2e/app/{boot,startup,sign-in,room-entry,class-room,commands,focus-lock,webkit-processes,screenshots,pdf-pages,class-formula-direct}.test.mjs; do
  [ -f "$f" ] && fallback+=("$f")
done
rm -f build/reports/e2e-webkitgtk.tap
if [ "${#fallback[@]}" -gt 0 ]; then
  MORAVINE_TEST_BACKEND=webkitgtk "${xvfb[@]}" node --test --test-concurrency=1 "${reporters[@]}" \
    --test-reporter-destination=build/reports/e2e-webkitgtk.tap "${fallback[@]}" | tee build/reports/e2e-webkitgtk.log
  rc=${PIPESTATUS[0]}
  [ "$rc" -ne 0 ] && status=1
  count_tap build/reports/e2e-webkitgtk.tap
fi

echo "== browser tests (Chromium: the kit lab)"
wait "$browser_pid"
rc=$?
cat build/reports/browser.log
[ "$rc" -ne 0 ] && status=1
count_tap build/reports/browser.tap

echo "== script tests (node --test: the install, run and entry-point scripts, and the benchmarks' trace readers)"
rm -f build/reports/scripts.tap
node --test --test-concurrency=1 "${reporters[@]}" --test-reporter-destination=build/reports/scripts.tap scripts/tests/*.test.mjs tests/bench/*.test.mjs |
  tee build/reports/scripts.log
rc=${PIPESTATUS[0]}
[ "$rc" -ne 0 ] && status=1
count_tap build/reports/scripts.tap

# The failures again, each with its error, so the last lines of a long run
# say what failed and why.
echo
node scripts/failure-report.mjs build/reports
echo "total: ${passed} passed, ${failed} failed"
exit "$status"
