# dirfeed: shows what importing the FILES.BBS of directory 2 ("DOS
# Utilities"), format 2 (file name, size, date, description) would do,
# imports it, then shows the entry file.
echo "== dirfeed --dry-run 2 2 (from $BBS)"
(cd "$BBS" && "$BIN/dirfeed/dirfeed" --dry-run 2 2; echo "exit status $?")
echo "== dirfeed 2 2"
(cd "$BBS" && "$BIN/dirfeed/dirfeed" 2 2; echo "exit status $?")
DIR="$BBS/DATA/DOSUTIL.DIR"
num() { od -A n -t u4 -j "$1" -N 4 "$DIR" | tr -d ' '; }
text() { dd if="$DIR" bs=1 skip="$1" count="$2" 2>/dev/null | tr -d '\000'; }
n=$(num 140)
echo "-- DATA\\DOSUTIL.DIR: header count $n, newest entry first"
k=1
while [ "$k" -le "$n" ]; do
	at=$((144 * k))
	printf '%2d  %s  %s  %7s bytes  by %s  %s\n' "$k" "$(text $at 12)" "$(text $((at + 72)) 8)" \
		"$(num $((at + 140)))" "$(text $((at + 81)) 45)" "$(text $((at + 13)) 58)"
	k=$((k + 1))
done
echo "-- a second run finds everything in place:"
(cd "$BBS" && "$BIN/dirfeed/dirfeed" 2 2; echo "exit status $?")
echo
# New uploads come without a list: --scan takes every file of the folder,
# oldest first, with the description its FILE_ID.DIZ gives. The count at
# the end (on standard error) says what the run did.
echo "== dirfeed --scan 1 0"
(cd "$BBS" && "$BIN/dirfeed/dirfeed" --scan 1 0 2>&1; echo "exit status $?")
echo
