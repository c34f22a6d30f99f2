// UnpackFile: the stream's edge cases, the mends for streams that end early or cannot be
// expanded, a full disk, a cancel and a lack of memory.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "install/transfer/unpack_file.h"
#include "tests/install_special/special_machine.h"
#include "tools/instpack/lzw_encoder.h"
#include "tools/instpack/special_file.h"

namespace install::testing {
namespace {

SpecialHeader PackedHeader(uint8_t compression = 0x55) {
    SpecialHeader h;
    h.bytes = {6, 2, 0, compression, 0, 0, 0, 0};
    return h;
}

// UnpackFile gets the header as an argument besides the file that contains it, so both are built
// from the same compression value to keep them in agreement.
int Unpack(SpecialMachine& m, std::span<const uint8_t> stream, uint8_t compression = 0x55) {
    m.Put('A', "P.PAK", WithHeader(6, 2, 0, compression, stream));
    return UnpackFile(m.context(), "A:\\P.PAK", "C:\\OUT.DAT", PackedHeader(compression));
}

TEST(UnpackFile, EndCodeAloneGivesAnEmptyFile) {
    SpecialMachine m;
    // Code 0 ends the stream. It takes 12 bits, and the other four are padding.
    EXPECT_EQ(Unpack(m, Bytes{0x00, 0x00}), 1);
    EXPECT_EQ(m.Get('C', "OUT.DAT"), Bytes{});
}

TEST(UnpackFile, CodeNamingTheSlotStillOpen) {
    SpecialMachine m;
    // The bytes hold the codes 0x042, 0x101 and 0. A literal is its byte plus 1, so 0x042 is 'A'.
    // Code 257 names the slot being filled at that moment, which is the previous string plus its
    // own first character: "AA", for "AAA" in all.
    EXPECT_EQ(Unpack(m, Bytes{0x04, 0x21, 0x01, 0x00, 0x00}), 1);
    EXPECT_EQ(m.Get('C', "OUT.DAT"), ToBytes("AAA"));
    EXPECT_TRUE(m.BoxTexts().empty());
}

TEST(UnpackFile, PackedInputsComeBackByteForByte) {
    std::mt19937 rng(5);
    std::vector<Bytes> inputs;
    inputs.push_back(ToBytes("x"));
    inputs.push_back(Bytes(300000, 'z'));  // long runs: the longest strings
    Bytes mixed;
    for (int i = 0; i < 1500000; ++i) {
        // One byte in seven is random and the rest cycle through a short text, so new strings keep
        // forming. The generator's fixed seed makes every run the same.
        mixed.push_back(i % 7 == 0 ? static_cast<uint8_t>(rng())
                                   : static_cast<uint8_t>("abcab"[i % 5]));
    }
    inputs.push_back(mixed);  // the table fills and slots are reused many times over
    for (const Bytes& input : inputs) {
        SpecialMachine m;
        ASSERT_EQ(Unpack(m, instpack::PackStream(input)), 1);
        EXPECT_EQ(m.Get('C', "OUT.DAT"), input) << input.size();
    }
}

TEST(UnpackFile, UnknownCompressionIsError70BeforeTheInputIsOpened) {
    SpecialMachine m;
    SpecialHeader h = PackedHeader(0x56);
    // NONE.PAK does not exist, so opening the input first would give a different error. The
    // message shows the compression byte as the high half of a 16-bit value, 0x56 as 0x5600.
    EXPECT_EQ(UnpackFile(m.context(), "A:\\NONE.PAK", "C:\\OUT.DAT", h), 0);
    EXPECT_EQ(m.BoxTexts(),
              (std::vector<std::string>{"Cannot uncompress special file A:\\NONE.PAK: unknown "
                                        "compression type - 0x5600.   (INFO 70)"}));
    EXPECT_FALSE(m.Get('C', "OUT.DAT"));
}

struct BadStream {
    const char* what;
    Bytes stream;
};

class UnpackRefused : public ::testing::TestWithParam<BadStream> {};

// Error 67 naming the packed file, and no output left behind.
TEST_P(UnpackRefused, IsError67AndTheOutputIsDeleted) {
    SpecialMachine m;
    // An earlier file at the destination must not survive either: it is already lost when the
    // stream proves bad.
    m.Put('C', "OUT.DAT", "old contents");
    EXPECT_EQ(Unpack(m, GetParam().stream), 0);
    EXPECT_EQ(
        m.BoxTexts(),
        (std::vector<std::string>{"Improper header format in packed file A:\\P.PAK.   (INFO 67)"}));
    EXPECT_FALSE(m.Get('C', "OUT.DAT"));
}

Bytes SelfPrefixStream() {
    // 3,839 literals fill every slot; the next code names slot 257, the very slot it is given
    // (the oldest childless one), which makes 257 its own prefix; naming it again can never be
    // expanded.
    std::vector<int> codes(3839, 'q' + 1);
    codes.push_back(257);
    codes.push_back(257);
    // The stream does have its end code, so the refusal can only come from the entry that cannot
    // be expanded and not from an early end.
    codes.push_back(0);
    return CodeStream(codes);
}

// The what texts become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackRefused,
    ::testing::Values(BadStream{"NoStreamAtAll", {}},
                      BadStream{"EndsBeforeTheEndCode", CodeStream({'a' + 1, 'b' + 1, 258})},
                      BadStream{"PackedDataCutShort",
                                [] {
                                    // A valid stream cut in half loses its end code, along with
                                    // part of its data.
                                    Bytes s = instpack::PackStream(Bytes(5000, 'k'));
                                    s.resize(s.size() / 2);
                                    return s;
                                }()},
                      BadStream{"EntryThatIsItsOwnPrefix", SelfPrefixStream()}),
    [](const ::testing::TestParamInfo<BadStream>& info) { return std::string(info.param.what); });

TEST(UnpackFile, FullDiskIsError44AndTheOutputIsDeleted) {
    MachineOptions o;
    // The 200,000 bytes of output cannot fit into 10,000 free bytes, so the write fails partway
    // and the part already written has to be deleted.
    o.freeOnC = 10000;
    SpecialMachine m(o);
    Bytes input(200000);
    std::mt19937 rng(9);
    for (auto& b : input) {
        b = static_cast<uint8_t>(rng() % 16);
    }
    EXPECT_EQ(Unpack(m, instpack::PackStream(input)), 0);
    EXPECT_EQ(m.BoxTexts(), (std::vector<std::string>{"Insufficient disk space: Could not write "
                                                      "to file C:\\OUT.DAT.   (INFO 44)"}));
    EXPECT_FALSE(m.Get('C', "OUT.DAT"));
}

TEST(UnpackFile, CancelEndsSilentlyAndDeletesTheOutput) {
    // Runs 1 and 2 of the pump come before the two files are opened and run 3 comes during
    // decoding, so the three values cancel at three different stages.
    for (int cancelAt : {1, 2, 3}) {
        SpecialMachine m;
        m.cancelAfter = cancelAt;
        Bytes input(100000);
        for (std::size_t i = 0; i < input.size(); ++i) {
            input[i] = static_cast<uint8_t>(i * i % 253);  // many codes: the pump runs often
        }
        EXPECT_EQ(Unpack(m, instpack::PackStream(input)), 0) << cancelAt;
        EXPECT_TRUE(m.BoxTexts().empty()) << cancelAt;
        EXPECT_FALSE(m.Get('C', "OUT.DAT")) << cancelAt;
    }
}

TEST(UnpackFile, PumpRunsOncePer2049Codes) {
    SpecialMachine m;
    // These 6,147 literals bring exactly three runs of the pump; the end code after them does not
    // bring a fourth.
    std::vector<int> codes(2049 * 3, 'a' + 1);
    codes.push_back(0);
    EXPECT_EQ(Unpack(m, CodeStream(codes)), 1);
    EXPECT_EQ(m.pumps, 2 + 3);  // before opening each file, then once per 2,049 codes
}

TEST(UnpackFile, NoMemoryForTheTablesIsError46) {
    MachineOptions o;
    o.memoryLimit = 16384;
    SpecialMachine m(o);
    // The stream is a valid empty one, so the only thing that can fail is the memory for the
    // tables.
    EXPECT_EQ(Unpack(m, Bytes{0, 0}), 0);
    EXPECT_EQ(m.BoxTexts(), (std::vector<std::string>{"Insufficient memory.   (INFO 46)"}));
    EXPECT_FALSE(m.Get('C', "OUT.DAT"));
}

}  // namespace
}  // namespace install::testing
