# qscsplit: run in a folder holding a user list of the earliest layout
# (UPGRADE/, standing in for the data folder before the upgrade).
echo "== qscsplit (in $BBS/UPGRADE, whose USER.LST has 13 records of the earliest layout)"
(cd "$BBS/UPGRADE" && "$BIN/qscsplit/qscsplit" > ../qscsplit.out; echo "exit status $?")
echo "-- console (each progress line overwrites the one before; shown one per line):"
tr '\r' '\n' < "$BBS/qscsplit.out" | awk 'NF { a[++n] = $0 } END { print a[1]; if (n > 2) print "  ..."; if (n > 1) print a[n] }'
echo "-- files:"
(cd "$BBS/UPGRADE" && ls -l USER.LST QSCAN.LST | awk '{print "  " $5 " bytes  " $NF}')
echo "-- QSCAN.LST record 1 (THE SYSOP): bit words 0-7, then pointers 0-3, 32-33 and 64-65:"
od -A n -t x4 -j 1048 -N 32 "$BBS/UPGRADE/QSCAN.LST"
od -A n -t u4 -j $((1048 + 32)) -N 16 "$BBS/UPGRADE/QSCAN.LST"
od -A n -t u4 -j $((1048 + 32 + 128)) -N 8 "$BBS/UPGRADE/QSCAN.LST"
od -A n -t u4 -j $((1048 + 32 + 256)) -N 8 "$BBS/UPGRADE/QSCAN.LST"
echo
