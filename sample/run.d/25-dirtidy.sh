# dirtidy: directory 2 lists 4DOS.ZIP, which is not in its folder. A dry
# run shows what tidying would do, the run does it (keeping the entry file
# as it was as DOSUTIL.BAK), and --undo takes it back, so that the
# comparisons of 50-hostdump.sh see dirfeed's import alone.
echo "== dirtidy --dry-run --missing --dupes --sizes --sort name 2 (from $BBS)"
(cd "$BBS" && "$BIN/dirtidy/dirtidy" --dry-run --missing --dupes --sizes --sort name 2; echo "exit status $?")
echo "== dirtidy --missing --dupes --sizes --sort name 2"
(cd "$BBS" && "$BIN/dirtidy/dirtidy" --missing --dupes --sizes --sort name 2; echo "exit status $?")
echo "-- DATA/DOSUTIL.*:"
(cd "$BBS/DATA" && ls -l DOSUTIL.* | awk '{print "  " $5 " bytes  " $NF}')
# The disc that is not in the drive: with the folder gone, nothing is removed.
mv "$BBS/FILES/DOSUTIL" "$BBS/FILES/DOSUTIL.away"
echo "== dirtidy --missing 2 (its folder FILES/DOSUTIL taken away)"
(cd "$BBS" && "$BIN/dirtidy/dirtidy" --missing 2; echo "exit status $?")
mv "$BBS/FILES/DOSUTIL.away" "$BBS/FILES/DOSUTIL"
echo "== dirtidy --undo 2"
(cd "$BBS" && "$BIN/dirtidy/dirtidy" --undo 2; echo "exit status $?")
echo
