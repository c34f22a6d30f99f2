/*
 * Builds the blocks of a usage page; each function leaves fields its kind does not use empty.
 */
#include "platform/usage/usage_page.h"

namespace usage {

Block Paragraph(std::string text) {
    return Block{Block::Kind::Paragraph, {}, std::move(text)};
}
Block Item(std::string term, std::string text) {
    return Block{Block::Kind::Item, std::move(term), std::move(text)};
}
Block Example(std::string lines) {
    return Block{Block::Kind::Example, {}, std::move(lines)};
}

}  // namespace usage
