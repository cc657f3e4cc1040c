#!/usr/bin/env bash
# The real program in a real (virtual) X display: it starts with its login
# window, takes the demo user from the keyboard, opens the main window,
# imports two waiting prescriptions (the second with 300 items, so the
# patient has as many current medicines as the largest patient files),
# finds the patient, takes a medicine out with a click on its tick box,
# writes a note on it and sets its warning with a reason in the windows that
# follow, goes back to the search with Escape, opens the patient by the whole
# number and prescribes with Enter at once; the stand-in's page takes the
# whole document, its button sends one prescription into in/, the heartbeat
# imports it once, and the program ends through the quit question.
#
#   real_window_test.sh <vistrel> <fendra-standin> <users file> <message>
set -uo pipefail

PROGRAM=$1
STANDIN_BIN=$2
USERS=$3
MESSAGE=$4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vistrel-window.XXXXXX")
XVFB_PID=""
STANDIN_PID=""
APP_PID=""
cleanup() {
  for pid in "$APP_PID" "$STANDIN_PID" "$XVFB_PID"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq 1 "$tenths"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# A display of our own, whatever DISPLAY says.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
wait_for 100 test -s "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n 1 "$WORK/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# The browser's engine refuses its sandbox to root, and Xvfb has no GPU.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"

# The stand-in service on a free loopback port.
"$STANDIN_BIN" --port 0 --users "$USERS" >"$WORK/standin.log" 2>&1 &
STANDIN_PID=$!
wait_for 100 grep -q "^listening on " "$WORK/standin.log" ||
  fail "the stand-in did not start: $(cat "$WORK/standin.log")"
PORT=$(sed -n 's/^listening on \([0-9]*\).*/\1/p' "$WORK/standin.log" | head -n 1)

# A program folder of its own: the program, its settings naming the
# stand-in, and the folders it expects.
APPDIR="$WORK/app"
mkdir -p "$APPDIR/System" "$APPDIR/in" "$APPDIR/data"
cp "$PROGRAM" "$APPDIR/vistrel"
# The web prescribing page's browser stands beside the program.
BROWSER_BIN="$(dirname "$PROGRAM")/vistrel-browser"
[ -x "$BROWSER_BIN" ] || fail "no browser beside the program: $BROWSER_BIN"
cp "$BROWSER_BIN" "$APPDIR/vistrel-browser"
cat >"$APPDIR/System/Settings.xml" <<XML
<?xml version="1.0" encoding="ISO-8859-1"?>
<Settings><Username></Username><SaveUsername>0</SaveUsername><DataPath>$APPDIR/data/</DataPath><Server>http://127.0.0.1:$PORT</Server><LoginUrl>/Public/Vistrel/Login.aspx</LoginUrl><InitXmlUrl>/Public/Vistrel/InitXML.aspx</InitXmlUrl></Settings>
XML

cp "$MESSAGE" "$APPDIR/in/message.xml"
# A second message for the same patient: the demo message's first item 300
# times over, each a medicine of its own (item id, RegNr and name).
MANY=300
MANY=$MANY perl -0777 -ne '
  my ($head, $item, $tail) =
    m{\A(.*?)(<PrescriptionItemDetails>.*?</PrescriptionItemDetails>\s*)(?:.*</PrescriptionItemDetails>\s*)?(</PrescriptionSet>.*)\z}s
    or die "no items in the message\n";
  $head =~ s{<PrescriptionSetId>[^<]*}{<PrescriptionSetId>PS-MANY} or die "no set id\n";
  print $head;
  for my $i (1 .. $ENV{MANY}) {
    (my $x = $item) =~ s{<PrescriptionItemId>[^<]*}{<PrescriptionItemId>m$i};
    $x =~ s{<RegNr>[^<]*}{"<RegNr>" . (70000 + $i)}e;
    $x =~ s{<Pnmn>[^<]*}{<Pnmn>Medicin $i};
    print $x;
  }
  print $tail;' "$MESSAGE" >"$APPDIR/in/many.xml" || fail "cannot make the message of $MANY items"
PNR=191212121212
PATIENT_FILE="$APPDIR/data/$PNR.xml"

# The plain text of a patient file (the program stores it scrambled).
plain() { perl -0777 -pe 's/(.)/my $b = ord($1); chr($b % 2 ? $b - 3 : $b - 5)/gse' "$1"; }
export -f plain

"$APPDIR/vistrel" >"$WORK/app.log" 2>&1 &
APP_PID=$!

visible() { xdotool search --onlyvisible --name "$1"; }

wait_for 300 visible '^Vistrel Inloggning$' ||
  fail "no login window appeared: $(cat "$WORK/app.log")"
LOGIN=$(visible '^Vistrel Inloggning$' | head -n 1)
echo "login window $LOGIN on $DISPLAY, stand-in on port $PORT"

# From the keyboard only: user name, Tab, password, Enter.
xdotool windowfocus --sync "$LOGIN" || fail "cannot focus the login window"
sleep 0.3
xdotool type --delay 50 demo
xdotool key Tab
xdotool type --delay 50 demo
xdotool key Return

wait_for 300 visible '^Vistrel$' ||
  fail "the main window did not open: $(cat "$WORK/standin.log" "$WORK/app.log")"
MAIN=$(visible '^Vistrel$' | head -n 1)
echo "main window $MAIN"
grep -qx "login demo" "$WORK/standin.log" || fail "the stand-in saw no login of demo"
wait_for 50 bash -c '! xdotool search --onlyvisible --name "^Vistrel Inloggning$"' ||
  fail "the login window is still open"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after the login"

# The heartbeat imports the waiting messages within ten seconds.
wait_for 300 test -f "$PATIENT_FILE" || fail "the prescription was not imported"
wait_for 100 bash -c "[ ! -e '$APPDIR/in/message.xml' ] && [ ! -e '$APPDIR/in/many.xml' ]" ||
  fail "the imported messages were not deleted: $(ls "$APPDIR/in")"

# The search lists the patient; Enter opens the first entry.
xdotool windowfocus --sync "$MAIN" || fail "cannot focus the main window"
sleep 0.3
xdotool type --delay 50 19121
xdotool key Return
sleep 0.5
xdotool key Return
sleep 1

# A click on the tick box of the first medicine takes it out. The patient
# window stands at the top left of the client area, below the menu bar;
# the tick box of row 1 lies 56 pixels right and 209 down inside it.
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
xdotool mousemove $((X + 56)) $((Y + 20 + 209)) click 1
wait_for 50 bash -c "plain '$PATIENT_FILE' | grep -q '<TakenOutBy>Demo Demosson</TakenOutBy>'" ||
  fail "no medicine was taken out: $(plain "$PATIENT_FILE")"
plain "$PATIENT_FILE" | grep -q '<Checked>0</Checked>' || fail "the medicine is still current"

# The medicine note window opens over it, the note box first in line:
# a note, then Tab to "OK", Tab to the warning box, and Space ticks it.
others() { visible '^Vistrel$' | grep -vx -e "$MAIN" "$@"; }
wait_for 100 bash -c "[ \"\$(xdotool search --onlyvisible --name '^Vistrel$' | wc -l)\" -ge 2 ]" ||
  fail "no medicine note window opened"
NOTE=$(others | head -n 1)
xdotool windowfocus --sync "$NOTE" || fail "cannot focus the medicine note window"
sleep 0.3
xdotool type --delay 50 "Ger yrsel"
xdotool key Tab Tab space

# The reason dialog asks why; its reason box has the keyboard. Tab to
# "OK", Space presses it, and the warning is stored at once.
wait_for 100 bash -c "[ \"\$(xdotool search --onlyvisible --name '^Vistrel$' | wc -l)\" -ge 3 ]" ||
  fail "ticking the warning opened no reason dialog"
REASON=$(others -e "$NOTE" | head -n 1)
xdotool windowfocus --sync "$REASON" || fail "cannot focus the reason dialog"
sleep 0.3
xdotool type --delay 50 "Utslag"
xdotool key Tab space
wait_for 50 bash -c "plain '$PATIENT_FILE' | grep -q '<AllergicInfoHistory>Utslag</AllergicInfoHistory>'" ||
  fail "no history entry was written: $(plain "$PATIENT_FILE")"

# Back in the note window on the warning box: Shift+Tab to "OK", Space
# stores the note and closes the window.
xdotool windowfocus --sync "$NOTE" 2>/dev/null
sleep 0.3
xdotool key shift+Tab space
wait_for 50 bash -c "plain '$PATIENT_FILE' | grep -q '<ExtendedMedicalInfo>Ger yrsel</ExtendedMedicalInfo>'" ||
  fail "the note was not stored: $(plain "$PATIENT_FILE")"
wait_for 50 bash -c "[ \"\$(xdotool search --onlyvisible --name '^Vistrel$' | wc -l)\" -eq 1 ]" ||
  fail "the medicine note window did not close"
FILE_TEXT=$(plain "$PATIENT_FILE")
grep -q '<Allergic>1</Allergic>' <<<"$FILE_TEXT" || fail "no warning stored: $FILE_TEXT"
grep -q '<AllergicHistory>1</AllergicHistory>' <<<"$FILE_TEXT" || fail "no history mark stored: $FILE_TEXT"
grep -q '<AllergicStatusHistory>1</AllergicStatusHistory>' <<<"$FILE_TEXT" ||
  fail "the history entry does not record the warning: $FILE_TEXT"
grep -q '</MedicalList><History>' <<<"$FILE_TEXT" || fail "History does not follow the list: $FILE_TEXT"

# Escape in the patient window is "Välj ny patient": the search box has
# the keyboard again. The whole number and Enter open the patient window,
# and Enter there, with nothing clicked, is "Ordinera".
xdotool windowfocus --sync "$MAIN" || fail "cannot focus the main window"
sleep 0.3
CURRENT=$(plain "$PATIENT_FILE" | grep -o '<Checked>1</Checked>' | wc -l)
[ "$CURRENT" -ge "$MANY" ] || fail "the patient has only $CURRENT current medicines"
PRODUCTS=$(plain "$PATIENT_FILE" | grep -o '<Product>' | wc -l)
xdotool key Escape
sleep 0.5
xdotool key End
xdotool key --repeat 13 BackSpace
xdotool type --delay 50 "$PNR"
xdotool key Return
sleep 1
xdotool key Return
wait_for 600 grep -q "^prescription document received " "$WORK/standin.log" ||
  fail "Enter in the newly opened patient window did not prescribe: $(cat "$WORK/standin.log" "$WORK/app.log")"
grep -q "^prescribing page$" "$WORK/standin.log" || fail "the prescribing page was never loaded"
grep -qx "prescription document received ($CURRENT current medicines)" "$WORK/standin.log" ||
  fail "the page did not get all $CURRENT current medicines: $(cat "$WORK/standin.log")"

# The page's only button sends a prescription: it takes the focus when the
# page has loaded, and Return presses it. The window may still show the page
# before it, where the key does nothing: it is pressed again until the
# stand-in has written. (Tab would move the focus off the button again at
# every other try.) Each try waits long enough that a press the browser is
# still sending, on a busy machine, is not doubled by the next try.
wait_for 300 visible '^Fendra förskrivning$' || fail "no browser window shows the prescribing page"
BROWSER=$(visible '^Fendra förskrivning$' | head -n 1)
sent=no
for _ in 1 2 3 4 5 6; do
  xdotool windowfocus --sync "$BROWSER" 2>/dev/null
  sleep 0.3
  xdotool key Return
  if wait_for 150 grep -q "^demo prescription written$" "$WORK/standin.log"; then
    sent=yes
    break
  fi
done
[ "$sent" = yes ] || fail "the page's button sent nothing: $(cat "$WORK/standin.log")"
echo "prescribed for $CURRENT current medicines through the page in window $BROWSER"

# The heartbeat imports the prescription the page wrote into in/: it stands
# first in the list, by the stand-in's user.
wait_for 300 bash -c "plain '$PATIENT_FILE' | grep -q '<MedicalList><Product><ID>STANDIN-'" ||
  fail "the page's prescription was not imported: $(ls "$APPDIR/in")"
wait_for 50 bash -c "! ls '$APPDIR/in' | grep -q '^STANDIN-'" ||
  fail "the page's prescription is still waiting: $(ls "$APPDIR/in")"
plain "$PATIENT_FILE" | grep -q '<PrescribedBy>Demo Demosson</PrescribedBy>' ||
  fail "the imported prescription is not the page's"

# One press, one prescription: the stand-in wrote one message into in/, the
# import added one product to the list, and no other message of the page's
# waits in in/ or was set aside in Error/. Checked here and again once the
# program has ended, when a second message that a press sent while the page
# still answered the first has had every chance to arrive or be imported.
one_prescription() {
  local written standin products left
  written=$(grep -c "^demo prescription written$" "$WORK/standin.log")
  [ "$written" -eq 1 ] || fail "the page wrote $written prescriptions into in/: $(cat "$WORK/standin.log")"
  standin=$(plain "$PATIENT_FILE" | grep -o '<ID>STANDIN-' | wc -l)
  products=$(plain "$PATIENT_FILE" | grep -o '<Product>' | wc -l)
  [ "$standin" -eq 1 ] && [ "$products" -eq $((PRODUCTS + 1)) ] ||
    fail "$standin of the page's prescriptions imported, $products products after $PRODUCTS"
  left=$(find "$APPDIR/in" "$APPDIR/Error" -name '*STANDIN-*' 2>/dev/null)
  [ -z "$left" ] || fail "more of the page's messages came: $left"
}
one_prescription

# Ctrl+A asks the quit question; Enter answers its default, Yes.
# The browser's window may come up and take the keyboard a while after the
# page was posted: the key goes to the main window until it asks.
asked=no
for _ in 1 2 3 4 5; do
  xdotool windowactivate --sync "$MAIN" 2>/dev/null || xdotool windowfocus --sync "$MAIN" ||
    fail "cannot focus the main window"
  sleep 0.3
  xdotool key ctrl+a
  if wait_for 50 bash -c '[ "$(xdotool search --onlyvisible --name "^Vistrel$" | wc -l)" -ge 2 ]'; then
    asked=yes
    break
  fi
done
[ "$asked" = yes ] || fail "Ctrl+A showed no quit question"
QUESTION=$(visible '^Vistrel$' | grep -vx "$MAIN" | head -n 1)
xdotool windowfocus --sync "$QUESTION" 2>/dev/null
sleep 0.3
xdotool key Return
wait_for 100 bash -c "! kill -0 $APP_PID" || fail "the program did not end after Yes"
wait "$APP_PID"
status=$?
APP_PID=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
one_prescription
echo "PASS"
