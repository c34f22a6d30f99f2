// The copy engine: the transfer buffer, whole and header-less copies, appending, a disk that
// fills, a cancel during the copy, byte ranges and temporary directories.
#include <gtest/gtest.h>

#include <string>

#include "install/transfer/copy_engine.h"
#include "install/transfer/transfer_buffer.h"
#include "tests/install_control_copy/copy_machine.h"

namespace install {
namespace {

using testing::CopyMachine;
using testing::Info;

// Returns size bytes that look random but are the same on each call, taken from the top byte of a
// 32-bit linear congruential generator with a constant seed. A test can thus compute the expected
// bytes again, and a shorter pattern is a prefix of a longer one. Blocks that are swapped,
// repeated or lost show up in a comparison, which a file of one repeated byte would hide.
std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Supplies the context for a copy, with a pump callback that counts its calls and raises a cancel
// on demand. The callback captures this, so an Engine must stay where it was built. The count runs
// on over all copies made with the same Engine.
struct Engine {
    explicit Engine(CopyMachine& m)
        : context{m.state().script, m.state().transfer, [this] {
                      ++pumps;
                      // With cancelAfter at 2, calls 1 and 2 return 0 and call 3 returns 1; 0
                      // cancels at the first call and a negative value never does. Once set,
                      // cancel stays set.
                      if (cancelAfter >= 0 && pumps > cancelAfter) {
                          cancel = 1;
                      }
                      return cancel;
                  }} {}
    TransferContext context;
    int pumps = 0;
    int cancelAfter = -1;  // the pump call after which a cancel is requested
    uint16_t cancel = 0;
};

// Wishes up to 4096, zero and -1 included, get the whole static buffer; larger ones get a global
// block, capped at 32767. With the heap limited to 4096 bytes, a wish for 4097 falls back to the
// static buffer.
TEST(TransferBufferTest, SizesTheBufferToTheJobAndTheHeap) {
    struct Case {
        std::optional<std::size_t> memory;
        int32_t wanted;
        uint32_t size;
        bool global;
    } cases[] = {
        {std::nullopt, -1, 4096, false},       {std::nullopt, 0, 4096, false},
        {std::nullopt, 4096, 4096, false},     {std::nullopt, 4097, 4097, true},
        {std::nullopt, 100000, 32767, true},   {std::size_t{4096}, 4097, 4096, false},
        {std::size_t{20000}, 100000, 0, true},  // size is the heap's: checked below
    };
    for (const Case& c : cases) {
        testing::MachineOptions o;
        o.memoryLimit = c.memory;
        CopyMachine m(o);
        TransferState& t = m.state().transfer;
        std::span<std::byte> bytes;
        uint32_t size = AllocTransferBuffer(t, c.wanted, bytes);
        if (c.size != 0) {
            EXPECT_EQ(size, c.size) << c.wanted;
        } else {
            // How much a 20000-byte heap can give is left open, but the block must be larger than
            // the static buffer and within the limit.
            EXPECT_GT(size, 4096u);
            EXPECT_LE(size, 20000u);
        }
        EXPECT_EQ(bytes.size(), size);
        EXPECT_EQ(t.heldBlock != 0, c.global) << c.wanted;
        EXPECT_EQ(bytes.data() == t.staticBuffer.data(), !c.global);
        if (c.global) {
            // A second request while the block is held is refused and sets nothing.
            std::span<std::byte> second;
            EXPECT_EQ(AllocTransferBuffer(t, 50000, second), 0u);
            EXPECT_TRUE(second.empty());
        }
        ReleaseTransferBuffer(t);
        EXPECT_EQ(t.heldBlock, 0u);
        ReleaseTransferBuffer(t);  // nothing held: nothing happens
    }
}

TEST(TransferBufferTest, TheStaticBufferIsPageAligned) {
    CopyMachine m;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m.state().transfer.staticBuffer.data()) % 4096, 0u);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The header-less modes need a size of at least 8, since substr(8) throws on a
// shorter source, and AppendData needs destinationExists, since its expected result starts with
// the old bytes.
struct ModeCase {
    const char* name;
    CopyMode mode;
    std::size_t size;
    bool destinationExists;
};

class CopyModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(CopyModeTest, CopiesTheSourceExactly) {
    const ModeCase& c = GetParam();
    CopyMachine m;
    Engine e(m);
    const std::string source = Pattern(c.size);
    const std::string before = "existing destination bytes";
    m.Write("C/SRC/FILE.BIN", source);
    if (c.destinationExists) {
        m.Write("C/DST/FILE.BIN", before);
    } else {
        // A copy does not make a missing directory; it would be refused with box 41.
        std::filesystem::create_directories(m.Drive('C') / "DST");
    }
    ASSERT_EQ(CopyOneFile(e.context, "C:\\SRC\\FILE.BIN", "C:\\DST\\FILE.BIN", c.mode), 1);
    // CopyData and AppendData leave out the first 8 bytes. The append case gives 26 old bytes plus
    // 39992 new ones, 40018 in all, and the 8-byte source gives an empty file.
    std::string expected = c.mode == CopyWhole ? source : source.substr(8);
    if (c.mode == AppendData) {
        expected = before + expected;
    }
    EXPECT_EQ(m.Read("C/DST/FILE.BIN"), expected);
    EXPECT_TRUE(m.frontEnd().boxes.empty());
    EXPECT_EQ(m.state().transfer.heldBlock, 0u);
    EXPECT_GE(e.pumps, 2);
}

// The sizes lie on both sides of the 4096-byte static buffer. At no more than 32767 bytes a block,
// 200000 bytes take at least 7 blocks, so the joins between blocks are checked too.
INSTANTIATE_TEST_SUITE_P(Cases, CopyModeTest,
                         ::testing::Values(ModeCase{"WholeEmpty", CopyWhole, 0, false},
                                           ModeCase{"WholeSmall", CopyWhole, 100, false},
                                           ModeCase{"WholeOverExisting", CopyWhole, 5000, true},
                                           ModeCase{"WholeManyBlocks", CopyWhole, 200000, false},
                                           ModeCase{"DataOfEightBytes", CopyData, 8, false},
                                           ModeCase{"DataLarge", CopyData, 70001, true},
                                           ModeCase{"Append", AppendData, 40000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CopyEngineTest, FailuresToOpenAreReportedAndCreateNothing) {
    CopyMachine m;
    Engine e(m);
    m.Write("C/SRC.BIN", "12345678abc");
    EXPECT_EQ(CopyOneFile(e.context, "C:\\NONE.BIN", "C:\\OUT.BIN", CopyWhole), 0);
    EXPECT_EQ(CopyOneFile(e.context, "C:\\SRC.BIN", "C:\\NODIR\\OUT.BIN", CopyWhole), 0);
    EXPECT_EQ(CopyOneFile(e.context, "C:\\SRC.BIN", "C:\\OUT.BIN", AppendData), 0);
    EXPECT_EQ(m.BoxTexts(), (std::vector<std::string>{
                                Info("Could not open input file C:\\NONE.BIN for reading.", 40),
                                Info("Could not open file C:\\NODIR\\OUT.BIN for writing.", 41),
                                Info("Could not open file C:\\OUT.BIN for appending.", 42)}));
    EXPECT_FALSE(m.Exists("C/OUT.BIN"));
}

TEST(CopyEngineTest, AFullDiskIsReportedAndTheDestinationDeleted) {
    testing::MachineOptions o;
    // The limit alone makes no drive, so D: is also listed in extraDrives. The 120000-byte source
    // cannot fit in 50000 bytes.
    o.freeLimit['D'] = 50000;
    o.extraDrives = {'D'};
    CopyMachine m(o);
    Engine e(m);
    m.Write("C/BIG.BIN", Pattern(120000));
    m.Write("D/JOINED.BIN", "first part");
    EXPECT_EQ(CopyOneFile(e.context, "C:\\BIG.BIN", "D:\\BIG.BIN", CopyWhole), 0);
    EXPECT_FALSE(m.Exists("D/BIG.BIN"));
    EXPECT_EQ(CopyOneFile(e.context, "C:\\BIG.BIN", "D:\\JOINED.BIN", AppendData), 0);
    EXPECT_FALSE(m.Exists("D/JOINED.BIN"));  // the whole joined file is lost
    EXPECT_EQ(m.BoxTexts(),
              (std::vector<std::string>{
                  Info("Insufficient disk space: Could not write to file D:\\BIG.BIN.", 44),
                  Info("Insufficient disk space: Could not write to file D:\\JOINED.BIN.", 44)}));
    EXPECT_EQ(m.state().transfer.heldBlock, 0u);
    // The space is given back: a file that fits is copied whole.
    m.Write("C/SMALL.BIN", Pattern(40000));
    EXPECT_EQ(CopyOneFile(e.context, "C:\\SMALL.BIN", "D:\\SMALL.BIN", CopyWhole), 1);
    EXPECT_EQ(m.Read("D/SMALL.BIN"), Pattern(40000));
}

TEST(CopyEngineTest, ACancelAtAnyPumpStopsSilentlyAndDeletesTheDestination) {
    for (int cancelAfter : {0, 1, 2, 3, 6}) {
        CopyMachine m;
        Engine e(m);
        e.cancelAfter = cancelAfter;
        m.Write("C/BIG.BIN", Pattern(5 * 1024 * 1024));  // several blocks
        // The old file shows that a cancel does not bring the previous contents back: the
        // destination is gone even when the first pump already asked for the cancel.
        m.Write("C/OUT.BIN", "old");
        EXPECT_EQ(CopyOneFile(e.context, "C:\\BIG.BIN", "C:\\OUT.BIN", CopyWhole), 0)
            << cancelAfter;
        EXPECT_FALSE(m.Exists("C/OUT.BIN")) << cancelAfter;
        EXPECT_TRUE(m.frontEnd().boxes.empty());
        // The copy pumps once after opening the source and once before its first block, and
        // stops at the first request.
        EXPECT_EQ(e.pumps, std::max(cancelAfter + 1, 2)) << cancelAfter;
        EXPECT_EQ(m.state().transfer.heldBlock, 0u);
    }
}

TEST(CopyEngineTest, AHeldBufferRefusesTheCopyWithoutAMessageOrAFile) {
    CopyMachine m;
    Engine e(m);
    std::span<std::byte> held;
    // More than 4096 bytes means that a global block is now held; the static buffer would leave
    // heldBlock at 0. The 10000-byte source is too large for the static buffer as well, so its
    // copy has to ask for a second block.
    ASSERT_GT(AllocTransferBuffer(m.state().transfer, 10000, held), 4096u);
    m.Write("C/BIG.BIN", Pattern(10000));
    EXPECT_EQ(CopyOneFile(e.context, "C:\\BIG.BIN", "C:\\OUT.BIN", CopyWhole), 0);
    EXPECT_FALSE(m.Exists("C/OUT.BIN"));
    EXPECT_TRUE(m.frontEnd().boxes.empty());
    ReleaseTransferBuffer(m.state().transfer);
}

TEST(CopyEngineTest, ACopyOfAFileOntoItselfLeavesItAsItIs) {
    // However the destination names the source, the file keeps its bytes: a whole copy is
    // already done; a header-less copy or an append cannot be made in place and is refused.
    struct Case {
        const char* destination;
        CopyMode mode;
        int result;
        const char* box;
    } cases[] = {
        {"C:\\SRC\\FILE.BIN", CopyWhole, 1, nullptr},
        {"c:\\src\\file.bin", CopyWhole, 1, nullptr},
        {"C:\\SRC\\..\\SRC\\FILE.BIN", CopyWhole, 1, nullptr},
        {"C:\\SRC\\FILE.BIN", CopyData, 0, "Could not open file C:\\SRC\\FILE.BIN for writing."},
        {"C:\\SRC\\FILE.BIN", AppendData, 0,
         "Could not open file C:\\SRC\\FILE.BIN for appending."},
    };
    for (const Case& c : cases) {
        CopyMachine m;
        Engine e(m);
        const std::string data = Pattern(70000);
        m.Write("C/SRC/FILE.BIN", data);
        EXPECT_EQ(CopyOneFile(e.context, "C:\\SRC\\FILE.BIN", c.destination, c.mode), c.result)
            << c.destination << ' ' << c.mode;
        // Compared with == so that a failure does not print two strings of 70000 bytes. The
        // refused modes must find out about the clash before they truncate or extend the file.
        EXPECT_TRUE(m.Read("C/SRC/FILE.BIN") == data) << c.destination << ' ' << c.mode;
        if (c.box == nullptr) {
            EXPECT_TRUE(m.frontEnd().boxes.empty());
        } else {
            EXPECT_EQ(m.BoxTexts(),
                      std::vector<std::string>{Info(c.box, c.mode == CopyData ? 41 : 42)});
        }
        EXPECT_EQ(m.state().transfer.heldBlock, 0u);
    }
}

TEST(CopyBytesTest, CopiesCountBytesAndLeavesTheSourceCountBytesOn) {
    struct Case {
        int32_t start;
        int32_t count;
        int32_t copied;
    } cases[] = {{0, 0, 0}, {10, 5000, 5000}, {3, 99997, 99997}, {90000, 20000, 10000}};
    for (const Case& c : cases) {
        CopyMachine m;
        Engine e(m);
        const std::string source = Pattern(100000);
        m.Write("C/SRC.BIN", source);
        m.Write("C/DST.BIN", "head");
        dos::File in(dos::Open("C:\\SRC.BIN", dos::kRead));
        dos::File out(dos::Open("C:\\DST.BIN", dos::kReadWrite));
        dos::Seek(in.get(), c.start, dos::Whence::Begin);
        // CopyBytes writes at the current position, so the output is moved to its end to keep
        // "head".
        dos::Seek(out.get(), 0, dos::Whence::End);
        EXPECT_EQ(CopyBytes(e.context, "MEMBER", in.get(), out.get(), c.count), c.copied);
        // The position follows the count asked for, not the bytes copied: the last case copies the
        // 10000 bytes left after 90000, but ends at 110000, beyond the end of the file.
        EXPECT_EQ(dos::Seek(in.get(), 0, dos::Whence::Current), c.start + c.count);
        in.reset();
        out.reset();
        EXPECT_EQ(m.Read("C/DST.BIN"), "head" + source.substr(static_cast<std::size_t>(c.start),
                                                              static_cast<std::size_t>(c.copied)));
        EXPECT_TRUE(m.frontEnd().boxes.empty());
    }
}

TEST(CopyBytesTest, AFullDiskAndACancelReturnMinusOne) {
    testing::MachineOptions o;
    o.freeLimit['D'] = 1000;
    o.extraDrives = {'D'};
    CopyMachine m(o);
    Engine e(m);
    m.Write("C/SRC.BIN", Pattern(50000));
    {
        dos::File in(dos::Open("C:\\SRC.BIN", dos::kRead));
        dos::File out(dos::Create("D:\\OUT.BIN"));
        // The box names the string passed in, A.EXE, not the file D:\OUT.BIN behind the handle.
        EXPECT_EQ(CopyBytes(e.context, "A.EXE", in.get(), out.get(), 50000), -1);
    }
    EXPECT_EQ(m.BoxTexts(), std::vector<std::string>{Info(
                                "Insufficient disk space: Could not write to file A.EXE.", 44)});
    // The Engine has already counted the pumps of the first copy, so the limit is set from there
    // and the very next pump cancels.
    e.cancelAfter = e.pumps;
    {
        dos::File in(dos::Open("C:\\SRC.BIN", dos::kRead));
        dos::File out(dos::Create("C:\\OUT.BIN"));
        EXPECT_EQ(CopyBytes(e.context, "A.EXE", in.get(), out.get(), 50000), -1);
    }
    EXPECT_EQ(m.frontEnd().boxes.size(), 1u);
    EXPECT_EQ(m.state().transfer.heldBlock, 0u);
}

TEST(MakeTempDirectoryTest, MakesANewDirectoryAndStepsOverTakenNames) {
    CopyMachine m;
    std::string first;
    int n = MakeTempDirectory(m.state().script, 0, "INS", first);
    ASSERT_GE(n, 0);
    ASSERT_TRUE(dos::IsDirectory(first)) << first;
    EXPECT_EQ(first.substr(0, 12), "C:\\TEMP\\~INS");
    // C:\TEMP\~INS has 12 characters and the number adds four hexadecimal digits, so the last part
    // fills the 8 characters of a DOS name without an extension.
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(first.find('.'), std::string::npos);
    // Take the next names as files: the directory gets a number after them.
    char next[8];
    // The modulo wraps 65536 to 0000 and keeps the name at four digits. If n is 0x1A2F, the file
    // takes ~INS1A30 and the second directory must be ~INS1A31.
    std::snprintf(next, sizeof next, "%04X", (n + 1) % 0x10000);
    m.Write(std::string("C/TEMP/~INS") + next, "taken");
    std::string second;
    int k = MakeTempDirectory(m.state().script, 0, "INS", second);
    ASSERT_GE(k, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(dos::IsDirectory(second));
    // The kernel hands out numbers in sequence: n + 1 is taken by the file, so n + 2.
    EXPECT_EQ(k, (n + 2) % 0x10000) << second;
    EXPECT_TRUE(m.frontEnd().boxes.empty());
}

}  // namespace
}  // namespace install
