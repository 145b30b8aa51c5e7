# dirlist, after the imports: the all-files list of every directory with
# an entry file, directory 2 as a FILES.BBS of format 2 that dirfeed reads
# back, and its newest entry as JSON.
echo "== dirlist -o ALLFILES.TXT (from $BBS)"
(cd "$BBS" && "$BIN/dirlist/dirlist" -o ALLFILES.TXT; echo "exit status $?")
echo "-- ALLFILES.TXT (CP437, CR LF; line ends not shown):"
tr -d '\r' < "$BBS/ALLFILES.TXT"
echo "== dirlist --format 2 2 (the FILES.BBS that gives directory 2 back, oldest first)"
(cd "$BBS" && "$BIN/dirlist/dirlist" --format 2 2 | tr -d '\r'; echo "exit status $?")
echo "== dirlist --format json 2 (the first line)"
(cd "$BBS" && "$BIN/dirlist/dirlist" --format json 2 | head -n 1)
echo "== dirlist 7 (DIRS.DAT holds directories 0 to 2)"
(cd "$BBS" && "$BIN/dirlist/dirlist" 7 2>&1; echo "exit status $?")
echo
