#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program against the
# stand-in Fendra service on this machine (demo user: demo / demo).
#
# The program folder is build/src/app, the folder of the executable: its
# System/Settings.xml, in/ and data/ live there, outside git. A settings
# file written here names the stand-in as the server; one that exists is
# left alone, and the stand-in listens on the loopback port it names.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display: Vistrel is a desktop program and needs a graphical" >&2
  echo "session (DISPLAY or WAYLAND_DISPLAY is not set). Run it from a desktop" >&2
  echo "session, or under a virtual one, for example: xvfb-run -a scripts/run.sh" >&2
  exit 1
fi

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

PROGRAM_FOLDER="$PWD/build/src/app"
SETTINGS="$PROGRAM_FOLDER/System/Settings.xml"
PORT=18097
PRESCRIBING_PATH=/Public/Vistrel/InitXML.aspx

mkdir -p "$PROGRAM_FOLDER/in" "$PROGRAM_FOLDER/data"
# A first run finds one demo prescription waiting, for the patient
# 191212121212; it is imported within ten seconds of the login.
if [ -z "$(find "$PROGRAM_FOLDER/data" -maxdepth 1 -type f -iname '*.xml' -print -quit)" ]; then
  cp tools/demo-message.xml "$PROGRAM_FOLDER/in/demo-message.xml"
fi
if [ ! -f "$SETTINGS" ]; then
  mkdir -p "$PROGRAM_FOLDER/System"
  data_path=$(printf '%s' "$PROGRAM_FOLDER/data/" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g')
  # The file is ISO-8859-1, like every settings file the program writes.
  iconv -f UTF-8 -t ISO-8859-1 >"$SETTINGS" <<XML
<?xml version="1.0" encoding="ISO-8859-1"?>
<Settings><Username></Username><SaveUsername>0</SaveUsername><DataPath>$data_path</DataPath><Server>http://127.0.0.1:$PORT</Server><LoginUrl>/Public/Vistrel/Login.aspx</LoginUrl><InitXmlUrl>/Public/Vistrel/InitXML.aspx</InitXmlUrl></Settings>
XML
else
  named_path=$(sed -n 's|.*<InitXmlUrl>\(/[^<]*\)</InitXmlUrl>.*|\1|p' "$SETTINGS" | head -n 1)
  if [ -n "$named_path" ]; then PRESCRIBING_PATH=$named_path; fi
  named=$(sed -n 's|.*<Server>http://127\.0\.0\.1:\([0-9][0-9]*\)</Server>.*|\1|p' "$SETTINGS" | head -n 1)
  if [ -n "$named" ]; then
    PORT=$named
  else
    echo "run.sh: $SETTINGS names another server than the stand-in;" >&2
    echo "run.sh: remove it to have this command write one for the stand-in." >&2
  fi
fi

LOG=$(mktemp "${TMPDIR:-/tmp}/fendra-standin.XXXXXX")
build/tools/fendra-standin --port "$PORT" --users tools/demo-users.txt \
  --prescribing-path "$PRESCRIBING_PATH" >"$LOG" 2>&1 &
STANDIN=$!
stop_standin() {
  kill "$STANDIN" 2>/dev/null || true
  wait "$STANDIN" 2>/dev/null || true
  rm -f "$LOG"
}
trap stop_standin EXIT

for _ in $(seq 1 100); do
  if grep -q "^listening on " "$LOG"; then break; fi
  if ! kill -0 "$STANDIN" 2>/dev/null; then
    echo "run.sh: the stand-in Fendra service did not start:" >&2
    cat "$LOG" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q "^listening on " "$LOG"; then
  echo "run.sh: the stand-in Fendra service did not answer on port $PORT" >&2
  exit 1
fi
echo "Stand-in Fendra service on http://127.0.0.1:$PORT (user demo, password demo)"

# The prescribing hand-off's browser runs Chromium, which refuses to start
# as root with its sandbox on; only then is the sandbox turned off.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

status=0
build/src/app/vistrel || status=$?
exit "$status"
