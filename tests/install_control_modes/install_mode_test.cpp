// The search for a previous installation (program file and WIN.INI section, ABORT and WARN)
// and the disk-space check with its minimal and re-installation questions.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "install/control/install_mode.h"
#include "install/script/directories.h"
#include "tests/install_control_modes/modes_machine.h"

namespace install::testing {
namespace {

// Builds the script's first section. The program file name goes in as the eighth quoted field, and
// the options follow unquoted as space-separated keywords, so a caller can pass several at once,
// such as "LOOK_FOR_EXE WARN". The blank line at the end lets the next section be appended
// directly.
std::string Application(std::string_view options, std::string_view exe = "VANTREL.EXE") {
    return "[application]\n(\"Vantrel\", \"Vantrel\", \"\", \"Vantrel 1.1\", \"\", \"\", \"\", \"" +
           std::string(exe) + "\", " + std::string(options) + ")\n\n";
}

// The smallest remainder of a script for the tests that concern only the search: one directory
// needing 10 bytes, and one diskette. Joined to Application() it is what ReadScript must accept
// before the search can run.
const char kOneDirectory[] =
    "[directory]\n"
    "(\"Prog\", \"&Program:\", \"\", \"C:\\VANTREL\", \"Copying...\", \"\", 10, 10, 0, 0, NONE)\n"
    "\n[diskette]\n(\"Disk 1\")\n";

// ---- Previous installation ----

struct PreviousCase {
    // Doubles as the suffix of the generated test's name, so it must be unique in the suite and
    // contain only letters, digits and underscores.
    const char* name;
    const char* options;
    const char* exeAt;   // where the program file lies (empty: nowhere)
    const char* winIni;  // C:\WINDOWS\WIN.INI (empty: none)
    // Queued even when no box is expected. This test does not check that the answer was used, so
    // in the silent cases IDOK is just a filler.
    int answer;          // the button pressed in the box, if one is shown
    // 1 when the installation may go on, 0 when it must end. With WARN, OK gives 1 and Cancel
    // gives 0; with ABORT a find gives 0 although the button pressed is OK.
    int result;
    // Reports the find itself and not the user's decision: ExeInSystemWarnCancel expects 1 here
    // together with a result of 0.
    uint16_t reinstall;
    std::string box;  // the one box expected (empty: none)
    // Compared only when a box is expected; the silent cases carry 0.
    unsigned style;
};

// The key line matters. A section heading with no keys under it does not count as an installation,
// which SectionWithoutKeysIsNoInstallation tests.
const char kSection[] = "[Vantrel]\nProgDir=C:\\OLD\n";

// GoogleTest finds this overload by argument-dependent lookup and then prints the case's name in
// failure messages instead of a dump of its bytes. It must stay in the same namespace as the
// struct.
void PrintTo(const PreviousCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviousTest : public ::testing::TestWithParam<PreviousCase> {};

// Lays out the simulated drive first, then reads the script, then runs the search once and
// compares its return value, the re-installation flag and the box shown. Each case builds its own
// machine, so no files or state carry over between cases.
TEST_P(PreviousTest, FindsAndAsks) {
    const PreviousCase& c = GetParam();
    ModesMachine m;
    // An empty string means the file is not created at all, which differs from creating an empty
    // one. WIN.INI below follows the same rule.
    if (*c.exeAt != '\0') {
        m.WriteFile('C', c.exeAt, "MZ");
    }
    if (*c.winIni != '\0') {
        m.WriteFile('C', "WINDOWS/WIN.INI", c.winIni);
    }
    // The streamed message is evaluated only when the assertion fails, so BoxTexts()[0] is not
    // touched after a successful read that showed no box.
    ASSERT_EQ(m.ReadScript(Application(c.options) + kOneDirectory), 1) << m.BoxTexts()[0];
    InstallerState& st = m.state();
    // Gives the caption a known value, so that the check below proves the box takes its caption
    // from the state.
    SetText(st.captionText, "Install Vantrel");
    m.frontEnd().answers = {c.answer};
    EXPECT_EQ(DetectPreviousInstallation(st, 0) ? 1 : 0, c.result);
    EXPECT_EQ(st.reinstallMode, c.reinstall);
    if (c.box.empty()) {
        EXPECT_TRUE(m.frontEnd().boxes.empty());
    } else {
        // Must be an ASSERT: it leaves the test before the lines below index an empty list.
        ASSERT_EQ(m.frontEnd().boxes.size(), 1u);
        EXPECT_EQ(m.frontEnd().boxes[0].box.text, c.box);
        EXPECT_EQ(m.frontEnd().boxes[0].box.caption, "Install Vantrel");
        EXPECT_EQ(m.frontEnd().boxes[0].box.style, c.style);
    }
}

// BoxText combines the wording with its message number, so a comparison with the shown text checks
// both. ABORT uses number 300 and announces the end of the installation.
const std::string kAbortExe = BoxText(
    "Error: A previous installation of Vantrel exists.  (A copy of VANTREL.EXE was found.)  "
    "Installation will now end.",
    300);
const std::string kWarnExe = BoxText(
    "Warning: A previous installation of Vantrel exists.  (A copy of VANTREL.EXE was found.)  "
    "A re-installation may cause existing files to be overwritten or deleted.",
    308);
// Shares number 308 with the program file's warning. Only the sentence in parentheses tells which
// of the two searches succeeded, so the full text has to be compared.
const std::string kWarnLabel = BoxText(
    "Warning: A previous installation of Vantrel exists.  (The Vantrel label was found in "
    "WIN.INI.)  A re-installation may cause existing files to be overwritten or deleted.",
    308);
// ABORT leaves no choice, hence the single OK button; WARN offers Cancel as the way out.
constexpr unsigned kHand = win::MB_OK | win::MB_ICONHAND;
constexpr unsigned kWarn = win::MB_OKCANCEL | win::MB_ICONEXCLAMATION;

// The cases fix three orders. The program file is found in the Windows, system and working
// directories but not elsewhere; a found file is reported before the WIN.INI label; and ABORT
// beats WARN when both are given. Two cases are easily confused: a find with neither ABORT nor
// WARN still sets the re-installation flag but shows nothing, while ABORT without a LOOK_FOR
// option finds nothing even though both the file and the section exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviousTest,
    ::testing::Values(PreviousCase{"ExeInWindowsAbort", "LOOK_FOR_EXE ABORT", "WINDOWS/VANTREL.EXE",
                                   "", win::IDOK, 0, 1, kAbortExe, kHand},
                      PreviousCase{"ExeInWorkingDirectoryWarnOk", "LOOK_FOR_EXE WARN",
                                   "VANTREL.EXE", "", win::IDOK, 1, 1, kWarnExe, kWarn},
                      PreviousCase{"ExeInSystemWarnCancel", "LOOK_FOR_EXE WARN",
                                   "WINDOWS/SYSTEM/VANTREL.EXE", "", win::IDCANCEL, 0, 1, kWarnExe,
                                   kWarn},
                      PreviousCase{"ExeElsewhereIsNotFound", "LOOK_FOR_EXE ABORT",
                                   "OTHER/VANTREL.EXE", "", win::IDOK, 1, 0, "", 0},
                      PreviousCase{"LabelWarnOk", "LOOK_FOR_NAME WARN", "", kSection, win::IDOK, 1,
                                   1, kWarnLabel, kWarn},
                      PreviousCase{"SectionWithoutKeysIsNoInstallation", "LOOK_FOR_NAME ABORT", "",
                                   "[Vantrel]\n\n[Other]\nKey=1\n", win::IDOK, 1, 0, "", 0},
                      PreviousCase{"NoSection", "LOOK_FOR_NAME ABORT", "", "[Other]\nKey=1\n",
                                   win::IDOK, 1, 0, "", 0},
                      PreviousCase{"ExeWinsOverLabelAndAbortOverWarn",
                                   "LOOK_FOR_EXE LOOK_FOR_NAME WARN ABORT", "VANTREL.EXE", kSection,
                                   win::IDOK, 0, 1, kAbortExe, kHand},
                      PreviousCase{"LabelWhenTheExeIsMissing", "LOOK_FOR_EXE LOOK_FOR_NAME WARN",
                                   "", kSection, win::IDOK, 1, 1, kWarnLabel, kWarn},
                      PreviousCase{"FoundWithoutAbortOrWarnSaysNothing", "LOOK_FOR_EXE",
                                   "VANTREL.EXE", "", win::IDOK, 1, 1, "", 0},
                      PreviousCase{"FileOnlyWithoutLookForExe", "ABORT", "VANTREL.EXE", kSection,
                                   win::IDOK, 1, 0, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Disk space ----

struct Dir {
    // The arguments run in a different order from the script's fields, with the rarely needed ones
    // last. {"C:\\A", 1000, 0, "NONE", 0, 200} is an install size of 1000, no minimal saving, the
    // runtime size taken from the install size, and a re-installation difference of 200.
    Dir(std::string p, uint32_t i, uint32_t m = 0, std::string o = "NONE", uint32_t r = 0,
        uint32_t diff = 0)
        : path(std::move(p)),
          install(i),
          min(m),
          options(std::move(o)),
          runtime(r),
          reinstallDiff(diff) {}
    std::string path;
    // Sizes of directories on one drive are added, and the sum can exceed 32 bits.
    // SumsDoNotWrapAround uses 2147483647 + 2147483647 + 2 = 4294967296, which would become 0 in a
    // uint32_t and seem to fit into 1000 free bytes.
    uint32_t install;
    // The bytes a minimal installation saves, not the bytes it needs. With install 1000 and min 1
    // the minimal installation needs 999, so 999 free bytes lead to question 307 and 998 to error
    // 313. NO_MIN_INSTALL makes the saving the directory's whole size, whatever stands here.
    uint32_t min;
    std::string options;
    uint32_t runtime;  // 0: as install
    // Subtracted from the need only when re-installing: 1000 with a difference of 200 fits into
    // 800 bytes. The minimal saving comes off what is left and stops at zero: 1000 - 900 = 100
    // does not fit into 50, but with a saving of 500 the minimal need is 0 and does.
    uint32_t reinstallDiff;
};

// The cases use designated initializers, which must follow the order of declaration, so moving a
// member here means reordering the cases as well. The defaults describe a first installation that
// fits and asks nothing, and a case names only what differs.
struct SpaceCase {
    const char* name{};
    std::vector<Dir> dirs{};
    // Free bytes by drive letter. A need equal to this number still fits.
    std::map<char, uint64_t> free{};
    uint16_t reinstall = 0;
    // The buttons pressed, in the order of the boxes. A 313 box takes no entry, and an entry left
    // over at the end fails the test.
    std::vector<int> answers{};
    // 1 goes on, 0 means there is not enough room or the user answered No, and 2 means Cancel or a
    // drive that cannot be queried. The last of these shows no box.
    int result = 1;
    uint16_t minimal = 0;
    std::vector<int> boxes{};          // the message numbers of the boxes, in order
    // The index of the first directory on the drive the box is about. For D:\A, C:\B, c:\C with C:
    // too small it is 1; the case of the drive letter makes no difference.
    int focus = -1;                    // -1: not tested
    std::string firstBox{};            // the first box's text, when given
    // A trailing slash makes a directory instead of a file. The paths are relative to the host
    // directory of C:, so "../D/B/OLD.TXT" reaches drive D: next to it.
    std::vector<const char*> files{};  // files made before the check (host paths on C:)
    // Entries only, as the test adds the [file] heading. The OVERWRITE cases need them because
    // such a directory counts as reclaimable only if a file listed for it is already there.
    const char* fileSection = "";
    bool runtime = false;
};

void PrintTo(const SpaceCase& c, std::ostream* os) {
    *os << c.name;
}

// Writes the sizes in the script's order: install, runtime, re-installation difference, minimal
// saving. An install size of 1000 with a difference of 200 and nothing else becomes "1000, 1000,
// 200, 0, NONE". A runtime size of 0 is replaced by the install size, so a case cannot ask for a
// real zero.
std::string DirectoryLine(const Dir& d, int i) {
    return "(\"D" + std::to_string(i) + "\", \"Dir " + std::to_string(i) + ":\", \"\", \"" +
           d.path + "\", \"Copying...\", \"\", " + std::to_string(d.install) + ", " +
           std::to_string(d.runtime == 0 ? d.install : d.runtime) + ", " +
           std::to_string(d.reinstallDiff) + ", " + std::to_string(d.min) + ", " + d.options +
           ")\n";
}

// The number of a box: the digits of its INFO suffix.
int BoxNumber(const std::string& text) {
    // Searches from the end because the number is a suffix. The 6 skips "(INFO " and stoi stops at
    // the first character that is not a digit, so "(INFO 313)" gives 313. A text without the
    // suffix gives -1, which matches no expected number.
    const std::size_t at = text.rfind("(INFO ");
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + 6));
}

class SpaceTest : public ::testing::TestWithParam<SpaceCase> {};

// Turns a case into a machine and a script, puts the state into the mode under test, then runs the
// check once. The numbers of the boxes, compared as a whole list, prove both which questions came
// and their order.
TEST_P(SpaceTest, ComparesEachDriveAndAsks) {
    const SpaceCase& c = GetParam();
    MachineOptions options;
    options.freeLimit = c.free;
    // Drive D: exists in every case, whereas Q: is not set up; ADriveThatCannotBeQueriedEnds
    // depends on that.
    options.extraDrives = {'D'};
    options.runtime = c.runtime;
    // The options must be complete here, since the machine receives them when it is constructed.
    ModesMachine m(options);
    for (const char* f : c.files) {
        if (std::string_view(f).back() == '/') {
            std::filesystem::create_directories(m.Drive('C') / f);
        } else {
            m.WriteFile('C', f, "old");
        }
    }
    std::string script = Application("NONE") + "[directory]\n";
    // The position in the list becomes the directory's index in the script, and that index is what
    // the focus expectation refers to.
    for (std::size_t i = 0; i < c.dirs.size(); ++i) {
        script += DirectoryLine(c.dirs[i], static_cast<int>(i));
    }
    script += "\n[diskette]\n(\"Disk 1\")\n";
    if (*c.fileSection != '\0') {
        script += std::string("\n[file]\n") + c.fileSection;
    }
    ASSERT_EQ(m.ReadScript(script), 1) << m.BoxTexts()[0];
    InstallerState& st = m.state();
    SetText(st.captionText, "Install Vantrel");
    // Set directly, without running the search for a previous installation, so the two checks are
    // tested independently.
    st.reinstallMode = c.reinstall;
    st.runtimeMode = c.runtime ? 1 : 0;
    // Starting from 1 makes an expected 0 meaningful: it shows that the check resets the flag and
    // does not merely leave it alone.
    st.minimalMode = 1;  // cleared by the check
    // A directory marked NEW_OPTIONAL_NO stands for one left out in the Options dialog.
    DirectoryRecord d;
    // The loop ends when GetDirectory finds no record at the index. The change is made in the
    // local record d, so it reaches the script only through PutDirectory.
    for (int i = 0; GetDirectory(st.script, d, i); ++i) {
        if (d.Options.has(DirOption::NewOptionalNo)) {
            d.OptionalState = 2;
            PutDirectory(st.script, d, i);
        }
    }
    m.frontEnd().answers.assign(c.answers.begin(), c.answers.end());
    // Higher than any index the cases use, so a check that fails to set the focus is noticed
    // wherever the focus is tested.
    uint16_t focus = 99;
    EXPECT_EQ(static_cast<int>(CheckDiskSpace(st, 0, focus)), c.result);
    EXPECT_EQ(st.minimalMode, c.minimal);
    std::vector<int> numbers;
    for (const auto& b : m.frontEnd().boxes) {
        numbers.push_back(BoxNumber(b.box.text));
        EXPECT_EQ(b.box.caption, "Install Vantrel");
    }
    EXPECT_EQ(numbers, c.boxes);
    if (c.focus >= 0) {
        EXPECT_EQ(focus, c.focus);
    }
    if (!c.firstBox.empty()) {
        // Stops the test before boxes[0] is read from an empty list.
        ASSERT_FALSE(m.frontEnd().boxes.empty());
        EXPECT_EQ(m.frontEnd().boxes[0].box.text, c.firstBox);
    }
    // An answer still queued means that an expected question was not asked.
    EXPECT_TRUE(m.frontEnd().answers.empty()) << "questions not asked";
}

// The final refusal, used when neither a minimal installation nor reclaimed files can help. It
// takes precedence over questions: with C: ready for 307 and D: hopeless, only this box for D:
// appears.
const std::string k313C =
    BoxText("There is not enough disk space on Drive C: to install Vantrel.", 313);
const std::string k313D =
    BoxText("There is not enough disk space on Drive D: to install Vantrel.", 313);
// Asked when the minimal installation fits and no space can be reclaimed on the drive. Yes
// switches to minimal mode.
const std::string k307C = BoxText(
    "There is not enough disk space on Drive C: to fully install this application, though a "
    "minimal installation will fit.  Is this OK?",
    307);
const std::string k307D = BoxText(
    "There is not enough disk space on Drive D: to fully install this application, though a "
    "minimal installation will fit.  Is this OK?",
    307);
// Asked when a drive has reclaimable files and the minimal need is strictly below the free space:
// 1000 - 100 = 900 against 901. Yes tries the full installation; No leads to question 303, which
// offers the minimal one.
const std::string k304C = BoxText(
    "There is sufficient disk space on Drive C: for a minimal installation.  However, for a "
    "re-installation, existing files might be deleted and/or overwritten and a full installation "
    "might be possible.  Do you want to try a full installation?",
    304);
// Asked when reclaimable files exist but even the minimal need is not below the free space.
// Equality belongs here, unlike in the 307 case: 900 needed with 900 free gives 306. After Yes,
// question 305 follows only if there is a minimal saving to offer.
const std::string k306C = BoxText(
    "There is insufficient disk space on Drive C: to install Vantrel.  However, for a "
    "re-installation, existing files might be deleted and/or overwritten and an installation "
    "might be possible.  Do you want to try to install?",
    306);

constexpr int Y = win::IDYES, N = win::IDNO, C = win::IDCANCEL;
const char kDeleteRule[] = "DELETE";

// A re-installation's directory that holds a file and is emptied: reclaimable.
Dir Reclaimable(std::string path, uint32_t install, uint32_t min) {
    // The option alone is not enough. The case must also set reinstall to 1 and put a file into
    // the directory; without either one, the same sizes lead to 307 instead of 304.
    return Dir(std::move(path), install, min, kDeleteRule);
}

// Where drives differ, one question covers them all, and the cases named after states fix which
// one wins. A drive needing 307 overrides an earlier one needing 304, and the box and focus move
// to the later drive. A drive needing 306 keeps its place when a later one needs only 304. The
// DELETE and OVERWRITE cases come in pairs that differ in one detail: DELETE_SUB counts a
// subdirectory where DELETE ignores it, and OVERWRITE counts only a listed file that exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpaceTest,
    ::testing::Values(
        SpaceCase{
            .name = "ExactlyTheFreeBytesFits", .dirs = {{"C:\\A", 1000}}, .free = {{'C', 1000}}},
        SpaceCase{.name = "OneByteShortWithoutSavingIs313",
                  .dirs = {{"C:\\A", 1001}},
                  .free = {{'C', 1000}},
                  .result = 0,
                  .boxes = {313},
                  .focus = 0,
                  .firstBox = k313C},
        SpaceCase{.name = "MinimalExactlyFitsAsks307Yes",
                  .dirs = {{"C:\\A", 1000, 1}},
                  .free = {{'C', 999}},
                  .answers = {Y},
                  .result = 1,
                  .minimal = 1,
                  .boxes = {307},
                  .focus = 0,
                  .firstBox = k307C},
        SpaceCase{.name = "Minimal307No",
                  .dirs = {{"C:\\A", 1000, 1}},
                  .free = {{'C', 999}},
                  .answers = {N},
                  .result = 0,
                  .boxes = {307},
                  .focus = 0},
        SpaceCase{.name = "Minimal307Cancel",
                  .dirs = {{"C:\\A", 1000, 1}},
                  .free = {{'C', 999}},
                  .answers = {C},
                  .result = 2,
                  .boxes = {307}},
        SpaceCase{.name = "MinimalOneByteShortIs313",
                  .dirs = {{"C:\\A", 1000, 1}},
                  .free = {{'C', 998}},
                  .result = 0,
                  .boxes = {313},
                  .focus = 0},
        SpaceCase{.name = "TwoDirectoriesOnOneDriveAddUpAndFocusTheFirst",
                  .dirs = {{"D:\\A", 10}, {"C:\\B", 600}, {"c:\\C", 600}},
                  .free = {{'C', 1000}, {'D', 1000}},
                  .result = 0,
                  .boxes = {313},
                  .focus = 1,
                  .firstBox = k313C},
        SpaceCase{.name = "NoMinInstallSavesTheWholeSize",
                  .dirs = {{"C:\\A", 500}, {"C:\\B", 500, 0, "NO_MIN_INSTALL"}},
                  .free = {{'C', 500}},
                  .answers = {Y},
                  .result = 1,
                  .minimal = 1,
                  .boxes = {307},
                  .focus = 0},
        SpaceCase{.name = "ExcludedDirectoryAddsNothing",
                  .dirs = {{"C:\\A", 500}, {"C:\\B", 90000, 0, "NEW_OPTIONAL_NO"}},
                  .free = {{'C', 500}}},
        SpaceCase{.name = "RuntimeSizeInRuntimeMode",
                  .dirs = {{"C:\\A", 90000, 0, "NONE", 400}},
                  .free = {{'C', 400}},
                  .runtime = true},
        SpaceCase{.name = "NoRuntimeDirectoryLeftOutInRuntimeMode",
                  .dirs = {{"C:\\A", 400}, {"C:\\B", 900, 0, "NO_RUNTIME"}},
                  .free = {{'C', 400}},
                  .runtime = true},
        SpaceCase{.name = "ReinstallSubtractsItsDifference",
                  .dirs = {{"C:\\A", 1000, 0, "NONE", 0, 200}},
                  .free = {{'C', 800}},
                  .reinstall = 1},
        SpaceCase{.name = "ReinstallDifferenceOnlyWhenReinstalling",
                  .dirs = {{"C:\\A", 1000, 0, "NONE", 0, 200}},
                  .free = {{'C', 800}},
                  .result = 0,
                  .boxes = {313}},
        SpaceCase{.name = "NoReinstallDirectoryLeftOutWhenReinstalling",
                  .dirs = {{"C:\\A", 400}, {"C:\\B", 900, 0, "NO_REINSTALL"}},
                  .free = {{'C', 400}},
                  .reinstall = 1},
        SpaceCase{.name = "ReclaimableThatFitsAsksNothing",
                  .dirs = {Reclaimable("C:\\A", 1000, 1)},
                  .free = {{'C', 1000}},
                  .reinstall = 1,
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "Reclaimable304Yes",
                  .dirs = {Reclaimable("C:\\A", 1000, 100)},
                  .free = {{'C', 901}},
                  .reinstall = 1,
                  .answers = {Y},
                  .result = 1,
                  .boxes = {304},
                  .focus = 0,
                  .firstBox = k304C,
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "Reclaimable304NoThen303Yes",
                  .dirs = {Reclaimable("C:\\A", 1000, 100)},
                  .free = {{'C', 901}},
                  .reinstall = 1,
                  .answers = {N, Y},
                  .result = 1,
                  .minimal = 1,
                  .boxes = {304, 303},
                  .focus = 0,
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "Reclaimable303No",
                  .dirs = {Reclaimable("C:\\A", 1000, 100)},
                  .free = {{'C', 901}},
                  .reinstall = 1,
                  .answers = {N, N},
                  .result = 0,
                  .boxes = {304, 303},
                  .focus = 0,
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "Reclaimable303Cancel",
                  .dirs = {Reclaimable("C:\\A", 1000, 100)},
                  .free = {{'C', 901}},
                  .reinstall = 1,
                  .answers = {N, C},
                  .result = 2,
                  .boxes = {304, 303},
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "ReclaimableMinimalEqualToFreeIs306ThenSubsetYes",
                  .dirs = {Reclaimable("C:\\A", 1000, 100)},
                  .free = {{'C', 900}},
                  .reinstall = 1,
                  .answers = {Y, Y},
                  .result = 1,
                  .minimal = 1,
                  .boxes = {306, 305},
                  .focus = 0,
                  .firstBox = k306C,
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "Subset305NoIsAFullInstallation",
                  .dirs = {Reclaimable("C:\\A", 1000, 100)},
                  .free = {{'C', 900}},
                  .reinstall = 1,
                  .answers = {Y, N},
                  .result = 1,
                  .boxes = {306, 305},
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "Subset305Cancel",
                  .dirs = {Reclaimable("C:\\A", 1000, 100)},
                  .free = {{'C', 900}},
                  .reinstall = 1,
                  .answers = {Y, C},
                  .result = 2,
                  .boxes = {306, 305},
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "Reclaimable306No",
                  .dirs = {Reclaimable("C:\\A", 1000, 100)},
                  .free = {{'C', 900}},
                  .reinstall = 1,
                  .answers = {N},
                  .result = 0,
                  .boxes = {306},
                  .focus = 0,
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "Reclaimable306Cancel",
                  .dirs = {Reclaimable("C:\\A", 1000, 100)},
                  .free = {{'C', 900}},
                  .reinstall = 1,
                  .answers = {C},
                  .result = 2,
                  .boxes = {306},
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "Reclaimable306WithoutSavingGoesOnWithout305",
                  .dirs = {Reclaimable("C:\\A", 1000, 0)},
                  .free = {{'C', 10}},
                  .reinstall = 1,
                  .answers = {Y},
                  .result = 1,
                  .boxes = {306},
                  .focus = 0,
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "EmptyDeleteDirectoryIsNotReclaimable",
                  .dirs = {Reclaimable("C:\\A", 1000, 100)},
                  .free = {{'C', 901}},
                  .reinstall = 1,
                  .answers = {Y},
                  .result = 1,
                  .minimal = 1,
                  .boxes = {307},
                  .focus = 0},
        SpaceCase{.name = "OutsideAReinstallationNothingIsReclaimed",
                  .dirs = {Reclaimable("C:\\A", 1000, 100)},
                  .free = {{'C', 901}},
                  .answers = {Y},
                  .result = 1,
                  .minimal = 1,
                  .boxes = {307},
                  .focus = 0,
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "DeleteSubCountsASubdirectory",
                  .dirs = {{"C:\\A", 1000, 100, "DELETE_SUB"}},
                  .free = {{'C', 901}},
                  .reinstall = 1,
                  .answers = {Y},
                  .result = 1,
                  .boxes = {304},
                  .focus = 0,
                  .files = {"A/SUB/"}},
        SpaceCase{.name = "DeleteRuleIgnoresASubdirectory",
                  .dirs = {{"C:\\A", 1000, 100, "DELETE"}},
                  .free = {{'C', 901}},
                  .reinstall = 1,
                  .answers = {Y},
                  .result = 1,
                  .minimal = 1,
                  .boxes = {307},
                  .focus = 0,
                  .files = {"A/SUB/"}},
        SpaceCase{.name = "OverwriteOfAFileThatExists",
                  .dirs = {{"C:\\A", 1000, 100, "OVERWRITE"}},
                  .free = {{'C', 901}},
                  .reinstall = 1,
                  .answers = {Y},
                  .result = 1,
                  .boxes = {304},
                  .focus = 0,
                  .files = {"A/PROG.EXE"},
                  .fileSection = "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n"},
        SpaceCase{.name = "OverwriteOfAFileThatDoesNotExist",
                  .dirs = {{"C:\\A", 1000, 100, "OVERWRITE"}},
                  .free = {{'C', 901}},
                  .reinstall = 1,
                  .answers = {Y},
                  .result = 1,
                  .minimal = 1,
                  .boxes = {307},
                  .focus = 0,
                  .files = {"A/OTHER.EXE"},
                  .fileSection = "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n"},
        SpaceCase{.name = "OverwriteSubLooksInTheSubdirectories",
                  .dirs = {{"C:\\A", 1000, 100, "OVERWRITE_SUB"}},
                  .free = {{'C', 901}},
                  .reinstall = 1,
                  .answers = {Y},
                  .result = 1,
                  .boxes = {304},
                  .focus = 0,
                  .files = {"A/HELP/PROG.HLP"},
                  .fileSection = "(0, 0, \"PROG.HLP\", \"HELP\\PROG.HLP\", NONE)\n"},
        SpaceCase{.name = "State3OverridesState1AndNamesItsDrive",
                  .dirs = {Reclaimable("C:\\A", 1000, 100), {"D:\\B", 1000, 1}},
                  .free = {{'C', 901}, {'D', 999}},
                  .reinstall = 1,
                  .answers = {Y},
                  .result = 1,
                  .minimal = 1,
                  .boxes = {307},
                  .focus = 1,
                  .firstBox = k307D,
                  .files = {"A/OLD.TXT"}},
        SpaceCase{.name = "State2IsNotLoweredToState1",
                  .dirs = {Reclaimable("C:\\A", 1000, 100), Reclaimable("D:\\B", 1000, 100)},
                  .free = {{'C', 900}, {'D', 901}},
                  .reinstall = 1,
                  .answers = {N},
                  .result = 0,
                  .boxes = {306},
                  .focus = 0,
                  .files = {"A/OLD.TXT", "../D/B/OLD.TXT"}},
        SpaceCase{.name = "A313AfterAQuestionStateStillEndsTheCheck",
                  .dirs = {{"C:\\A", 1000, 1}, {"D:\\B", 1000}},
                  .free = {{'C', 999}, {'D', 10}},
                  .result = 0,
                  .boxes = {313},
                  .focus = 1,
                  .firstBox = k313D},
        SpaceCase{.name = "ADriveThatCannotBeQueriedEnds",
                  .dirs = {{"Q:\\A", 10}},
                  .free = {},
                  .result = 2},
        SpaceCase{.name = "SavingLargerThanTheNeedLeavesNothingToNeed",
                  .dirs = {{"C:\\A", 1000, 500, "NONE", 0, 900}},
                  .free = {{'C', 50}},
                  .reinstall = 1,
                  .answers = {Y},
                  .result = 1,
                  .minimal = 1,
                  .boxes = {307},
                  .focus = 0},
        SpaceCase{.name = "SumsDoNotWrapAround",
                  .dirs = {{"C:\\A", 2147483647}, {"C:\\B", 2147483647}, {"C:\\C", 2}},
                  .free = {{'C', 1000}},
                  .result = 0,
                  .boxes = {313},
                  .focus = 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the box styles, which the parameterized test does not compare. One run reaches both kinds
// of default button, since 306 is followed by 305.
TEST(SpaceQuestionTest, QuestionsUseNoAsDefaultAndTheSubsetQuestionYes) {
    ModesMachine m(MachineOptions{.freeLimit = {{'C', 900}}});
    // Makes the directory reclaimable; in an empty one the same sizes would not lead to 306.
    m.WriteFile('C', "A/OLD.TXT", "old");
    ASSERT_EQ(m.ReadScript(Application("NONE") + "[directory]\n" +
                           DirectoryLine(Reclaimable("C:\\A", 1000, 100), 0) +
                           "\n[diskette]\n(\"Disk 1\")\n"),
              1);
    InstallerState& st = m.state();
    st.reinstallMode = 1;
    // Yes to 306 is needed to reach 305. No to 305 chooses the full installation and is not a
    // refusal, so the result is still 1.
    m.frontEnd().answers = {win::IDYES, win::IDNO};
    uint16_t focus = 0;
    EXPECT_EQ(static_cast<int>(CheckDiskSpace(st, 0, focus)), 1);
    ASSERT_EQ(m.frontEnd().boxes.size(), 2u);
    // The second button is No, so pressing Enter does not agree to a step that may delete or
    // overwrite files.
    EXPECT_EQ(m.frontEnd().boxes[0].box.style,
              win::MB_YESNOCANCEL | win::MB_ICONQUESTION | win::MB_DEFBUTTON2);
    // Here the first button, Yes, is the default, so Enter selects the minimal subset, which is
    // the smaller demand on the disk.
    EXPECT_EQ(m.frontEnd().boxes[1].box.style,
              win::MB_YESNOCANCEL | win::MB_ICONQUESTION | win::MB_DEFBUTTON1);
    EXPECT_EQ(m.frontEnd().boxes[1].box.text,
              BoxText("Install the minimal subset of Vantrel files?  Select Yes to try a minimal "
                      "installation, No to try a full installation.",
                      305));
}

}  // namespace
}  // namespace install::testing
