#include "oldarchives.h"

namespace {

// Bits put into bytes from the lowest bit up, as deflate, shrink and
// implode all read them.
struct bit_writer {
	std::string bytes;
	int used = 8;   // bits of the last byte taken
	void put(uint32_t value, int n)
	{
		for (int i = 0; i < n; i++) {
			if (used == 8) {
				bytes += '\0';
				used = 0;
			}
			if (value >> i & 1)
				bytes.back() = static_cast<char>(bytes.back() | 1 << used);
			used++;
		}
	}
	// A Huffman code, written from its highest bit down.
	void code(uint32_t c, int n)
	{
		for (int i = n - 1; i >= 0; i--)
			put(c >> i & 1, 1);
	}
	void align() { used = 8; }
};

void put16(std::string &s, uint32_t v)
{
	s += static_cast<char>(v & 0xFF);
	s += static_cast<char>(v >> 8 & 0xFF);
}

void put32(std::string &s, uint32_t v)
{
	put16(s, v & 0xFFFF);
	put16(s, v >> 16);
}

void put64(std::string &s, uint64_t v)
{
	put32(s, static_cast<uint32_t>(v));
	put32(s, static_cast<uint32_t>(v >> 32));
}

}   // namespace

uint32_t crc32_of(const std::string &bytes, uint32_t crc)
{
	static uint32_t table[256];
	if (!table[1])
		for (uint32_t i = 0; i < 256; i++) {
			uint32_t c = i;
			for (int k = 0; k < 8; k++)
				c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
			table[i] = c;
		}
	crc = ~crc;
	for (unsigned char b : bytes)
		crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
	return ~crc;
}

std::string shrink_literals(const std::string &data)
{
	// A shrink decoder adds a code of its own after each code it reads,
	// and widens its codes only when told: codes of the bytes alone stay 9
	// bits wide and mean those bytes.
	bit_writer w;
	for (unsigned char b : data)
		w.put(b, 9);
	return w.bytes;
}

std::string implode_literals(const std::string &data)
{
	// The length tree and the distance tree, 64 codes of 6 bits each: four
	// bytes of "16 codes of 6 bits", after the count of bytes less one.
	std::string tree = "\x03\xF5\xF5\xF5\xF5";
	bit_writer w;
	w.bytes = tree + tree;
	for (unsigned char b : data) {
		w.put(1, 1);   // a literal follows, uncoded without a literal tree
		w.put(b, 8);
	}
	return w.bytes;
}

std::string make_old_zip(const std::vector<archive_member> &members, int method)
{
	std::string zip, central;
	for (const archive_member &m : members) {
		std::string packed = method == 1 ? shrink_literals(m.data) : implode_literals(m.data);
		uint32_t crc = crc32_of(m.data);
		auto header = [&](std::string &s, bool local) {
			s += local ? "PK\3\4" : "PK\1\2";
			if (!local)
				put16(s, 10);   // made by: MS-DOS, PKZIP 1.0
			put16(s, 10);
			put16(s, 0);   // flags: no literal tree, a 4 KiB window
			put16(s, static_cast<uint32_t>(method));
			put16(s, 0x6000);                      // 12:00
			put16(s, (13 << 9) | (8 << 5) | 26);   // 1993-08-26
			put32(s, crc);
			put32(s, static_cast<uint32_t>(packed.size()));
			put32(s, static_cast<uint32_t>(m.data.size()));
			put16(s, static_cast<uint32_t>(m.name.size()));
			put16(s, 0);
			if (!local) {
				put16(s, 0);
				put16(s, 0);
				put16(s, 0);
				put32(s, 0x20);
				put32(s, static_cast<uint32_t>(zip.size()));
			}
			s += m.name;
		};
		header(central, false);
		header(zip, true);
		zip += packed;
	}
	uint32_t at = static_cast<uint32_t>(zip.size());
	zip += central;
	zip += "PK\5\6";
	put32(zip, 0);
	put16(zip, static_cast<uint32_t>(members.size()));
	put16(zip, static_cast<uint32_t>(members.size()));
	put32(zip, static_cast<uint32_t>(central.size()));
	put32(zip, at);
	put16(zip, 0);
	return zip;
}

std::string make_arc_like(const std::string &name, const std::string &data)
{
	std::string s = "\x1a\x02";   // method 2: stored
	std::string n = name.substr(0, 12);
	n.resize(13, '\0');
	s += n;
	put32(s, static_cast<uint32_t>(data.size()));
	put16(s, 0);
	put16(s, 0);
	put16(s, 0);   // the CRC-16 is not looked at by anything here
	put32(s, static_cast<uint32_t>(data.size()));
	return s + data + std::string("\x1a\0", 2);
}

std::string make_7z_dictionary(uint32_t dict)
{
	std::string packed(16, '\0');
	std::string props = "\x5D";
	put32(props, dict);
	std::string header;
	header += "\x01\x04";                           // the header; its streams:
	header += std::string("\x06\x00\x01\x09", 4);   // one packed stream at 0,
	header += static_cast<char>(packed.size());     // this long;
	header += std::string("\x00", 1);
	header += "\x07\x0B\x01";                                   // one folder, given here,
	header += std::string("\x00\x01\x23\x03\x01\x01\x05", 7);   // of one coder, LZMA,
	header += props;                                            // with these properties;
	header += "\x0C\x64";                                       // 100 bytes unpacked,
	header += std::string("\x00\x08\x00\x00", 4);               // one stream in it
	std::string names;
	for (char c : std::string("FILE_ID.DIZ"))
		names += std::string{c, '\0'};
	names += std::string(2, '\0');
	header += "\x05\x01\x11";   // one file, its name
	header += static_cast<char>(names.size() + 1);
	header += '\0';
	header += names;
	header += std::string("\x00\x00", 2);
	std::string next;
	put64(next, packed.size());
	put64(next, header.size());
	put32(next, crc32_of(header));
	std::string s = "7z\xBC\xAF\x27\x1C";
	s += std::string("\x00\x04", 2);
	put32(s, crc32_of(next));
	return s + next + packed + header;
}

namespace {

// A TAR header of a regular file.
std::string tar_header(const std::string &name, long long size)
{
	std::string h(512, '\0');
	h.replace(0, name.size(), name);
	char num[16];
	h.replace(100, 7, "0000644");
	h.replace(108, 7, "0000000");
	h.replace(116, 7, "0000000");
	std::snprintf(num, sizeof num, "%011llo", size);
	h.replace(124, 11, num);
	h.replace(136, 11, "05000000000");
	h[156] = '0';
	h.replace(257, 6, std::string("ustar\0", 6));
	h.replace(263, 2, "00");
	h.replace(148, 8, "        ");
	unsigned sum = 0;
	for (unsigned char c : h)
		sum += c;
	std::snprintf(num, sizeof num, "%06o", sum);
	h.replace(148, 7, std::string(num, 6) + '\0');
	return h;
}

void stored_block(bit_writer &w, const std::string &data, bool last)
{
	for (std::size_t at = 0; at < data.size(); at += 65535) {
		std::size_t n = data.size() - at < 65535 ? data.size() - at : 65535;
		w.put(last && at + n == data.size(), 1);
		w.put(0, 2);
		w.align();
		put16(w.bytes, static_cast<uint32_t>(n));
		put16(w.bytes, static_cast<uint32_t>(~n & 0xFFFF));
		w.bytes.append(data, at, n);
	}
}

}   // namespace

std::string make_tgz_zeros_first(long long zeros, const std::string &diz)
{
	bit_writer w;
	stored_block(w, tar_header("ZEROS.BIN", zeros), false);
	// The zeros: a block of the fixed codes whose matches of 258 bytes at
	// distance 1 copy the header's last zero onwards. Eight matches are 13
	// bytes: once the stream is at a byte's start, those bytes repeat.
	w.put(0, 1);
	w.put(1, 2);
	long long matches = zeros / 258;
	auto match = [](bit_writer &b) {
		b.code(0xC5, 8);   // length 258
		b.code(0, 5);      // distance 1
	};
	while (matches > 0 && w.used != 8) {
		match(w);
		matches--;
	}
	bit_writer eight;
	for (int i = 0; i < 8; i++)
		match(eight);
	std::string run;
	for (int i = 0; i < 4096; i++)
		run += eight.bytes;
	for (; matches >= 8 * 4096; matches -= 8 * 4096)
		w.bytes += run;
	for (; matches >= 8; matches -= 8)
		w.bytes += eight.bytes;
	for (; matches > 0; matches--)
		match(w);
	for (long long i = 0; i < zeros % 258; i++)
		w.code(0x30, 8);   // the literal 0
	w.code(0, 7);              // the block's end
	std::string rest = std::string((512 - zeros % 512) % 512, '\0') +
	                   tar_header("FILE_ID.DIZ", static_cast<long long>(diz.size())) + diz;
	rest.resize((rest.size() + 511) / 512 * 512 + 1024, '\0');
	stored_block(w, rest, true);
	std::string gz = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + w.bytes;
	put32(gz, 0);   // the CRC: a reader that wants the description stops before it
	put32(gz, static_cast<uint32_t>(zeros + 512 + rest.size()));
	return gz;
}
