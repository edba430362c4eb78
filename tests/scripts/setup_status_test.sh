#!/usr/bin/env bash
# scripts/setup against a dpkg that reports every wanted package in one
# state, with apt-get and sudo stubbed: a package left awaiting triggers by
# another install is present (no apt-get run, so no wait on its lock); one
# half configured or only unpacked is installed again.
set -euo pipefail
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The script beside a short list of its own.
mkdir "$scratch/scripts"
cp "$1" "$scratch/scripts/setup"
printf '# two packages\nfirst-package\nsecond-package\n' >"$scratch/scripts/packages.txt"
setup="$scratch/scripts/setup"

cat >"$scratch/dpkg-query" <<'STUB'
#!/usr/bin/env bash
# Answers both the "${Status}" and the "${db:Status-Status}" forms.
case "$*" in
  *'${Status}'*) printf 'install ok %s' "$FAKE_DPKG_STATUS" ;;
  *) printf '%s' "$FAKE_DPKG_STATUS" ;;
esac
STUB
cat >"$scratch/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_APT_LOG"
STUB
cat >"$scratch/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
chmod +x "$scratch/dpkg-query" "$scratch/apt-get" "$scratch/sudo"

failures=0
for case in installed:present triggers-pending:present triggers-awaited:present \
            half-configured:missing unpacked:missing half-installed:missing; do
  status="${case%%:*}" expected="${case##*:}"
  log="$scratch/apt-$status.log"
  : >"$log"
  output="$(PATH="$scratch:$PATH" FAKE_DPKG_STATUS="$status" FAKE_APT_LOG="$log" "$setup" 2>&1)"
  if [ "$expected" = present ]; then
    if [ -s "$log" ] || ! grep -q 'packages present' <<<"$output"; then
      echo "FAIL: a package in state $status counted as missing: $(head -c 200 <<<"$output")"
      failures=$((failures + 1))
    fi
  elif ! grep -q ' install ' "$log"; then
    echo "FAIL: a package in state $status counted as present: $(head -c 200 <<<"$output")"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "setup: every package state read as expected"
exit "$failures"
