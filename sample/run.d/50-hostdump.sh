# hostdump: what the import and the conversion changed, field by field.
H="$BIN/hostdump/hostdump"
echo "== hostdump BEFORE/DOSUTIL.DIR (the entry file before dirfeed's import)"
(cd "$BBS" && "$H" BEFORE/DOSUTIL.DIR; echo "exit status $?")
echo "== hostdump DATA/DOSUTIL.DIR --records 0-1 (after it: the newest entry is record 1)"
(cd "$BBS" && "$H" DATA/DOSUTIL.DIR --records 0-1; echo "exit status $?")
echo "== hostdump BEFORE/DOSUTIL.DIR --diff DATA/DOSUTIL.DIR (entries matched by name)"
(cd "$BBS" && "$H" BEFORE/DOSUTIL.DIR --diff DATA/DOSUTIL.DIR; echo "exit status $?")
echo "== hostdump --json DATA/DOSUTIL.DIR --record 1"
(cd "$BBS" && "$H" --json DATA/DOSUTIL.DIR --record 1; echo "exit status $?")
echo "== hostdump BEFORE/USER.LST --layout old2 --diff DATA/USER.LST --other-layout new1 --record 1"
echo "   (the user list before and after ureform: only what the conversion did not carry)"
(cd "$BBS" && "$H" BEFORE/USER.LST --layout old2 --diff DATA/USER.LST --other-layout new1 --record 1
 echo "exit status $?")
echo "== hostdump DATA/USER.QSC --record 1 -f header -f dirs -f bits (the 64 pointers left out)"
(cd "$BBS" && "$H" DATA/USER.QSC --record 1 -f header -f dirs -f bits; echo "exit status $?")
