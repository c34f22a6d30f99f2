/*
 * Builds byte images for test files and gives each test a host directory that serves as drive C:
 * of its own machine. The setters of Bytes write at absolute offsets into one growing vector and
 * return the object, so a record can be chained together field by field. DataDirTest creates the
 * directories before the machine that uses them, and drops the machine before deleting them.
 * Write, Read, Exists and FileNames work directly on the host directory, without going through the
 * machine, so they depend on SetUp having set dataHost_.
 */
#include "tests/vtlconv1/data_dir_fixture.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vtlconv1::testing {

Bytes Bytes::Signature10() {
    return Bytes().Text(0, "QX010").Byte(5, 0);
}
Bytes Bytes::Signature11() {
    return Bytes().Text(0, "QX011").Byte(5, 0);
}

// Grows the vector to at least end bytes and never shrinks it. The gap is zero-filled, so Byte(5,
// 1) on an empty object yields five zeros and then 1.
void Bytes::Reach(std::size_t end) {
    if (data_.size() < end) {
        data_.resize(end);
    }
}

// Keeps the low 8 bits of value. Word, Long, Text, Fill and Pattern all write through here, so
// they extend the data on demand too.
Bytes& Bytes::Byte(std::size_t offset, unsigned value) {
    Reach(offset + 1);
    data_[offset] = static_cast<std::byte>(value & 0xFF);
    return *this;
}

Bytes& Bytes::Word(std::size_t offset, int value) {
    // The unsigned cast makes negative values well defined: -1 is stored as FF FF, and 0x1234 as
    // 34 12.
    auto bits = static_cast<uint16_t>(value);
    return Byte(offset, bits & 0xFF).Byte(offset + 1, bits >> 8);
}

Bytes& Bytes::Long(std::size_t offset, int64_t value) {
    // Only the low 32 bits survive, which lets callers pass either signed or unsigned 32-bit
    // values.
    auto bits = static_cast<uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        Byte(offset + i, (bits >> (8 * i)) & 0xFF);
    }
    return *this;
}

Bytes& Bytes::Text(std::size_t offset, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        Byte(offset + i, static_cast<unsigned char>(text[i]));
    }
    return *this;
}

Bytes& Bytes::Raw(std::size_t offset, const ByteVector& bytes) {
    // Even an empty block extends the data up to offset.
    Reach(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), data_.begin() + static_cast<std::ptrdiff_t>(offset));
    return *this;
}

Bytes& Bytes::Append(const Bytes& more) {
    return Append(more.vector());
}

Bytes& Bytes::Append(const ByteVector& more) {
    data_.insert(data_.end(), more.begin(), more.end());
    return *this;
}

Bytes& Bytes::Fill(std::size_t offset, std::size_t count, unsigned value) {
    for (std::size_t i = 0; i < count; ++i) {
        Byte(offset + i, value);
    }
    return *this;
}

Bytes& Bytes::Pattern(std::size_t offset, std::size_t count, unsigned seed) {
    for (std::size_t i = 0; i < count; ++i) {
        // i counts from the start of the range, so equal seeds give equal runs at different
        // offsets. Since 7 and 251 share no factor, a run repeats only after 251 bytes, which
        // makes a block copied from a slightly wrong offset show up.
        Byte(offset + i, (seed + i * 7) % 251 + 1);
    }
    return *this;
}

std::string Hex(const ByteVector& bytes, std::size_t around, std::size_t context) {
    std::ostringstream out;
    // Clamped because the subtraction would wrap for an unsigned index: around 3 with context 8
    // starts at 0, around 20 shows bytes 12 to 28.
    std::size_t from = around > context ? around - context : 0;
    std::size_t to = std::min(bytes.size(), around + context + 1);
    static const char* digits = "0123456789abcdef";
    for (std::size_t i = from; i < to; ++i) {
        auto v = static_cast<unsigned>(bytes[i]);
        out << (i == around ? "[" : "") << digits[v >> 4] << digits[v & 15]
            << (i == around ? "]" : "") << ' ';
    }
    return out.str();
}

std::string FirstDifference(const ByteVector& actual, const ByteVector& expected) {
    if (actual == expected) {
        return {};
    }
    // Content is compared before size, so a mismatch in the shared prefix is reported even when
    // the lengths differ as well.
    std::size_t common = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (actual[i] != expected[i]) {
            return "first difference at offset " + std::to_string(i) + ": actual " +
                   Hex(actual, i) + " expected " + Hex(expected, i);
        }
    }
    if (actual.size() != expected.size()) {
        return "sizes differ: actual " + std::to_string(actual.size()) + ", expected " +
               std::to_string(expected.size());
    }
    return {};
}

void DataDirTest::SetUp() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and counter keep parallel processes and repeated tests apart.
    std::string unique = std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                         std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // Parameterized tests have slashes in their names, which would otherwise turn into nested
    // directories.
    std::replace(unique.begin(), unique.end(), '/', '_');
    root_ = std::filesystem::temp_directory_path() / ("vtlconv1_" + unique);
    // A process id can be reused, so leftovers of an earlier run under the same name are cleared.
    std::filesystem::remove_all(root_);
    dataHost_ = root_ / "DATA";
    std::filesystem::create_directories(dataHost_);
    std::filesystem::create_directories(root_ / "WINDOWS");
    std::filesystem::create_directories(root_ / "TEMP");
    vt::testing::MachineSetup setup;
    setup.drives.drives['C'] = root_;
    setup.drives.workingDirectory = "C:\\";
    setup.kernel.programName = "vtlconv1";
    if (memoryLimit_ != 0) {
        setup.kernel.memoryLimit = memoryLimit_;
    }
    machine_.emplace(std::move(setup));
}

void DataDirTest::TearDown() {
    // The machine goes first, while the directory behind its drive still exists.
    machine_.reset();
    std::error_code ignored;
    // A test may have taken permissions away. The directory is restored before its entries, as it
    // could not be listed otherwise; errors are dropped so that cleanup continues.
    std::filesystem::permissions(dataHost_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (const auto& entry : std::filesystem::directory_iterator(dataHost_, ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(root_, ignored);
}

void DataDirTest::Write(std::string_view name, const ByteVector& bytes) {
    std::ofstream out(hostPath(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed ASSERT leaves only this function; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(out.good()) << "cannot write " << name;
}

ByteVector DataDirTest::Read(std::string_view name) const {
    std::ifstream in(hostPath(name), std::ios::binary);
    // Stream buffer iterators take every byte, whitespace included. The extra parentheses keep the
    // line from being parsed as a function declaration. A file that cannot be opened gives an
    // empty result, just like an empty file; Exists tells the two apart.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ByteVector bytes(chars.size());
    std::transform(chars.begin(), chars.end(), bytes.begin(),
                   [](char c) { return static_cast<std::byte>(c); });
    return bytes;
}

bool DataDirTest::Exists(std::string_view name) const {
    return std::filesystem::exists(hostPath(name));
}

std::vector<std::string> DataDirTest::FileNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dataHost_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so sorting is what makes the result comparable
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vtlconv1::testing
