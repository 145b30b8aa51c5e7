// Any bytes as CONFIG.DAT and SUBS.DAT: the page is always whole. The
// input is a 16-bit length, then CONFIG.DAT's bytes, then SUBS.DAT's.
#include "subroll.h"
#include "textfield.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	if (size < 2)
		return 0;
	std::size_t rest = size - 2;
	std::size_t nc = (data[0] | data[1] << 8) % (rest + 1);
	const uint8_t *cfg = data + 2, *subs = cfg + nc;
	std::size_t ns = std::min(rest - nc, sizeof sr.subboards);
	sr = subroll_state{};
	std::memcpy(&sr.syscfg, cfg, std::min(nc, sizeof sr.syscfg));
	std::memcpy(sr.subboards, subs, ns);
	sr.num_subs = static_cast<int16_t>(ns / subboardrec_len);
	std::string page = listing();
	// Title, header, rows, form feed: names may hold any byte, but the
	// header always follows the title's two line ends.
	std::size_t head = 25 + field_len(sr.syscfg.systemname) + 2;
	if (page.rfind("Message base listing for ", 0) != 0 || page.back() != '\f' ||
	    page.compare(head, 4, "Base") != 0)
		std::abort();
	return 0;
}
