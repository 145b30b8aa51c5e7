# ureform: the host's own upgrade step (not one of these tools) has turned
# the old list into the middle layout in DATA/; qscsplit's QSCAN.LST goes
# beside it, and ureform is run from the main folder.
cp "$BBS/UPGRADE/QSCAN.LST" "$BBS/DATA/QSCAN.LST"
echo "== ureform (from $BBS; DATA/USER.LST in the middle layout, DATA/QSCAN.LST from qscsplit)"
(cd "$BBS" && "$BIN/ureform/ureform" > ureform.out; echo "exit status $?")
echo "-- console (progress lines shown one per line):"
tr '\r' '\n' < "$BBS/ureform.out" | sed '/^$/d'
echo "-- files in DATA/:"
(cd "$BBS/DATA" && ls -l USER.LST USER.OLD USER.QSC QSCAN.LST | awk '{print "  " $5 " bytes  " $NF}')
echo "-- USER.LST record 1, name and colors (offset 585, ten bytes):"
dd if="$BBS/DATA/USER.LST" bs=1 skip=917 count=30 2>/dev/null | tr -d '\0'; echo
od -A n -t d1 -j $((917 + 585)) -N 10 "$BBS/DATA/USER.LST"
echo "-- USER.QSC record 1 (276 bytes): sysopsub word, 2 directory words, 2 bit words, pointers 0-3:"
od -A n -t u4 -j 276 -N 4 "$BBS/DATA/USER.QSC"
od -A n -t x4 -j $((276 + 4)) -N 16 "$BBS/DATA/USER.QSC"
od -A n -t u4 -j $((276 + 20)) -N 16 "$BBS/DATA/USER.QSC"
echo "-- CONFIG.DAT: userreclen, then max_subs, max_dirs, qscn_len:"
od -A n -t d2 -j 5313 -N 2 "$BBS/CONFIG.DAT"
od -A n -t u2 -j 5630 -N 6 "$BBS/CONFIG.DAT"
echo "== ureform again"
(cd "$BBS" && "$BIN/ureform/ureform"; echo "exit status $?")
