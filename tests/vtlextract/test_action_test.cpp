// --test of generated damaged sets: each kind of damage found with its reason, the record and
// diskette it belongs to, and the exit status; nothing written beside the diskettes.
#include "tests/vtlextract/set_fixture.h"

namespace vtlextract::testing {
namespace {

void Truncate(const fs::path& file, std::uintmax_t size) {
    fs::resize_file(file, size);
}

// One way to damage the copied set, and the first problem it must give. The paths in disks count
// from 0 but diskette from 1, so d[2] goes with 3.
struct Damage {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so each case works from disks
    // alone.
    void (*apply)(const std::vector<fs::path>& disks);
    int record;
    int diskette;  // from 1
    const char* reason;
};

const Damage kDamages[] = {
    {"a file missing on its diskette",
     [](const std::vector<fs::path>& d) { fs::remove(d[2] / "VNOTES.HLP"); }, 11, 3,
     "missing on diskette 3"},
    {"a packed stream cut short",
     [](const std::vector<fs::path>& d) { Truncate(d[0] / "VNOTES.PAK", 20); }, 1, 1,
     "Improper header format in packed file A:\\VNOTES.PAK.   (INFO 67)"},
    {"a list archive's last member cut short",
     [](const std::vector<fs::path>& d) {
         // The new length is derived from the present one, so the cut stays at the tail if the
         // sample's archive changes size.
         Truncate(d[0] / "DOCS.ARC", fs::file_size(d[0] / "DOCS.ARC") - 20);
     },
     2, 1, "Improper header format in packed file A:\\DOCS.ARC.   (INFO 67)"},
    {"split segments out of order",
     [](const std::vector<fs::path>& d) {
         // The swap goes through a third name because a rename onto an existing file replaces it;
         // afterwards WORDS.S1 holds the second segment.
         fs::rename(d[1] / "WORDS.S1", d[1] / "WORDS.TMP");
         fs::rename(d[1] / "WORDS.S2", d[1] / "WORDS.S1");
         fs::rename(d[1] / "WORDS.TMP", d[1] / "WORDS.S2");
     },
     4, 2, "Split file segment WORDS.S1 received out of sequence.   (INFO 71)"},
    {"a special file of an unknown type",
     [](const std::vector<fs::path>& d) {
         // Only byte 1 changes and the length stays, so the run fails on the type: the 9 comes
         // back as 0x9 in the reason.
         std::string bytes = ReadFile(d[2] / "CARDS.PFA");
         bytes[1] = 9;
         WriteFile(d[2] / "CARDS.PFA", bytes);
     },
     10, 3, "unknown file type - 0x9.   (INFO 69)"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description instead of
// its raw bytes.
void PrintTo(const Damage& damage, std::ostream* os) {
    *os << damage.what;
}

class TestActionTest : public SetTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(TestActionTest, EachDamageIsFoundWithItsReason) {
    const Damage& damage = GetParam();
    const std::vector<std::string> disks = CopyOfSample("set");
    std::vector<fs::path> paths(disks.begin(), disks.end());
    damage.apply(paths);
    // Taken after the damage, so the comparison below shows only what the run itself changed.
    const auto before = Tree(root_ / "set");

    std::vector<std::string> args = {"--test"};
    args.insert(args.end(), disks.begin(), disks.end());
    int status = -1;
    const nlohmann::json doc = Json(args, &status);
    // Json may give a discarded value; stopping here keeps the lookups below from working on it.
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(doc["good"].get<bool>());
    ASSERT_FALSE(doc["problems"].empty());
    const nlohmann::json& p = doc["problems"][0];
    EXPECT_EQ(p["record"], damage.record);
    EXPECT_EQ(p["diskette"], damage.diskette);
    EXPECT_NE(p["reason"].get<std::string>().find(damage.reason), std::string::npos) << p["reason"];
    // The records before the damaged one are read whole.
    for (const nlohmann::json& f : doc["files"]) {
        if (f["record"].get<int>() < damage.record) {
            EXPECT_GT(f["size"].get<uint64_t>(), 0u);
        }
    }
    EXPECT_EQ(Tree(root_ / "set"), before);

    // The text form says the same on one line, and the undamaged sample passes.
    const vt::testing::ProgramResult text = Extract(args);
    // Json put its flag into a copy, so args still asks for the text form.
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find(damage.reason), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(Damages, TestActionTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             // Test names cannot hold the spaces of what, so the index names the
                             // case, from Damage0 on.
                             return "Damage" + std::to_string(info.index);
                         });

class TestGoodSetTest : public SetTest {};

TEST_F(TestGoodSetTest, TheSamplePassesAndItsStagingDirectoryIsGone) {
    const fs::path tmp = root_ / "tmp";
    fs::create_directories(tmp);
    std::vector<std::string> args = {"--test"};
    for (const std::string& d : SampleDisks()) {
        args.push_back(d);
    }
    // Called directly because Extract has no parameter for the environment. With TMPDIR set to a
    // directory that starts empty, the loop below sees only what this run left.
    const vt::testing::ProgramResult r =
        vt::testing::RunProgram(VTLEXTRACT_BINARY, args, root_, root_, {{"TMPDIR", tmp.string()}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("15 files, 72362 bytes read, 0 problems"), std::string::npos) << r.out;
    // The staging directory is gone (the platform's own run-time directory may stay).
    for (const auto& e : fs::directory_iterator(tmp)) {
        EXPECT_FALSE(e.path().filename().string().starts_with("vtlextract")) << e.path();
    }
}

}  // namespace
}  // namespace vtlextract::testing
