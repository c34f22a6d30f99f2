/*
 * Decodes the raw object and entry records of a data directory and builds the file names that
 * belong to them. The walk reads the records as plain bytes, asks here for names, counts and image
 * fields, and uses an object's position in its file as the number in the names.
 */
#include "vtlimage/walk/data_layout.h"

#include <algorithm>

namespace vtlimage {

namespace {

// The zero-terminated string at the start of bytes, at most bytes.size() characters.
std::string TerminatedString(std::span<const std::byte> bytes) {
    std::string out;
    for (std::byte b : bytes) {
        if (b == std::byte{0}) {
            break;
        }
        out.push_back(static_cast<char>(b));
    }
    return out;
}

// value in decimal with leading zeros to at least digits digits.
std::string ZeroPadded(int value, std::size_t digits) {
    std::string text = std::to_string(value);
    if (text.size() < digits) {
        text.insert(0, digits - text.size(), '0');
    }
    return text;
}

}  // namespace

std::string ObjectRecord::name() const {
    return TerminatedString(std::span(header).first(kObjectNameSize));
}

// Low byte first, independent of the host's byte order: bytes 2C 01 give 300. The value is signed,
// so FF FF gives -1 and the walk's entry loop does not run.
int16_t ObjectRecord::entryCount() const {
    const auto low = std::to_integer<uint16_t>(header[kEntryCountOffset]);
    const auto high = std::to_integer<uint16_t>(header[kEntryCountOffset + 1]);
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

// f must be below kFieldCount, as nothing is checked here. Field 2 starts at byte 140 and has its
// type at 161; a zero first byte means the field is not defined.
bool ObjectRecord::isImageField(std::size_t f) const {
    const std::size_t at = f * kFieldRecordSize;
    return fields[at] != std::byte{0} &&
           std::to_integer<uint8_t>(fields[at + kFieldTypeOffset]) == kImageFieldType;
}

std::string EntryName(const EntryRecord& entry) {
    return TerminatedString(entry);
}

std::string EntryFileName(int objectNumber) {
    return "obj" + ZeroPadded(objectNumber, 5) + ".pim";
}

// Object 3, entry 12, field 7 give "00300012.007". Larger numbers are not cut, they lengthen the
// name.
std::string ImageFileName(int objectNumber, int entryNumber, int fieldNumber) {
    return ZeroPadded(objectNumber, 3) + ZeroPadded(entryNumber, 5) + "." +
           ZeroPadded(fieldNumber, 3);
}

}  // namespace vtlimage
