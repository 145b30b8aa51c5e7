// Any bytes as a text field and as stored folder text: field_str never reads
// past its field, and host_path keeps every byte but the separators of a
// text without a drive letter.
#include "hostpath.h"
#include "textfield.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	if (size == 0)
		return 0;
	// The first byte gives the field's width; the rest are its bytes,
	// repeated or cut to that width. The field lies in a buffer of exactly
	// its size, so a read past it is caught.
	std::size_t n = data[0] + 1u;
	const char *rest = reinterpret_cast<const char *>(data + 1);
	std::size_t rn = size - 1;
	std::vector<char> field(n);
	for (std::size_t i = 0; i < n; i++)
		field[i] = rn ? rest[i % rn] : 0;

	std::string s = field_str(field.data(), n);
	std::size_t len = field_len(field.data(), n);
	if (s.size() != len || len > n - 1 || s.find('\0') != std::string::npos ||
	    std::memcmp(s.data(), field.data(), len) != 0)
		std::abort();

	// Written back into a field of another width, the text is cut to fit
	// and reads back as its own prefix.
	std::size_t m = n / 2 + 1;
	std::vector<char> other(m, 'x');
	field_copy(other.data(), m, field.data(), n);
	std::string t = field_str(other.data(), m);
	if (t.size() > m - 1 || s.compare(0, t.size(), t) != 0)
		std::abort();

	// The stored folder text and a file name, split at the middle.
	std::string dirtext(rest, rn / 2), name(rest + rn / 2, rn - rn / 2);
	// A text that begins with a drive letter may be read as another folder.
	std::string p = host_path(dirtext, name);
	if (p.find('\\') != std::string::npos)
		std::abort();
	std::string joined = dirtext + name;
	if (host_unmapped_drive(joined))
		return 0;
	if (p.size() != joined.size())
		std::abort();
	for (std::size_t i = 0; i < p.size(); i++) {
		char want = i < dirtext.size() ? dirtext[i] : name[i - dirtext.size()];
		if (p[i] != (want == '\\' ? '/' : want))
			std::abort();
	}
	return 0;
}
