# hostdump, before the tools change anything: copies of the directory's
# entry file and of the user list, for the comparisons after the import and
# the conversion (50-hostdump.sh).
mkdir -p "$BBS/BEFORE"
cp "$BBS/DATA/DOSUTIL.DIR" "$BBS/DATA/USER.LST" "$BBS/BEFORE/"
echo "== hostdump --check CONFIG.DAT DATA/* (from $BBS)"
(cd "$BBS" && "$BIN/hostdump/hostdump" --check CONFIG.DAT DATA/*; echo "exit status $?")
echo
