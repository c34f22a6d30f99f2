/*
 * Splits the format into pieces of fixed and inserted text, so that a result that is too long
 * loses inserted text first. One loop walks the format, with take handing out arguments in order
 * and literal collecting the rest. The next shortens one inserted piece per pass until the total
 * fits or no piece is left to shorten. The pieces are then joined, and a result still too long is
 * cut at its end.
 */
#include "install/script/message_format.h"

#include <algorithm>
#include <vector>

namespace install {

namespace {

struct Piece {
    std::string text;
    bool inserted = false;  // a text that came in through %s: may be shortened
    bool shortened = false;
};

// Puts each digit in front of the ones before it: 0x1A gives A, then 1A. The test comes after the
// first digit, so 0 yields "0" and not an empty text.
std::string Hex(uint16_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[v & 0xF]);
        v = static_cast<uint16_t>(v >> 4);
    } while (v != 0);
    return out;
}

}  // namespace

std::string FormatMessage(std::string_view format, std::span<const MessageArg> args,
                          std::size_t capacity) {
    std::vector<Piece> pieces;
    pieces.emplace_back();
    std::size_t next = 0;
    auto literal = [&](std::string_view t) {
        if (pieces.back().inserted) {
            pieces.emplace_back();
        }
        pieces.back().text.append(t);
    };
    // An argument of the wrong kind is not used up but waits for the next conversion: with one
    // text as the only argument, "%d %s" shows %d as written and still fills %s.
    auto take = [&](MessageArg::Kind kind) -> const MessageArg* {
        if (next >= args.size()) {
            return nullptr;
        }
        const MessageArg& a = args[next];
        bool fits =
            a.kind == kind || (kind == MessageArg::Kind::Text && a.kind == MessageArg::Kind::Null);
        if (!fits) {
            return nullptr;
        }
        ++next;
        return &a;
    };

    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            literal(std::string_view(&format[i], 1));
            continue;
        }
        char conv = format[i + 1];
        const MessageArg* a = nullptr;
        switch (conv) {
            case '%':
                literal("%");
                ++i;
                continue;
            case 's':
                a = take(MessageArg::Kind::Text);
                if (a != nullptr) {
                    Piece p;
                    p.text = a->kind == MessageArg::Kind::Null ? std::string("(null)")
                                                               : std::string(a->text);
                    p.inserted = true;
                    pieces.push_back(std::move(p));
                    pieces.emplace_back();
                    ++i;
                    continue;
                }
                break;
            case 'd':
                a = take(MessageArg::Kind::Number);
                if (a != nullptr) {
                    // Only the low 16 bits count: 65535 shows as -1 here and as 65535 with %u.
                    literal(std::to_string(static_cast<int16_t>(a->number)));
                    ++i;
                    continue;
                }
                break;
            case 'u':
                a = take(MessageArg::Kind::Number);
                if (a != nullptr) {
                    literal(std::to_string(static_cast<uint16_t>(a->number)));
                    ++i;
                    continue;
                }
                break;
            case 'X':
                a = take(MessageArg::Kind::Number);
                if (a != nullptr) {
                    literal(Hex(static_cast<uint16_t>(a->number)));
                    ++i;
                    continue;
                }
                break;
            case 'c':
                a = take(MessageArg::Kind::Char);
                if (a != nullptr) {
                    literal(std::string_view(&a->character, 1));
                    ++i;
                    continue;
                }
                break;
            // i stays on the percent sign, so the next pass copies the letter after it as ordinary
            // text.
            default:
                break;
        }
        // Not a conversion this formatter fills: shown as written.
        literal("%");
    }

    const std::size_t limit = capacity == 0 ? 0 : capacity - 1;
    auto total = [&] {
        std::size_t n = 0;
        for (const auto& p : pieces) {
            n += p.text.size();
        }
        return n;
    };
    std::size_t length = total();
    // Ends even when the text cannot fit, as each pass marks one piece as shortened and a marked
    // piece is not chosen again.
    while (length > limit) {
        // Shorten the longest inserted text not shortened yet.
        Piece* longest = nullptr;
        for (auto& p : pieces) {
            if (p.inserted && !p.shortened && p.text.size() > kShortenedMark.size() &&
                (longest == nullptr || p.text.size() > longest->text.size())) {
                longest = &p;
            }
        }
        if (longest == nullptr) {
            break;
        }
        std::size_t excess = length - limit;
        std::size_t size = longest->text.size();
        // With limit 10, length 15 and a text of 12, the excess is 5: 12 - 5 - 3 keeps 4
        // characters, and the mark makes it 7, just 5 shorter. If the text is too short for that,
        // the mark alone stays and the next pass tries another piece.
        std::size_t keep =
            size > excess + kShortenedMark.size() ? size - excess - kShortenedMark.size() : 0;
        longest->text.resize(keep);
        longest->text.append(kShortenedMark);
        longest->shortened = true;
        length = total();
    }

    std::string out;
    out.reserve(length);
    for (const auto& p : pieces) {
        out += p.text;
    }
    if (out.size() > limit) {
        // Even the fixed text does not fit: cut the end and mark it.
        out.resize(limit);
        // The mark overwrites the last three characters, so the length stays at limit; with less
        // room than that the text is cut without a mark.
        if (limit >= kShortenedMark.size()) {
            out.replace(limit - kShortenedMark.size(), kShortenedMark.size(), kShortenedMark);
        }
    }
    return out;
}

}  // namespace install
