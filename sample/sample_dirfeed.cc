#include "fixture.h"

// The dirfeed part of the sample system: three file directories; "DOS
// Utilities" (directory 2) has a FILES.BBS in its folder, some of the files
// it lists (one under a lower-case name), and an entry file that holds one
// of them already.
void sample_dirfeed(const std::string &root)
{
	put_file(root + "/DATA/DIRS.DAT", records_of(std::vector<directoryrec>{
						  make_dir("Sysop Files", "SYSOP", "FILES\\SYSOP\\"),
						  make_dir("New Uploads", "UPLOADS", "FILES\\UPLOADS\\"),
						  make_dir("DOS Utilities", "DOSUTIL", "FILES\\DOSUTIL\\"),
					  }));
	put_file(root + "/DATA/DOSUTIL.DIR",
	         dir_file({make_upload("4DOS    .ZIP", "4DOS 4.02, the COMMAND.COM replacement", 301221, 732067200,
	                               "03/14/93")},
	                  732067200));
	std::string dir = root + "/FILES/DOSUTIL/";
	put_file(dir + "FILES.BBS",
	         "  ---- Archivers and shells ----\r\n"
	         "PKZ204G.EXE   202574  02-01-93  PKZip 2.04g, the archiver everybody uses\r\n"
	         "4DOS.ZIP      301221  03-14-93  4DOS 4.02 command shell\r\n"
	         "LIST90H.ZIP    95012  05-20-93  Vernon Buerg's LIST, views any text file\r\n"
	         "ARJ241.EXE    205344  06-06-93  ARJ 2.41 archiver\r\n"
	         "QEDIT.ZIP     101777  04-02-93  QEdit 2.15, a small fast editor with 100% keyboard macros\r\n"
	         "\x1A");
	put_file(dir + "pkz204g.exe", std::string(202574, 'P'));
	put_file(dir + "LIST90H.ZIP", std::string(95012, 'L'));
	put_file(dir + "QEDIT.ZIP", std::string(101777, 'Q'));
	make_folder(root + "/FILES/SYSOP");
	make_folder(root + "/FILES/UPLOADS");
}
