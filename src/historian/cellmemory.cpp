/*
 * Compares cell memories and converts a memory's image, live flag and first-out nodes to and from
 * one line of text. The cell's name, its presence and the time of the image are not in the text,
 * so decodeImage leaves name and presence alone and gives the image a default time. encodeImage
 * and decodeImage must change together, with a new form number when the layout changes.
 */
#include <charconv>

#include "historian/storedevent.h"

namespace quv::historian {

namespace {

// The first field names the form, so that a later form can be told from this one.
constexpr std::string_view kForm = "1";

// Several blanks in a row give no empty fields. The views point into text and are valid as long as
// its characters are.
std::vector<std::string_view> fields(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        if (blank != 0) out.push_back(text.substr(0, blank));
        if (blank == std::string_view::npos) break;
        text.remove_prefix(blank + 1);
    }
    return out;
}

// The whole text must be a number that fits T: an empty text, "12x" or an overflow fails.
template <class T>
bool number(std::string_view s, T& out, int base = 10)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// Unlike the intake's comparison of images, this one includes the time of the read.
bool CellMemory::operator==(const CellMemory& o) const
{
    const auto sameImage = [](const std::optional<history::CircuitImage>& a, const std::optional<history::CircuitImage>& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a || (a->at == b->at && a->nodes == b->nodes && a->protocolCode == b->protocolCode);
    };
    return cell == o.cell && presence == o.presence && sameImage(image, o.image) && live == o.live && firstOut == o.firstOut;
}

// "1 LIVE PROTOCOL FIRSTOUT NODE...": FIRSTOUT the node numbers with commas ("-" for none), each
// NODE the twelve inputs as three hexadecimal digits (input 1 the lowest bit), ':' and the
// display state.
std::string encodeImage(const CellMemory& m)
{
    // A memory without an image gives an empty text, which decodeImage refuses.
    if (!m.image) return {};
    std::string s(kForm);
    s += m.live ? " 1 " : " 0 ";
    s += std::to_string(m.image->protocolCode) + " ";
    if (m.firstOut.empty()) s += "-";
    for (std::size_t i = 0; i < m.firstOut.size(); ++i) s += (i ? "," : "") + std::to_string(m.firstOut[i]);
    for (const history::NodeInputs& n : m.image->nodes) {
        unsigned bits = 0;
        for (std::size_t i = 0; i < n.states.size(); ++i)
            if (n.states[i]) bits |= 1u << i;
        // Twelve bits need at most three digits, and shorter numbers are padded: inputs 1 and 3 on
        // give 1 + 4 = 5, written "005", and with display state 2 the field is "005:2".
        char hex[4];
        const auto r = std::to_chars(hex, hex + 3, bits, 16);
        s += " " + std::string(3 - static_cast<std::size_t>(r.ptr - hex), '0') + std::string(hex, r.ptr) + ":" +
             std::to_string(n.displayState);
    }
    return s;
}

bool decodeImage(std::string_view text, CellMemory& m)
{
    const std::vector<std::string_view> f = fields(text);
    // Four fields are enough: an image without nodes is valid.
    if (f.size() < 4 || f[0] != kForm || (f[1] != "0" && f[1] != "1")) return false;
    history::CircuitImage image;
    if (!number(f[2], image.protocolCode)) return false;
    std::vector<int16_t> firstOut;
    if (f[3] != "-") {
        std::string_view list = f[3];
        while (true) {
            const std::size_t comma = list.find(',');
            int16_t node = 0;
            // Node numbers of the image, ascending, as a state names them.
            if (!number(list.substr(0, comma), node) || node < 1 || (!firstOut.empty() && node <= firstOut.back())) return false;
            firstOut.push_back(node);
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
    }
    // The colon is tested first: at position 3 it guarantees that substr(4) stays within the
    // field.
    for (std::size_t k = 4; k < f.size(); ++k) {
        const std::size_t colon = f[k].find(':');
        unsigned bits = 0;
        history::NodeInputs n;
        if (colon != 3 || !number(f[k].substr(0, 3), bits, 16) || !number(f[k].substr(4), n.displayState)) return false;
        for (std::size_t i = 0; i < n.states.size(); ++i) n.states[i] = (bits >> i) & 1u;
        image.nodes.push_back(n);
    }
    // The list ascends, so its last number is the largest and the one test covers the whole list.
    // It has to wait until the nodes are counted.
    if (!firstOut.empty() && static_cast<std::size_t>(firstOut.back()) > image.nodes.size()) return false;
    // m is written after the last check, so a refused text leaves it unchanged.
    m.live = f[1] == "1";
    m.firstOut = std::move(firstOut);
    m.image = std::move(image);
    return true;
}

}  // namespace quv::historian
