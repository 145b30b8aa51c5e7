# subroll: the page goes into a file with -o, the bytes the printer would get.
echo "== subroll -o PAGE.PRN (from $BBS)"
(cd "$BBS" && "$BIN/subroll/subroll" -o PAGE.PRN; echo "exit status $?")
echo "-- the page (line ends and the form feed not shown):"
tr -d '\r\f' < "$BBS/PAGE.PRN"
echo
