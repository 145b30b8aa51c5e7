// The host's binary records, declared once and shared by the four tools.
//
// Design constraints: every struct here *is* the file's bytes. The host wrote
// them on a little-endian machine with 16-bit int, 32-bit long and no
// alignment padding, so the structs are byte-packed, use fixed-width integer
// types, and the build refuses a big-endian target. Text fields are plain
// char arrays holding a NUL-terminated string (read them with field_str() in
// textfield.h, never as a bare C string). Floats are kept as four opaque
// bytes (hfloat) so that copying a record never moves a value through a
// floating-point register, which could quieten a signalling NaN.
//
// The OFFSET tables below each struct are checked at compile time in one
// place per record (see the *_layout arrays at the end).
#ifndef HOSTREC_RECORDS_H
#define HOSTREC_RECORDS_H

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the host's records are little-endian; this target is not");

// A 4-byte IEEE single as the host stored it; never computed with.
struct hfloat {
	unsigned char b[4];
};
static_assert(sizeof(hfloat) == 4);

#pragma pack(push, 1)

// ---- CONFIG.DAT ---------------------------------------------------------

struct slrec {                       // 14 bytes
	uint16_t time_per_day;       //  0
	uint16_t time_per_logon;     //  2
	uint16_t messages_read;      //  4
	uint16_t emails;             //  6
	uint16_t posts;              //  8
	uint32_t ability;            // 10
};

struct valrec {                      // 8 bytes
	uint8_t sl;                  // 0
	uint8_t dsl;                 // 1
	uint16_t ar;                 // 2
	uint16_t dar;                // 4
	uint16_t restrict;           // 6
};

struct arcrec {                      // 100 bytes
	char extension[4];           //  0
	char arca[32];               //  4
	char arce[32];               // 36
	char arcl[32];               // 68
};

// The whole CONFIG.DAT, 5660 bytes. Only datadir, systemname and the
// user-record fields from userreclen on are read by the tools; everything
// else is carried byte for byte.
struct configrec {
	char newuserpw[21];          //    0
	char systempw[21];           //   21
	char msgsdir[81];            //   42
	char gfilesdir[81];          //  123
	char datadir[81];            //  204  prefix of every data file path
	char dloadsdir[81];          //  285
	int8_t ramdrive;             //  366
	char tempdir[81];            //  367
	unsigned char resx[84];      //  448
	char bbs_init_modem[51];     //  532
	char answer[21];             //  583
	char connect_300[21];        //  604
	char connect_1200[21];       //  625
	char connect_2400[21];       //  646
	char connect_9600[21];       //  667
	char connect_19200[21];      //  688
	char no_carrier[21];         //  709
	char ring[21];               //  730
	char terminal[21];           //  751
	char systemname[51];         //  772
	char systemphone[13];        //  823
	char sysopname[51];          //  836
	char executestr[51];         //  887
	uint8_t newusersl;           //  938
	uint8_t newuserdsl;          //  939
	uint8_t maxwaiting;          //  940
	uint8_t comport[5];          //  941
	uint8_t com_ISR[5];          //  946
	uint8_t primaryport;         //  951
	uint8_t newuploads;          //  952
	uint8_t closedsystem;        //  953
	uint16_t systemnumber;       //  954
	uint16_t baudrate[5];        //  956
	uint16_t com_base[5];        //  966
	uint16_t maxusers;           //  976
	uint16_t newuser_restrict;   //  978
	uint16_t sysconfig;          //  980
	uint16_t sysoplowtime;       //  982
	uint16_t sysophightime;      //  984
	uint16_t executetime;        //  986
	hfloat req_ratio;            //  988
	hfloat newusergold;          //  992
	slrec sl[256];               //  996
	valrec autoval[10];          // 4580
	char hangupphone[21];        // 4660
	char pickupphone[21];        // 4681
	uint16_t netlowtime;         // 4702
	uint16_t nethightime;        // 4704
	char connect_300_a[21];      // 4706
	char connect_1200_a[21];     // 4727
	char connect_2400_a[21];     // 4748
	char connect_9600_a[21];     // 4769
	char connect_19200_a[21];    // 4790
	arcrec arcs[4];              // 4811
	char beginday_c[51];         // 5211
	char logon_c[51];            // 5262
	int16_t userreclen;          // 5313  length of a USER.LST record, 0 = unset
	int16_t waitingoffset;       // 5315
	int16_t inactoffset;         // 5317
	char newuser_c[51];          // 5319
	uint32_t aux_number;         // 5370
	char dial_prefix[21];        // 5374
	hfloat post_call_ratio;      // 5395
	char upload_c[51];           // 5399
	char dszbatchdl[81];         // 5450
	char modem_type[9];          // 5531
	char batchdir[81];           // 5540
	int16_t sysstatusoffset;     // 5621
	int8_t network_type;         // 5623
	int16_t fuoffset;            // 5624
	int16_t fsoffset;            // 5626
	int16_t fnoffset;            // 5628
	uint16_t max_subs;           // 5630
	uint16_t max_dirs;           // 5632
	uint16_t qscn_len;           // 5634  length of a USER.QSC record
	uint8_t email_storage_type;  // 5636
	unsigned char res[23];       // 5637
};

// ---- SUBS.DAT -----------------------------------------------------------

struct subboardrec {                 // 63 bytes
	char name[41];               //  0
	char filename[9];            // 41
	int8_t key;                  // 50  printed as key + 65
	uint8_t readsl;              // 51
	uint8_t postsl;              // 52
	uint8_t anony;               // 53
	uint8_t age;                 // 54
	uint16_t maxmsgs;            // 55
	uint16_t ar;                 // 57
	uint16_t storage_type;       // 59
	uint16_t type;               // 61
};

// ---- DIRS.DAT and the <filename>.DIR entry files ------------------------

struct directoryrec {                // 141 bytes
	char name[41];               //   0
	char filename[9];            //  41  base name of the entry file
	char path[81];               //  50  folder of the files, as a prefix
	uint8_t dsl;                 // 131
	uint8_t age;                 // 132
	uint16_t dar;                // 133
	uint16_t maxfiles;           // 135
	uint16_t mask;               // 137
	uint16_t type;               // 139
};

// An entry of a .DIR file; record 0 of the file is a header of the same
// shape that uses only daten (time of the last insertion) and numbytes
// (the number of entries).
struct uploadsrec {                  // 144 bytes
	char filename[13];           //   0  aligned 8.3 name, 12 chars
	char description[59];        //  13
	char date[9];                //  72  MM/DD/YY
	char upby[46];               //  81
	uint8_t filetype;            // 127
	uint16_t numdloads;          // 128
	uint16_t ownersys;           // 130
	uint16_t ownerusr;           // 132
	uint16_t mask;               // 134
	uint32_t daten;              // 136
	uint32_t numbytes;           // 140
};

// ---- USER.LST, three layouts of 917 bytes -------------------------------
//
// The layouts share most fields; they differ in seven stretches. Each layout
// is a type of its own so that a field is never reached through another
// layout's names (colors, bwcolors, gold, zipcode and res2 move between them).

// The earliest layout: quick-scan words still inside the record.
struct olduserrec {
	char name[31];               //   0
	char realname[21];           //  31
	char street[31];             //  52
	char zipcode[7];             //  83
	char phone[13];              //  90
	char dataphone[13];          // 103
	char pw[9];                  // 116
	char laston[9];              // 125
	char firston[9];             // 134
	char note[41];               // 143
	char snote[41];              // 184
	char macros[3][81];          // 225
	int8_t sex;                  // 468
	uint8_t age;                 // 469
	uint8_t inact;               // 470
	uint8_t comp_type;           // 471
	uint8_t defprot;             // 472
	uint8_t defed;               // 473
	uint8_t screenchars;         // 474
	uint8_t screenlines;         // 475
	uint8_t sl;                  // 476
	uint8_t dsl;                 // 477
	uint8_t exempt;              // 478
	uint8_t colors[8];           // 479
	uint8_t votes[20];           // 487
	uint8_t illegal;             // 507
	uint8_t waiting;             // 508
	uint8_t sysopsub;            // 509
	uint8_t ontoday;             // 510
	uint16_t homeuser;           // 511
	uint16_t homesys;            // 513
	uint16_t forwardusr;         // 515
	uint16_t forwardsys;         // 517
	uint16_t msgpost;            // 519
	uint16_t emailsent;          // 521
	uint16_t feedbacksent;       // 523
	uint16_t posttoday;          // 525
	uint16_t etoday;             // 527
	uint16_t ar;                 // 529
	uint16_t dar;                // 531
	uint16_t restrict;           // 533
	uint16_t ass_pts;            // 535
	uint16_t uploaded;           // 537
	uint16_t downloaded;         // 539
	uint16_t lastrate;           // 541
	uint16_t logons;             // 543
	uint32_t msgread;            // 545
	uint32_t uk;                 // 549
	uint32_t dk;                 // 553
	uint32_t qscn;               // 557  quick-scan bits, bases 0-31
	uint32_t qscnptr[33];        // 561  pointers, bases 0-31 (+1 unused)
	uint32_t nscn1;              // 693
	uint32_t nscn2;              // 697
	uint32_t daten;              // 701
	uint32_t sysstatus;          // 705
	hfloat timeontoday;          // 709
	hfloat extratime;            // 713
	hfloat timeon;               // 717
	hfloat pos_account;          // 721
	hfloat neg_account;          // 725
	hfloat gold;                 // 729
	uint8_t bwcolors[8];         // 733
	uint8_t month;               // 741
	uint8_t day;                 // 742
	uint8_t year;                // 743
	uint16_t emailnet;           // 744
	uint16_t postnet;            // 746
	uint16_t fsenttoday1;        // 748
	uint8_t num_extended;        // 750
	uint8_t optional_val;        // 751
	uint32_t aux_number;         // 752
	char citystate[21];          // 756
	int16_t options;             // 777
	unsigned char res2[5];       // 779
	uint8_t net_num;             // 784
	uint32_t qscn2;              // 785  quick-scan bits, bases 32-63
	uint32_t qscnptr2[32];       // 789  pointers, bases 32-63
};

// The middle layout, read by the converter.
struct olduserrec2 {
	char name[31];               //   0
	char realname[21];           //  31
	char street[31];             //  52
	char zipcode[7];             //  83
	char phone[13];              //  90
	char dataphone[13];          // 103
	char pw[9];                  // 116
	char laston[9];              // 125
	char firston[9];             // 134
	char note[41];               // 143
	char snote[41];              // 184
	char macros[3][81];          // 225
	int8_t sex;                  // 468
	uint8_t age;                 // 469
	uint8_t inact;               // 470
	uint8_t comp_type;           // 471
	uint8_t defprot;             // 472
	uint8_t defed;               // 473
	uint8_t screenchars;         // 474
	uint8_t screenlines;         // 475
	uint8_t sl;                  // 476
	uint8_t dsl;                 // 477
	uint8_t exempt;              // 478
	uint8_t colors[8];           // 479
	uint8_t votes[20];           // 487
	uint8_t illegal;             // 507
	uint8_t waiting;             // 508
	uint8_t sysopsub;            // 509
	uint8_t ontoday;             // 510
	uint16_t homeuser;           // 511
	uint16_t homesys;            // 513
	uint16_t forwardusr;         // 515
	uint16_t forwardsys;         // 517
	uint16_t msgpost;            // 519
	uint16_t emailsent;          // 521
	uint16_t feedbacksent;       // 523
	uint16_t posttoday;          // 525
	uint16_t etoday;             // 527
	uint16_t ar;                 // 529
	uint16_t dar;                // 531
	uint16_t restrict;           // 533
	uint16_t ass_pts;            // 535
	uint16_t uploaded;           // 537
	uint16_t downloaded;         // 539
	uint16_t lastrate;           // 541
	uint16_t logons;             // 543
	uint32_t msgread;            // 545
	uint32_t uk;                 // 549
	uint32_t dk;                 // 553
	int16_t conf;                // 557
	uint8_t language;            // 559
	uint32_t filepoints;         // 560
	uint16_t deletedposts;       // 564
	uint16_t chainsrun;          // 566
	uint16_t gfilesread;         // 568
	hfloat gold;                 // 570
	char callsign[7];            // 574
	char country[4];             // 581
	int8_t ncolors[10];          // 585
	int8_t bwcolors[10];         // 595
	int16_t sc;                  // 605
	hfloat dload_ratio;          // 607
	hfloat post_ratio;           // 611
	unsigned char res3[78];      // 615
	uint32_t nscn1;              // 693
	uint32_t nscn2;              // 697
	uint32_t daten;              // 701
	uint32_t sysstatus;          // 705
	hfloat timeontoday;          // 709
	hfloat extratime;            // 713
	hfloat timeon;               // 717
	hfloat pos_account;          // 721
	hfloat neg_account;          // 725
	uint32_t banktime;           // 729
	unsigned char res4[8];       // 733
	uint8_t month;               // 741
	uint8_t day;                 // 742
	uint8_t year;                // 743
	uint16_t emailnet;           // 744
	uint16_t postnet;            // 746
	uint16_t fsenttoday1;        // 748
	uint8_t num_extended;        // 750
	uint8_t optional_val;        // 751
	uint32_t aux_number;         // 752
	char city[18];               // 756
	char state[3];               // 774
	int16_t options;             // 777
	unsigned char res5[5];       // 779
	uint8_t net_num;             // 784
	unsigned char res6[132];     // 785
};

// The new1 layout, written by the converter.
struct userrec {
	char name[31];               //   0
	char realname[21];           //  31
	char street[31];             //  52
	unsigned char res[7];        //  83
	char phone[13];              //  90
	char dataphone[13];          // 103
	char pw[9];                  // 116
	char laston[9];              // 125
	char firston[9];             // 134
	char note[41];               // 143
	char snote[41];              // 184
	char macros[3][81];          // 225
	int8_t sex;                  // 468
	uint8_t age;                 // 469
	uint8_t inact;               // 470
	uint8_t comp_type;           // 471
	uint8_t defprot;             // 472
	uint8_t defed;               // 473
	uint8_t screenchars;         // 474
	uint8_t screenlines;         // 475
	uint8_t sl;                  // 476
	uint8_t dsl;                 // 477
	uint8_t exempt;              // 478
	unsigned char res2[8];       // 479
	uint8_t votes[20];           // 487
	uint8_t illegal;             // 507
	uint8_t waiting;             // 508
	uint8_t sysopsub;            // 509
	uint8_t ontoday;             // 510
	uint16_t homeuser;           // 511
	uint16_t homesys;            // 513
	uint16_t forwardusr;         // 515
	uint16_t forwardsys;         // 517
	uint16_t msgpost;            // 519
	uint16_t emailsent;          // 521
	uint16_t feedbacksent;       // 523
	uint16_t posttoday;          // 525
	uint16_t etoday;             // 527
	uint16_t ar;                 // 529
	uint16_t dar;                // 531
	uint16_t restrict;           // 533
	uint16_t ass_pts;            // 535
	uint16_t uploaded;           // 537
	uint16_t downloaded;         // 539
	uint16_t lastrate;           // 541
	uint16_t logons;             // 543
	uint32_t msgread;            // 545
	uint32_t uk;                 // 549
	uint32_t dk;                 // 553
	int16_t conf;                // 557
	uint8_t language;            // 559
	uint32_t filepoints;         // 560
	uint16_t deletedposts;       // 564
	uint16_t chainsrun;          // 566
	uint16_t gfilesread;         // 568
	hfloat gold;                 // 570
	char callsign[7];            // 574
	char country[4];             // 581
	int8_t colors[10];           // 585
	int8_t bwcolors[10];         // 595
	int16_t sc;                  // 605
	hfloat dload_ratio;          // 607
	hfloat post_ratio;           // 611
	char zipcode[11];            // 615
	unsigned char res3[67];      // 626
	uint32_t nscn1;              // 693
	uint32_t nscn2;              // 697
	uint32_t daten;              // 701
	uint32_t sysstatus;          // 705
	hfloat timeontoday;          // 709
	hfloat extratime;            // 713
	hfloat timeon;               // 717
	hfloat pos_account;          // 721
	hfloat neg_account;          // 725
	uint32_t banktime;           // 729
	unsigned char res4[8];       // 733
	uint8_t month;               // 741
	uint8_t day;                 // 742
	uint8_t year;                // 743
	uint16_t emailnet;           // 744
	uint16_t postnet;            // 746
	uint16_t fsenttoday1;        // 748
	uint8_t num_extended;        // 750
	uint8_t optional_val;        // 751
	uint32_t aux_number;         // 752
	char city[18];               // 756
	char state[3];               // 774
	int16_t options;             // 777
	unsigned char res5[5];       // 779
	uint8_t net_num;             // 784
	unsigned char res6[132];     // 785
};

// ---- QSCAN.LST ----------------------------------------------------------

struct qscanrec {                    // 1048 bytes
	uint32_t qscn[8];            //  0  one bit per message base
	uint32_t qscnptr[254];       // 32  one pointer per message base
};

#pragma pack(pop)

// The converter's name for the same record.
using oldqscanrec = qscanrec;

// Record lengths, as the files hold them.
enum : std::size_t {
	configrec_len = 5660,
	subboardrec_len = 63,
	directoryrec_len = 141,
	uploadsrec_len = 144,
	userrec_len = 917,
	short_userrec_len = 700,     // the shorter layout the converter accepts
	qscanrec_len = 1048,
};

static_assert(sizeof(slrec) == 14);
static_assert(sizeof(valrec) == 8);
static_assert(sizeof(arcrec) == 100);
static_assert(sizeof(configrec) == configrec_len);
static_assert(sizeof(subboardrec) == subboardrec_len);
static_assert(sizeof(directoryrec) == directoryrec_len);
static_assert(sizeof(uploadsrec) == uploadsrec_len);
static_assert(sizeof(olduserrec) == userrec_len);
static_assert(sizeof(olduserrec2) == userrec_len);
static_assert(sizeof(userrec) == userrec_len);
static_assert(sizeof(qscanrec) == qscanrec_len);

// ---- Offsets the tools rely on, one table per record ---------------------

namespace hostrec_layout {

struct at {
	std::size_t got, want;
};

template <std::size_t N> constexpr bool holds(const at (&t)[N])
{
	for (const at &a : t)
		if (a.got != a.want)
			return false;
	return true;
}

#define HR_AT(rec, field, off) at{offsetof(rec, field), off}

constexpr at configrec_at[] = {
	HR_AT(configrec, datadir, 204),       HR_AT(configrec, ramdrive, 366),
	HR_AT(configrec, resx, 448),          HR_AT(configrec, systemname, 772),
	HR_AT(configrec, newusersl, 938),     HR_AT(configrec, systemnumber, 954),
	HR_AT(configrec, req_ratio, 988),     HR_AT(configrec, sl, 996),
	HR_AT(configrec, autoval, 4580),      HR_AT(configrec, hangupphone, 4660),
	HR_AT(configrec, netlowtime, 4702),   HR_AT(configrec, connect_300_a, 4706),
	HR_AT(configrec, arcs, 4811),         HR_AT(configrec, beginday_c, 5211),
	HR_AT(configrec, userreclen, 5313),   HR_AT(configrec, waitingoffset, 5315),
	HR_AT(configrec, inactoffset, 5317),  HR_AT(configrec, newuser_c, 5319),
	HR_AT(configrec, aux_number, 5370),   HR_AT(configrec, post_call_ratio, 5395),
	HR_AT(configrec, batchdir, 5540),     HR_AT(configrec, sysstatusoffset, 5621),
	HR_AT(configrec, network_type, 5623), HR_AT(configrec, fuoffset, 5624),
	HR_AT(configrec, fsoffset, 5626),     HR_AT(configrec, fnoffset, 5628),
	HR_AT(configrec, max_subs, 5630),     HR_AT(configrec, max_dirs, 5632),
	HR_AT(configrec, qscn_len, 5634),     HR_AT(configrec, email_storage_type, 5636),
	HR_AT(configrec, res, 5637),
};

constexpr at subboardrec_at[] = {
	HR_AT(subboardrec, filename, 41), HR_AT(subboardrec, key, 50),
	HR_AT(subboardrec, readsl, 51),   HR_AT(subboardrec, postsl, 52),
	HR_AT(subboardrec, age, 54),      HR_AT(subboardrec, maxmsgs, 55),
	HR_AT(subboardrec, ar, 57),       HR_AT(subboardrec, type, 61),
};

constexpr at directoryrec_at[] = {
	HR_AT(directoryrec, filename, 41), HR_AT(directoryrec, path, 50),
	HR_AT(directoryrec, dsl, 131),     HR_AT(directoryrec, dar, 133),
	HR_AT(directoryrec, mask, 137),    HR_AT(directoryrec, type, 139),
};

constexpr at uploadsrec_at[] = {
	HR_AT(uploadsrec, description, 13), HR_AT(uploadsrec, date, 72),
	HR_AT(uploadsrec, upby, 81),        HR_AT(uploadsrec, filetype, 127),
	HR_AT(uploadsrec, numdloads, 128),  HR_AT(uploadsrec, ownerusr, 132),
	HR_AT(uploadsrec, mask, 134),       HR_AT(uploadsrec, daten, 136),
	HR_AT(uploadsrec, numbytes, 140),
};

// Fields at the same place in all three user layouts.
#define HR_USER_COMMON(rec)                                                    \
	HR_AT(rec, realname, 31), HR_AT(rec, street, 52), HR_AT(rec, phone, 90),  \
	HR_AT(rec, pw, 116), HR_AT(rec, note, 143), HR_AT(rec, macros, 225),      \
	HR_AT(rec, sex, 468), HR_AT(rec, inact, 470), HR_AT(rec, exempt, 478),    \
	HR_AT(rec, votes, 487), HR_AT(rec, waiting, 508),                         \
	HR_AT(rec, sysopsub, 509), HR_AT(rec, homeuser, 511),                     \
	HR_AT(rec, forwardusr, 515), HR_AT(rec, forwardsys, 517),                 \
	HR_AT(rec, logons, 543), HR_AT(rec, msgread, 545), HR_AT(rec, dk, 553),   \
	HR_AT(rec, nscn1, 693), HR_AT(rec, nscn2, 697), HR_AT(rec, daten, 701),   \
	HR_AT(rec, sysstatus, 705), HR_AT(rec, timeontoday, 709),                 \
	HR_AT(rec, neg_account, 725), HR_AT(rec, month, 741),                     \
	HR_AT(rec, emailnet, 744), HR_AT(rec, aux_number, 752),                   \
	HR_AT(rec, options, 777), HR_AT(rec, net_num, 784)

constexpr at olduserrec_at[] = {
	HR_USER_COMMON(olduserrec),
	HR_AT(olduserrec, zipcode, 83),   HR_AT(olduserrec, colors, 479),
	HR_AT(olduserrec, qscn, 557),     HR_AT(olduserrec, qscnptr, 561),
	HR_AT(olduserrec, gold, 729),     HR_AT(olduserrec, bwcolors, 733),
	HR_AT(olduserrec, citystate, 756), HR_AT(olduserrec, res2, 779),
	HR_AT(olduserrec, qscn2, 785),    HR_AT(olduserrec, qscnptr2, 789),
};

constexpr at olduserrec2_at[] = {
	HR_USER_COMMON(olduserrec2),
	HR_AT(olduserrec2, zipcode, 83),     HR_AT(olduserrec2, colors, 479),
	HR_AT(olduserrec2, conf, 557),       HR_AT(olduserrec2, language, 559),
	HR_AT(olduserrec2, filepoints, 560), HR_AT(olduserrec2, gold, 570),
	HR_AT(olduserrec2, callsign, 574),   HR_AT(olduserrec2, ncolors, 585),
	HR_AT(olduserrec2, bwcolors, 595),   HR_AT(olduserrec2, sc, 605),
	HR_AT(olduserrec2, post_ratio, 611), HR_AT(olduserrec2, res3, 615),
	HR_AT(olduserrec2, banktime, 729),   HR_AT(olduserrec2, res4, 733),
	HR_AT(olduserrec2, city, 756),       HR_AT(olduserrec2, state, 774),
	HR_AT(olduserrec2, res5, 779),       HR_AT(olduserrec2, res6, 785),
};

constexpr at userrec_at[] = {
	HR_USER_COMMON(userrec),
	HR_AT(userrec, res, 83),          HR_AT(userrec, res2, 479),
	HR_AT(userrec, conf, 557),        HR_AT(userrec, gold, 570),
	HR_AT(userrec, colors, 585),      HR_AT(userrec, bwcolors, 595),
	HR_AT(userrec, dload_ratio, 607), HR_AT(userrec, zipcode, 615),
	HR_AT(userrec, res3, 626),        HR_AT(userrec, banktime, 729),
	HR_AT(userrec, city, 756),        HR_AT(userrec, state, 774),
	HR_AT(userrec, res5, 779),        HR_AT(userrec, res6, 785),
};

constexpr at qscanrec_at[] = {
	HR_AT(qscanrec, qscnptr, 32),
};

#undef HR_USER_COMMON
#undef HR_AT

static_assert(holds(configrec_at), "configrec field offsets");
static_assert(holds(subboardrec_at), "subboardrec field offsets");
static_assert(holds(directoryrec_at), "directoryrec field offsets");
static_assert(holds(uploadsrec_at), "uploadsrec field offsets");
static_assert(holds(olduserrec_at), "olduserrec field offsets");
static_assert(holds(olduserrec2_at), "olduserrec2 field offsets");
static_assert(holds(userrec_at), "userrec field offsets");
static_assert(holds(qscanrec_at), "qscanrec field offsets");

} // namespace hostrec_layout

#endif
