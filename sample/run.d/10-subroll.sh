# subroll: the page goes to a stand-in print command that keeps it in a file.
mkdir -p "$BBS/printer"
printf '#!/bin/sh\ncat > "%s/printer/PAGE.PRN"\n' "$BBS" > "$BBS/printer/lp"
chmod +x "$BBS/printer/lp"
echo "== subroll (from $BBS)"
(cd "$BBS" && PATH="$BBS/printer:$PATH" "$BIN/subroll/subroll"; echo "exit status $?")
echo "-- the page sent to the printer (line ends and the form feed not shown):"
tr -d '\r\f' < "$BBS/printer/PAGE.PRN"
echo
