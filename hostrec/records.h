// The host's binary records, declared once and shared by every tool of the set.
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
// The offset, size and kind of every field are listed once, in the field
// tables of record_fields.cc, which the build checks against these structs.
#ifndef HOSTREC_RECORDS_H
#define HOSTREC_RECORDS_H

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the host's records are little-endian; this target is not");

// A 4-byte IEEE single as the host stored it; never computed with.
struct hfloat {
	unsigned char b[4];
};
static_assert(sizeof(hfloat) == 4);

#pragma pack(push, 1)

// ---- CONFIG.DAT ---------------------------------------------------------

struct slrec {   // 14 bytes
	uint16_t time_per_day;
	uint16_t time_per_logon;
	uint16_t messages_read;
	uint16_t emails;
	uint16_t posts;
	uint32_t ability;
};

struct valrec {   // 8 bytes
	uint8_t sl;
	uint8_t dsl;
	uint16_t ar;
	uint16_t dar;
	uint16_t restrict;
};

struct arcrec {   // 100 bytes
	char extension[4];
	char arca[32];
	char arce[32];
	char arcl[32];
};

// The whole CONFIG.DAT, 5660 bytes. Only datadir, systemname and the
// user-record fields from userreclen on are read by the tools; everything
// else is carried byte for byte.
struct configrec {
	char newuserpw[21];
	char systempw[21];
	char msgsdir[81];
	char gfilesdir[81];
	char datadir[81];   // prefix of every data file path
	char dloadsdir[81];
	int8_t ramdrive;
	char tempdir[81];
	unsigned char resx[84];
	char bbs_init_modem[51];
	char answer[21];
	char connect_300[21];
	char connect_1200[21];
	char connect_2400[21];
	char connect_9600[21];
	char connect_19200[21];
	char no_carrier[21];
	char ring[21];
	char terminal[21];
	char systemname[51];
	char systemphone[13];
	char sysopname[51];
	char executestr[51];
	uint8_t newusersl;
	uint8_t newuserdsl;
	uint8_t maxwaiting;
	uint8_t comport[5];
	uint8_t com_ISR[5];
	uint8_t primaryport;
	uint8_t newuploads;
	uint8_t closedsystem;
	uint16_t systemnumber;
	uint16_t baudrate[5];
	uint16_t com_base[5];
	uint16_t maxusers;
	uint16_t newuser_restrict;
	uint16_t sysconfig;
	uint16_t sysoplowtime;
	uint16_t sysophightime;
	uint16_t executetime;
	hfloat req_ratio;
	hfloat newusergold;
	slrec sl[256];
	valrec autoval[10];
	char hangupphone[21];
	char pickupphone[21];
	uint16_t netlowtime;
	uint16_t nethightime;
	char connect_300_a[21];
	char connect_1200_a[21];
	char connect_2400_a[21];
	char connect_9600_a[21];
	char connect_19200_a[21];
	arcrec arcs[4];
	char beginday_c[51];
	char logon_c[51];
	int16_t userreclen;   // length of a USER.LST record, 0 = unset
	int16_t waitingoffset;
	int16_t inactoffset;
	char newuser_c[51];
	uint32_t aux_number;
	char dial_prefix[21];
	hfloat post_call_ratio;
	char upload_c[51];
	char dszbatchdl[81];
	char modem_type[9];
	char batchdir[81];
	int16_t sysstatusoffset;
	int8_t network_type;
	int16_t fuoffset;
	int16_t fsoffset;
	int16_t fnoffset;
	uint16_t max_subs;
	uint16_t max_dirs;
	uint16_t qscn_len;   // length of a USER.QSC record
	uint8_t email_storage_type;
	unsigned char res[23];
};

// ---- SUBS.DAT -----------------------------------------------------------

struct subboardrec {   // 63 bytes
	char name[41];
	char filename[9];
	int8_t key;   // printed as key + 65
	uint8_t readsl;
	uint8_t postsl;
	uint8_t anony;
	uint8_t age;
	uint16_t maxmsgs;
	uint16_t ar;
	uint16_t storage_type;
	uint16_t type;
};

// ---- DIRS.DAT and the <filename>.DIR entry files ------------------------

struct directoryrec {   // 141 bytes
	char name[41];
	char filename[9];   // base name of the entry file
	char path[81];      // folder of the files, as a prefix
	uint8_t dsl;
	uint8_t age;
	uint16_t dar;
	uint16_t maxfiles;
	uint16_t mask;
	uint16_t type;
};

// An entry of a .DIR file; record 0 of the file is a header of the same
// shape that uses only daten (time of the last insertion) and numbytes
// (the number of entries).
struct uploadsrec {          // 144 bytes
	char filename[13];   // aligned 8.3 name, 12 chars
	char description[59];
	char date[9];   // MM/DD/YY
	char upby[46];
	uint8_t filetype;
	uint16_t numdloads;
	uint16_t ownersys;
	uint16_t ownerusr;
	uint16_t mask;
	uint32_t daten;
	uint32_t numbytes;
};

// The most entries a .DIR file holds: the host keeps their count as a
// 16-bit signed number.
inline constexpr int max_dir_entries = 32767;

// ---- USER.LST, three layouts of 917 bytes -------------------------------
//
// The layouts share most fields; they differ in seven stretches. Each layout
// is a type of its own so that a field is never reached through another
// layout's names (colors, bwcolors, gold, zipcode and res2 move between them).

// The earliest layout: quick-scan words still inside the record.
struct olduserrec {
	char name[31];
	char realname[21];
	char street[31];
	char zipcode[7];
	char phone[13];
	char dataphone[13];
	char pw[9];
	char laston[9];
	char firston[9];
	char note[41];
	char snote[41];
	char macros[3][81];
	int8_t sex;
	uint8_t age;
	uint8_t inact;
	uint8_t comp_type;
	uint8_t defprot;
	uint8_t defed;
	uint8_t screenchars;
	uint8_t screenlines;
	uint8_t sl;
	uint8_t dsl;
	uint8_t exempt;
	uint8_t colors[8];
	uint8_t votes[20];
	uint8_t illegal;
	uint8_t waiting;
	uint8_t sysopsub;
	uint8_t ontoday;
	uint16_t homeuser;
	uint16_t homesys;
	uint16_t forwardusr;
	uint16_t forwardsys;
	uint16_t msgpost;
	uint16_t emailsent;
	uint16_t feedbacksent;
	uint16_t posttoday;
	uint16_t etoday;
	uint16_t ar;
	uint16_t dar;
	uint16_t restrict;
	uint16_t ass_pts;
	uint16_t uploaded;
	uint16_t downloaded;
	uint16_t lastrate;
	uint16_t logons;
	uint32_t msgread;
	uint32_t uk;
	uint32_t dk;
	uint32_t qscn;          // quick-scan bits, bases 0-31
	uint32_t qscnptr[33];   // pointers, bases 0-31 (+1 unused)
	uint32_t nscn1;
	uint32_t nscn2;
	uint32_t daten;
	uint32_t sysstatus;
	hfloat timeontoday;
	hfloat extratime;
	hfloat timeon;
	hfloat pos_account;
	hfloat neg_account;
	hfloat gold;
	uint8_t bwcolors[8];
	uint8_t month;
	uint8_t day;
	uint8_t year;
	uint16_t emailnet;
	uint16_t postnet;
	uint16_t fsenttoday1;
	uint8_t num_extended;
	uint8_t optional_val;
	uint32_t aux_number;
	char citystate[21];
	int16_t options;
	unsigned char res2[5];
	uint8_t net_num;
	uint32_t qscn2;          // quick-scan bits, bases 32-63
	uint32_t qscnptr2[32];   // pointers, bases 32-63
};

// The middle layout, read by the converter.
struct olduserrec2 {
	char name[31];
	char realname[21];
	char street[31];
	char zipcode[7];
	char phone[13];
	char dataphone[13];
	char pw[9];
	char laston[9];
	char firston[9];
	char note[41];
	char snote[41];
	char macros[3][81];
	int8_t sex;
	uint8_t age;
	uint8_t inact;
	uint8_t comp_type;
	uint8_t defprot;
	uint8_t defed;
	uint8_t screenchars;
	uint8_t screenlines;
	uint8_t sl;
	uint8_t dsl;
	uint8_t exempt;
	uint8_t colors[8];
	uint8_t votes[20];
	uint8_t illegal;
	uint8_t waiting;
	uint8_t sysopsub;
	uint8_t ontoday;
	uint16_t homeuser;
	uint16_t homesys;
	uint16_t forwardusr;
	uint16_t forwardsys;
	uint16_t msgpost;
	uint16_t emailsent;
	uint16_t feedbacksent;
	uint16_t posttoday;
	uint16_t etoday;
	uint16_t ar;
	uint16_t dar;
	uint16_t restrict;
	uint16_t ass_pts;
	uint16_t uploaded;
	uint16_t downloaded;
	uint16_t lastrate;
	uint16_t logons;
	uint32_t msgread;
	uint32_t uk;
	uint32_t dk;
	int16_t conf;
	uint8_t language;
	uint32_t filepoints;
	uint16_t deletedposts;
	uint16_t chainsrun;
	uint16_t gfilesread;
	hfloat gold;
	char callsign[7];
	char country[4];
	int8_t ncolors[10];
	int8_t bwcolors[10];
	int16_t sc;
	hfloat dload_ratio;
	hfloat post_ratio;
	unsigned char res3[78];
	uint32_t nscn1;
	uint32_t nscn2;
	uint32_t daten;
	uint32_t sysstatus;
	hfloat timeontoday;
	hfloat extratime;
	hfloat timeon;
	hfloat pos_account;
	hfloat neg_account;
	uint32_t banktime;
	unsigned char res4[8];
	uint8_t month;
	uint8_t day;
	uint8_t year;
	uint16_t emailnet;
	uint16_t postnet;
	uint16_t fsenttoday1;
	uint8_t num_extended;
	uint8_t optional_val;
	uint32_t aux_number;
	char city[18];
	char state[3];
	int16_t options;
	unsigned char res5[5];
	uint8_t net_num;
	unsigned char res6[132];
};

// The new1 layout, written by the converter.
struct userrec {
	char name[31];
	char realname[21];
	char street[31];
	unsigned char res[7];
	char phone[13];
	char dataphone[13];
	char pw[9];
	char laston[9];
	char firston[9];
	char note[41];
	char snote[41];
	char macros[3][81];
	int8_t sex;
	uint8_t age;
	uint8_t inact;
	uint8_t comp_type;
	uint8_t defprot;
	uint8_t defed;
	uint8_t screenchars;
	uint8_t screenlines;
	uint8_t sl;
	uint8_t dsl;
	uint8_t exempt;
	unsigned char res2[8];
	uint8_t votes[20];
	uint8_t illegal;
	uint8_t waiting;
	uint8_t sysopsub;
	uint8_t ontoday;
	uint16_t homeuser;
	uint16_t homesys;
	uint16_t forwardusr;
	uint16_t forwardsys;
	uint16_t msgpost;
	uint16_t emailsent;
	uint16_t feedbacksent;
	uint16_t posttoday;
	uint16_t etoday;
	uint16_t ar;
	uint16_t dar;
	uint16_t restrict;
	uint16_t ass_pts;
	uint16_t uploaded;
	uint16_t downloaded;
	uint16_t lastrate;
	uint16_t logons;
	uint32_t msgread;
	uint32_t uk;
	uint32_t dk;
	int16_t conf;
	uint8_t language;
	uint32_t filepoints;
	uint16_t deletedposts;
	uint16_t chainsrun;
	uint16_t gfilesread;
	hfloat gold;
	char callsign[7];
	char country[4];
	int8_t colors[10];
	int8_t bwcolors[10];
	int16_t sc;
	hfloat dload_ratio;
	hfloat post_ratio;
	char zipcode[11];
	unsigned char res3[67];
	uint32_t nscn1;
	uint32_t nscn2;
	uint32_t daten;
	uint32_t sysstatus;
	hfloat timeontoday;
	hfloat extratime;
	hfloat timeon;
	hfloat pos_account;
	hfloat neg_account;
	uint32_t banktime;
	unsigned char res4[8];
	uint8_t month;
	uint8_t day;
	uint8_t year;
	uint16_t emailnet;
	uint16_t postnet;
	uint16_t fsenttoday1;
	uint8_t num_extended;
	uint8_t optional_val;
	uint32_t aux_number;
	char city[18];
	char state[3];
	int16_t options;
	unsigned char res5[5];
	uint8_t net_num;
	unsigned char res6[132];
};

// ---- QSCAN.LST ----------------------------------------------------------

struct qscanrec {                // 1048 bytes
	uint32_t qscn[8];        // one bit per message base
	uint32_t qscnptr[254];   // one pointer per message base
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
	short_userrec_len = 700,   // the shorter layout the converter accepts
	qscanrec_len = 1048,
};

// ---- USER.QSC -----------------------------------------------------------
//
// A USER.QSC record has no fixed layout: its length follows the numbers of
// message bases (S) and directories (D) that CONFIG.DAT holds. It is four
// parts of 32-bit words, in this order: a header word; the directory
// new-scan bits, one bit a directory (Wd words); the message-base
// quick-scan bits, one bit a base (Ws words); one pointer a base (S words).
constexpr unsigned long qsc_default_subs = 64, qsc_default_dirs = 64;   // for a count of 0

struct qsc_geometry {
	unsigned long subs, dirs;   // S and D, the defaults applied
	unsigned long wd, ws;       // (D + 31) / 32 and (S + 31) / 32
	unsigned long n_word;       // first word of each part after the header
	unsigned long q_word;
	unsigned long p_word;
	unsigned long words;   // 1 + Wd + Ws + S
	unsigned long len;     // bytes of a record: 4 x words (qscn_len,
	                       // which holds 16 bits, may not hold it)
};

// The geometry for max_subs and max_dirs as CONFIG.DAT holds them (0 for
// the default); the builder is in record_fields.cc.
qsc_geometry qsc_geometry_of(unsigned long max_subs, unsigned long max_dirs);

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

#endif
