/*
 * Builds archives in memory and returns their bytes as a string. make_archive drives libarchive,
 * which passes its output to append_out while write_member feeds it one member at a time; a failed
 * step skips the members left and gives an empty string. make_lha lays out stored LHA members byte
 * by byte, with crc16 taken over each member's data.
 */
#include "archives.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>

static la_ssize_t append_out(archive *, void *out, const void *buf, std::size_t n)
{
	static_cast<std::string *>(out)->append(static_cast<const char *>(buf), n);
	return static_cast<la_ssize_t>(n);
}

static bool write_member(archive *a, const archive_member &m, long long zeros)
{
	archive_entry *e = archive_entry_new();
	archive_entry_set_pathname(e, m.name.c_str());
	bool folder = !m.name.empty() && m.name.back() == '/';
	archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
	archive_entry_set_perm(e, 0644);
	archive_entry_set_mtime(e, 746000000, 0);
	// The header goes out before the data, so the size must already count the zeros that follow.
	archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()) + zeros);
	bool ok = archive_write_header(a, e) == ARCHIVE_OK;
	archive_entry_free(e);
	if (ok && !m.data.empty())
		ok = archive_write_data(a, m.data.data(), m.data.size()) == static_cast<la_ssize_t>(m.data.size());
	std::string chunk(zeros > 0 ? 1 << 20 : 0, '\0');
	// The last pass may take left below zero, which ends the loop: 1.5 MiB of zeros goes out as 1
	// MiB, then 0.5 MiB.
	for (long long left = zeros; ok && left > 0; left -= static_cast<long long>(chunk.size())) {
		std::size_t n = left < static_cast<long long>(chunk.size()) ? static_cast<std::size_t>(left)
		                                                            : chunk.size();
		ok = archive_write_data(a, chunk.data(), n) == static_cast<la_ssize_t>(n);
	}
	return ok;
}

std::string make_archive(const std::vector<archive_member> &members, const archive_kind &kind)
{
	std::string out;
	archive *a = archive_write_new();
	bool ok = archive_write_set_format_by_name(a, kind.format) == ARCHIVE_OK &&
	          (!kind.gzip || archive_write_add_filter_gzip(a) == ARCHIVE_OK) &&
	          (!kind.options || archive_write_set_options(a, kind.options) == ARCHIVE_OK) &&
	          (!kind.passphrase || archive_write_set_passphrase(a, kind.passphrase) == ARCHIVE_OK) &&
	          archive_write_set_bytes_in_last_block(a, 1) == ARCHIVE_OK &&
	          archive_write_open2(a, &out, nullptr, append_out, nullptr, nullptr) == ARCHIVE_OK;
	// A negative zeros_after picks the last member; an index past the end pads none.
	std::size_t padded = kind.zeros_after < 0 ? members.size() - 1 : static_cast<std::size_t>(kind.zeros_after);
	for (std::size_t i = 0; ok && i < members.size(); i++)
		ok = write_member(a, members[i], i == padded ? kind.zeros : 0);
	// The close stands first so that it runs even after a failure; it also pushes the last bytes
	// into out.
	ok = archive_write_close(a) == ARCHIVE_OK && ok;
	archive_write_free(a);
	return ok ? out : "";
}

// Works bit by bit, lowest first, from 0: the single byte 0x01 gives 0xC0C1.
static std::uint16_t crc16(const std::string &data)
{
	std::uint16_t crc = 0;
	for (unsigned char c : data) {
		crc ^= c;
		for (int k = 0; k < 8; k++)
			crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
	}
	return crc;
}

std::string make_lha(const std::vector<archive_member> &members)
{
	std::string out;
	auto put32 = [](std::string &s, std::uint32_t v) {
		for (int k = 0; k < 4; k++)
			s += static_cast<char>(v >> (8 * k));
	};
	for (const archive_member &m : members) {
		std::string h = "-lh0-";
		// Stored data is not compressed, so the packed and original sizes are equal.
		put32(h, static_cast<std::uint32_t>(m.data.size()));
		put32(h, static_cast<std::uint32_t>(m.data.size()));
		put32(h, 0x1B2A6000);   // a DOS date and time in 1993
		h += '\x20';            // archive attribute
		h += '\0';              // header level
		h += static_cast<char>(m.name.size());
		h += m.name;
		std::uint16_t crc = crc16(m.data);
		h += static_cast<char>(crc & 0xFF);
		h += static_cast<char>(crc >> 8);
		unsigned sum = 0;
		for (unsigned char c : h)
			sum += c;
		// Both leading bytes cover h only, not themselves: a 5-letter name makes h 27 bytes long.
		out += static_cast<char>(h.size());
		out += static_cast<char>(sum & 0xFF);
		out += h;
		out += m.data;
	}
	// A header size of zero ends the archive.
	out += '\0';
	return out;
}
