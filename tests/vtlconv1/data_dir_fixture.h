// A data directory on drive C: of a machine of its own, for the tests of the converter: C: is
// a fresh host directory, the data directory is C:\DATA\.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/machine/test_machine.h"

namespace vtlconv1::testing {

using ByteVector = std::vector<std::byte>;

// Builds file contents: little-endian words and longs, strings and raw bytes at offsets.
class Bytes {
  public:
    Bytes() = default;
    explicit Bytes(std::size_t size, std::byte fill = std::byte{0}) : data_(size, fill) {}
    static Bytes Signature10();
    static Bytes Signature11();

    std::size_t size() const { return data_.size(); }
    Bytes& Resize(std::size_t size) {
        data_.resize(size);
        return *this;
    }
    Bytes& Byte(std::size_t offset, unsigned value);
    Bytes& Word(std::size_t offset, int value);
    Bytes& Long(std::size_t offset, int64_t value);
    Bytes& Text(std::size_t offset, std::string_view text);  // without a terminator
    Bytes& Raw(std::size_t offset, const ByteVector& bytes);
    Bytes& Append(const Bytes& more);
    Bytes& Append(const ByteVector& more);
    Bytes& Fill(std::size_t offset, std::size_t count, unsigned value);
    // Bytes i of the range hold (seed + i * 7) mod 251 + 1: never 0.
    Bytes& Pattern(std::size_t offset, std::size_t count, unsigned seed);
    const ByteVector& vector() const { return data_; }

  private:
    void Reach(std::size_t end);
    ByteVector data_;
};

std::string Hex(const ByteVector& bytes, std::size_t around, std::size_t context = 8);
// A readable account of the first difference, or "" when equal.
std::string FirstDifference(const ByteVector& actual, const ByteVector& expected);

class DataDirTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // "C:\DATA\" and paths in it.
    std::string dir() const { return "C:\\DATA\\"; }
    std::string path(std::string_view name) const { return dir() + std::string(name); }
    std::filesystem::path hostPath(std::string_view name) const { return dataHost_ / name; }

    void Write(std::string_view name, const Bytes& bytes) { Write(name, bytes.vector()); }
    void Write(std::string_view name, const ByteVector& bytes);
    ByteVector Read(std::string_view name) const;
    bool Exists(std::string_view name) const;
    std::vector<std::string> FileNames() const;  // the names in the data directory, sorted

    std::filesystem::path root_;
    std::filesystem::path dataHost_;
    std::optional<vt::testing::TestMachine> machine_;  // current from SetUp to TearDown
    std::size_t memoryLimit_ = 0;  // 0: unlimited; set before SetUp to limit the heap
};

}  // namespace vtlconv1::testing

// Compares two byte vectors and names the first difference.
#define EXPECT_BYTES_EQ(actual, expected) \
    EXPECT_EQ(::vtlconv1::testing::FirstDifference((actual), (expected)), std::string())
