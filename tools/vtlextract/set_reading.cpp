/*
 * Runs an installer's script against a machine of its own, so that the files land on a staging
 * drive, and records what was installed and what failed. ReadSet builds the machine and hands over
 * to SetReader, whose Run reads the script, then the directories, then installs the file records
 * in order. A transfer reports finished files back through FileInstalled, which knows the record
 * only from atHand_, so InstallRecord fills that first. Failures of a transfer become problems
 * worded from the boxes ReasonRecorder kept. A split file spans several records, and the join
 * state carries over between them.
 */
#include "tools/vtlextract/set_reading.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <map>
#include <memory>
#include <utility>

#include "install/resources/resources.h"
#include "install/script/directories.h"
#include "install/script/diskettes.h"
#include "install/script/files.h"
#include "install/script/script_reader.h"
#include "install/script/text.h"
#include "install/transfer/copy_engine.h"
#include "install/transfer/matching_files.h"
#include "install/transfer/special_files.h"
#include "install/transfer/split_files.h"
#include "platform/ascii/ascii_case.h"
#include "platform/frontend/frontend.h"
#include "platform/machine/machine.h"
#include "tools/vtlextract/sha256.h"

namespace vtlextract {

namespace {

// Set by RequestStop and polled before each record and by the transfer's pump. A volatile
// sig_atomic_t is what a signal handler may write, so the request can come from one.
volatile std::sig_atomic_t stopRequested = 0;

// Stands in for the person: every box the installer shows is kept as the reason of the
// problem at hand and answered with its default button; nothing is ever waited for.
class ReasonRecorder : public frontend::FrontEnd {
  public:
    int AnswerBox(const frontend::BoxRequest& box) override {
        texts_.push_back(box.text);
        return win::IDOK;
    }
    frontend::WaitAnswer Wait(const frontend::WaitRequest&) override {
        return frontend::WaitAnswer::End;
    }
    // The texts shown since the last call, joined.
    std::string Take() {
        // Handing the texts out also clears them, so a text ends up in one reason only. The result
        // is empty when no box was shown, which InstallRecord uses to choose a wording of its own.
        std::string joined;
        for (const std::string& t : texts_) {
            if (!joined.empty()) {
                joined += " / ";
            }
            joined += t;
        }
        texts_.clear();
        return joined;
    }

  private:
    std::vector<std::string> texts_;
};

// Files written through to the disk at once: well within the handles a machine has.
constexpr std::size_t kFlushedTogether = 32;

std::string StagingDirectory(int number) {
    return std::string{kStagingDrive} + ":\\D" + std::to_string(number);
}

std::string FolderName(const SetDirectory& d) {
    // The folder becomes one path component on the host, so separators, colons and every byte
    // outside the listed ASCII characters turn into an underscore: "Notes/Help" becomes
    // "Notes_Help".
    std::string folder = d.key.empty() ? d.label : d.key;
    for (char& c : folder) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_' || c == '.';
        if (!plain) {
            c = '_';
        }
    }
    // Windows drops trailing spaces and dots from a name, so they go here already. A name such as
    // ".." is emptied by this and falls back to the directory's number, "DIR3" for number 3, which
    // keeps it from naming the parent directory.
    while (!folder.empty() && (folder.back() == ' ' || folder.back() == '.')) {
        folder.pop_back();
    }
    if (folder.empty() || folder.find_first_not_of('.') == std::string::npos) {
        folder = "DIR" + std::to_string(d.number);
    }
    return folder;
}

std::string ShownLabel(std::string_view label) {
    std::string shown;
    for (char c : label) {
        if (c != '&') {
            shown += c;
        }
    }
    while (!shown.empty() && (shown.back() == ':' || shown.back() == ' ')) {
        shown.pop_back();
    }
    return shown;
}

std::string_view LastName(std::string_view spec) {
    const std::size_t cut = spec.find_last_of("\\/:");
    return cut == std::string_view::npos ? spec : spec.substr(cut + 1);
}

// The directories a destination needs, made as the installer makes them: the whole destination
// for a wildcard source with a directory part, else the part before its last name.
bool MakeDestinationDirectories(const install::FileRecord& f, const std::string& destination) {
    // dest is the script's own text and decides which case applies; destination is the same text
    // behind the staging directory and is what gets made. A bare file name needs nothing, because
    // Run has already made the staging directories.
    std::string_view dest = install::Text(f.Dest);
    std::string directory;
    if (install::HasWildcard(LastName(install::Text(f.Source))) && !dest.empty()) {
        directory = destination;
    } else if (dest.find('\\') != std::string_view::npos) {
        directory = destination.substr(0, destination.rfind('\\'));
    } else {
        return true;
    }
    while (!directory.empty() && directory.back() == '\\') {
        directory.pop_back();
    }
    // The search starts at 3 to step over the drive and its root, then makes one level at a time,
    // since a parent must exist before its child: "X:\D0\HELP\EN" makes X:\D0, X:\D0\HELP and, in
    // the npos round, the whole path. Existing directories are passed over.
    for (std::size_t at = directory.find('\\', 3);; at = directory.find('\\', at + 1)) {
        const std::string part = directory.substr(0, at);
        if (!dos::IsDirectory(part) && !dos::MakeDirectory(part)) {
            return false;
        }
        if (at == std::string::npos) {
            return true;
        }
    }
}

struct SourceDate {
    uint16_t date = 0;
    uint16_t time = 0;
};

std::optional<SourceDate> DateOf(std::string_view path) {
    dos::FindData found;
    if (dos::FindFirst(path, 0, found) != 0) {
        return std::nullopt;
    }
    return SourceDate{found.date, found.time};
}

int CountMatches(std::string_view pattern) {
    int count = 0;
    dos::FindData found;
    for (int r = dos::FindFirst(pattern, 0, found); r == 0; r = dos::FindNext(found)) {
        ++count;
    }
    return count;
}

uint64_t LengthOf(std::string_view path) {
    dos::File file(dos::Open(path, dos::kRead));
    const int64_t length = file ? dos::Length(file.get()) : -1;
    return length > 0 ? static_cast<uint64_t>(length) : 0;
}

// The record at hand, for the files its transfer tells of.
struct RecordAtHand {
    int record = 0;
    int directory = 0;
    std::string source;
    std::vector<int> diskettes;
    SourceDate date;
    bool wildcard = false;
    std::string sourceBase;  // a wildcard source up to its last name
};

class SetReader {
  public:
    SetReader(SetContents& out, ReasonRecorder& reasons) : out_(out), reasons_(reasons) {}

    void Run(const ReadRequest& request);

  private:
    void ReadDirectories(const ReadRequest& request);
    void InstallRecord(int k, const install::FileRecord& f);
    bool CopyPlain(const std::string& source, const std::string& destination, bool newOnly);
    void FileInstalled(std::string_view destination, uint8_t type);
    // The transfer's view of the run: no window, a pump that answers a stop, and the files it
    // installs told to FileInstalled.
    install::TransferContext Transfer() {
        return install::TransferContext{
            *script_, buffer_, [] { return StopRequested() ? uint16_t{1} : uint16_t{0}; },
            [this](std::string_view d, uint8_t t) { FileInstalled(d, t); }};
    }
    std::string ShownReason(std::string reason) const;
    void Problem(int record, int diskette, std::string source, std::string reason) {
        out_.problems.push_back({record, diskette, std::move(source), std::move(reason)});
    }

    SetContents& out_;
    ReasonRecorder& reasons_;
    std::unique_ptr<install::ScriptState> script_ = std::make_unique<install::ScriptState>();
    install::TransferState buffer_;
    install::SplitState split_;
    std::vector<install::DirectoryRecord> records_;
    // Positions are kept rather than pointers, since out_.files moves its elements when it grows.
    std::map<std::string, std::size_t> byPath_;  // staged DOS path, upper case -> file
    RecordAtHand atHand_;
    // The segments of the split file being joined: their diskettes and the first one's date.
    std::vector<int> joinDiskettes_;
    SourceDate joinDate_;
    int joinRecord_ = -1;
    int lastDiskette_ = -1;
};

void SetReader::Run(const ReadRequest& request) {
    const std::string drive = std::string{kSetDrive} + ":";
    dos::FileSystem& files = machine::Current().files();
    // Only a diskette drive takes insertions. Its problem is asked for before the script is looked
    // for, so that an unreadable diskette is not reported as one without a script.
    if (files.IsDisketteDrive(kSetDrive)) {
        files.InsertDiskette(kSetDrive, 0);
        lastDiskette_ = 0;
        if (std::string problem = files.DisketteProblem(kSetDrive); !problem.empty()) {
            Problem(-1, 0, "", "the first diskette cannot be read: " + problem);
            return;
        }
    }
    const std::string scriptPath = drive + "\\" + std::string(install::kScriptFileName);
    if (!dos::Exists(scriptPath)) {
        Problem(-1, 0, scriptPath,
                "the first diskette holds no " + std::string(install::kScriptFileName) +
                    ": not a set of this installer");
        return;
    }
    if (!install::ReadScript(*script_, scriptPath)) {
        Problem(-1, 0, scriptPath, "the script cannot be read: " + reasons_.Take());
        return;
    }
    out_.scriptRead = true;
    out_.product = std::string(install::Text(script_->application.Name));
    out_.disketteCount = install::DisketteCount(*script_);
    for (int i = 0; i < out_.disketteCount; ++i) {
        install::DisketteRecord disk;
        if (install::GetDiskette(*script_, disk, i)) {
            out_.disketteLabels.emplace_back(install::Text(disk.Name));
        }
    }
    ReadDirectories(request);
    // Each directory gets its place before the first record, chosen or not, because
    // MakeDestinationDirectories makes nothing for a bare file name.
    for (const SetDirectory& d : out_.directories) {
        dos::MakeDirectory(StagingDirectory(d.number));
    }
    for (int k = 0;; ++k) {
        install::FileRecord f;
        const install::ScriptResult got = install::GetFileRecord(*script_, f, k);
        // A false result is either the end of the records or a failure, and both end the loop;
        // only the failure is a problem. What was installed up to then stays in the result.
        if (!got) {
            if (got.failed()) {
                Problem(k, -1, "", reasons_.Take());
            }
            break;
        }
        if (StopRequested()) {
            Problem(k, -1, "", "stopped before this record");
            break;
        }
        InstallRecord(k, f);
    }
    // -1 means that no join is open. Any other value after the last record means segments are
    // still awaited; the problem names the record that began the join and its first diskette.
    if (split_.lastSegment != -1) {
        Problem(joinRecord_, joinDiskettes_.empty() ? -1 : joinDiskettes_.front(), "",
                "a split file ends before its last segment");
    }
    std::vector<dos::File> open;
    std::vector<dos::Handle> handles;
    bool written = true;
    for (std::size_t i = 0; i < out_.files.size(); ++i) {
        SetFile& file = out_.files[i];
        file.staged = dos::HostPath(file.stagedDos).value_or(std::filesystem::path());
        if (request.checksums) {
            file.sha256 = Sha256OfDosFile(file.stagedDos);
        }
        if (!request.flush) {
            continue;
        }
        // open owns the files and handles only borrows them, so both are cleared after the flush,
        // handles first. With 70 files the flush runs after the 32nd, 64th and 70th.
        open.emplace_back(dos::Open(file.stagedDos, dos::kRead));
        handles.push_back(open.back().get());
        if (handles.size() == kFlushedTogether || i + 1 == out_.files.size()) {
            // FlushTogether stands left of && so that a batch is still flushed after an earlier
            // one failed.
            written = dos::FlushTogether(handles) && written;
            handles.clear();
            open.clear();
        }
    }
    if (!written) {
        Problem(-1, -1, "", "the files cannot be written to the disk: " + dos::LastErrorText());
    }
}

// A reason in the names the user knows: the installer's temporary files named by the source
// they were copied from, the staging directories by their default paths.
std::string SetReader::ShownReason(std::string reason) const {
    const std::string temp = std::string{kStagingDrive} + ":\\TEMP\\~";
    // The replaced part runs through ".TMP", hence the 4. The search resumes behind the inserted
    // source, so its text is not matched again.
    for (std::size_t at = reason.find(temp); at != std::string::npos; at = reason.find(temp, at)) {
        const std::size_t end = reason.find(".TMP", at);
        if (end == std::string::npos) {
            break;
        }
        reason.replace(at, end + 4 - at, atHand_.source);
        at += atHand_.source.size();
    }
    for (const SetDirectory& d : out_.directories) {
        const std::string staged = StagingDirectory(d.number);
        for (std::size_t at = reason.find(staged); at != std::string::npos;
             at = reason.find(staged, at)) {
            // D1 is also the start of D12, so a match counts only when a separator or the end
            // follows. With directory 1 at C:\VNOTES, "X:\D1\A.TXT" reads "C:\VNOTES\A.TXT", while
            // "X:\D12\A.TXT" waits for directory 12.
            const std::size_t after = at + staged.size();
            if (after < reason.size() && reason[after] != '\\') {
                at = after;
                continue;
            }
            reason.replace(at, staged.size(), d.defaultPath);
            at += d.defaultPath.size();
        }
    }
    return reason;
}

void SetReader::ReadDirectories(const ReadRequest& request) {
    std::set<std::string> folders;
    for (int i = 0; i < install::DirectoryCount(*script_); ++i) {
        install::DirectoryRecord r;
        if (!install::GetDirectory(*script_, r, i)) {
            break;
        }
        // Pushed in step with out_.directories, so one index serves both; InstallRecord depends on
        // it.
        records_.push_back(r);
        SetDirectory d;
        d.number = i;
        d.name = std::string(install::Text(r.Name));
        d.label = ShownLabel(install::Text(r.Label));
        d.key = std::string(install::Text(r.KeyWord));
        std::string path(install::Text(r.Path));
        if (r.Options.has(install::DirOption::IniDir)) {
            path = "C:\\WINDOWS";
        }
        if (!path.empty() && path[0] == '?') {
            path[0] = 'C';
        }
        d.defaultPath = path;
        d.optional = r.Options.has(install::DirOption::NewOptionalYes) ||
                     r.Options.has(install::DirOption::NewOptionalNo);
        d.defaultChoice = !r.Options.has(install::DirOption::NewOptionalNo);
        // A list of names decides alone and overrides the script's defaults. Without one, each
        // directory is chosen unless the request asks for the default choice and this directory is
        // off by default.
        if (request.only) {
            d.chosen = false;
            for (const std::string& name : *request.only) {
                d.chosen = d.chosen || DirectoryMatches(d, name);
            }
        } else {
            d.chosen = !request.defaultChoice || d.defaultChoice;
        }
        d.folder = FolderName(d);
        // Two directories may share a key or label, and their files must not mix. Names are
        // compared in upper case, as a host may ignore case: after "Notes", a second "NOTES"
        // becomes "NOTES-2" and a third "NOTES-3".
        for (int n = 2; folders.contains(ascii::Upper(d.folder)); ++n) {
            d.folder = FolderName(d) + "-" + std::to_string(n);
        }
        folders.insert(ascii::Upper(d.folder));
        out_.directories.push_back(std::move(d));
    }
    if (request.only) {
        for (const std::string& name : *request.only) {
            if (std::none_of(
                    out_.directories.begin(), out_.directories.end(),
                    [&name](const SetDirectory& d) { return DirectoryMatches(d, name); })) {
                Problem(-1, -1, "", "--only " + name + ": the script has no such directory");
            }
        }
    }
}

void SetReader::InstallRecord(int k, const install::FileRecord& f) {
    if (f.DestDir < 0 || static_cast<std::size_t>(f.DestDir) >= out_.directories.size() ||
        !out_.directories[static_cast<std::size_t>(f.DestDir)].chosen) {
        return;  // the record does not apply
    }
    const install::DirectoryRecord& target = records_[static_cast<std::size_t>(f.DestDir)];
    std::string destination =
        StagingDirectory(f.DestDir) + "\\" + std::string(install::Text(f.Dest));
    std::string source;
    atHand_ = RecordAtHand{};
    atHand_.record = k;
    atHand_.directory = f.DestDir;
    // Here Disk holds the number of a directory of the set, not of a diskette. The source is then
    // a file an earlier record staged, which makes the order of the records matter.
    if (f.Options.has(install::FileOption::Dir2Dir)) {
        std::string_view name = install::Text(f.Source);
        if (!name.empty() && name[0] == '\\') {
            name.remove_prefix(1);
        }
        if (f.Disk < 0 || static_cast<std::size_t>(f.Disk) >= out_.directories.size()) {
            Problem(k, -1, std::string(install::Text(f.Source)),
                    "the record copies from directory " + std::to_string(f.Disk) +
                        ", which the script does not have");
            return;
        }
        source = StagingDirectory(f.Disk) + "\\" + std::string(name);
    } else {
        dos::FileSystem& files = machine::Current().files();
        if (f.Disk != lastDiskette_ && files.IsDisketteDrive(kSetDrive)) {
            // Records count diskettes from 0 and messages from 1. The number is checked before the
            // insertion, so a record that names a missing diskette leaves the drive and
            // lastDiskette_ as they were.
            if (f.Disk >= files.DisketteCount(kSetDrive)) {
                Problem(k, f.Disk, std::string(install::Text(f.Source)),
                        "diskette " + std::to_string(f.Disk + 1) + " is not in the set");
                return;
            }
            files.InsertDiskette(kSetDrive, f.Disk);
            lastDiskette_ = f.Disk;
        }
        if (files.IsDisketteDrive(kSetDrive)) {
            if (std::string problem = files.DisketteProblem(kSetDrive); !problem.empty()) {
                Problem(k, f.Disk, std::string(install::Text(f.Source)),
                        "diskette " + std::to_string(f.Disk + 1) + " cannot be read: " + problem);
                return;
            }
        }
        source = std::string{kSetDrive} + ":" + std::string(install::Text(f.Source));
        atHand_.diskettes = {f.Disk};
    }
    atHand_.source = dos::FullPath(source).value_or(source);
    const int disk = f.Options.has(install::FileOption::Dir2Dir) ? -1 : f.Disk;
    // Checked before the transfer, so that a missing file is reported with its diskette and makes
    // no directories at the destination.
    if (CountMatches(source) == 0) {
        Problem(k, disk, atHand_.source,
                disk >= 0 ? "missing on diskette " + std::to_string(disk + 1)
                          : "missing in directory " + std::to_string(f.Disk));
        return;
    }
    if (!MakeDestinationDirectories(f, destination)) {
        Problem(k, disk, atHand_.source, "the destination's directories cannot be made");
        return;
    }
    // Must be set before the transfer starts, as FileInstalled reads it from inside the transfer.
    // For a wildcard this is the first match's date, which serves there only as a fallback.
    atHand_.date = DateOf(source).value_or(SourceDate{});
    bool done = false;
    if (f.Options.has(install::FileOption::Special)) {
        install::TransferContext transfer = Transfer();
        const bool joining = split_.lastSegment != -1;
        const std::vector<int> before = joinDiskettes_;
        // A first segment, or a special file that is not split, starts a new list of diskettes and
        // fixes the date and record; later segments only add to the list.
        if (!joining) {
            joinDiskettes_.clear();
            joinDate_ = atHand_.date;
            joinRecord_ = k;
        }
        // Added before the call because FileInstalled takes the list during it. Segments on
        // diskettes 1, 2 and 2 leave {1, 2}.
        if (std::find(joinDiskettes_.begin(), joinDiskettes_.end(), disk) == joinDiskettes_.end()) {
            joinDiskettes_.push_back(disk);
        }
        std::string special = destination;
        done = install::InstallSpecialFile(transfer, split_, f, source, special) == 1;
        // With no join left open the list is dropped, whether the file was finished or failed at
        // its start. A segment that fails in the middle of a join takes the next branch instead.
        if (split_.lastSegment == -1 && !(joining && !done)) {
            joinDiskettes_.clear();
        } else if (!done) {
            joinDiskettes_ = before;  // a rejected segment leaves the join as it was
        }
    } else {
        const std::string_view last = LastName(source);
        // For "A:\HELP\*.TXT" the base is "A:\HELP\", to which FileInstalled adds the name of each
        // file copied.
        if (install::HasWildcard(last)) {
            atHand_.wildcard = true;
            atHand_.sourceBase = source.substr(0, source.size() - last.size());
        }
        done = CopyPlain(source, destination, target.Rule == install::DirRule::NewOnly);
    }
    if (!done) {
        std::string reason = ShownReason(reasons_.Take());
        if (reason.empty() && StopRequested()) {
            reason = "stopped while it was read";
        }
        Problem(k, disk, atHand_.source, reason.empty() ? "the file cannot be read" : reason);
    }
}

// A plain copy as the installer makes it: one file, or each file a wildcard source matches
// into the destination directory under its own name.
bool SetReader::CopyPlain(const std::string& source, const std::string& destination, bool newOnly) {
    install::TransferContext transfer = Transfer();
    return install::CopyMatchingFiles(transfer, source, destination, newOnly) == 1;
}

// Called from within a transfer; turns one staged file into an entry of out_.files, taking from
// atHand_ what the two arguments do not tell. A path outside the record's staging directory is
// ignored.
void SetReader::FileInstalled(std::string_view destination, uint8_t type) {
    const std::string full = dos::FullPath(destination).value_or(std::string(destination));
    const std::string prefix = StagingDirectory(atHand_.directory) + "\\";
    if (full.size() <= prefix.size() ||
        ascii::Upper(full.substr(0, prefix.size())) != ascii::Upper(prefix)) {
        return;
    }
    SetFile file;
    file.record = atHand_.record;
    file.directory = atHand_.directory;
    file.relative = full.substr(prefix.size());
    const std::string& base =
        out_.directories[static_cast<std::size_t>(atHand_.directory)].defaultPath;
    file.dosPath = base + (base.ends_with('\\') ? "" : "\\") + file.relative;
    file.size = LengthOf(full);
    file.specialType = type;
    file.source = atHand_.source;
    file.diskettes = atHand_.diskettes;
    SourceDate date = atHand_.date;
    if (atHand_.wildcard) {
        // A wildcard copy keeps the names, so the source of this file is found again as the base
        // plus its own last name.
        const std::string from = atHand_.sourceBase + std::string(LastName(full));
        date = DateOf(from).value_or(date);
        file.source = dos::FullPath(from).value_or(from);
    } else if (type == install::kSplitFile || type == install::kSplitPackedFile) {
        file.diskettes = joinDiskettes_;
        date = joinDate_;
    }
    if (atHand_.diskettes.empty()) {
        // Copied from a directory the set installed: the date and diskettes of that file.
        auto from = byPath_.find(ascii::Upper(dos::FullPath(file.source).value_or(file.source)));
        if (from != byPath_.end()) {
            const SetFile& earlier = out_.files[from->second];
            date = {earlier.dosDate, earlier.dosTime};
            file.diskettes = earlier.diskettes;
        }
    }
    file.dosDate = date.date;
    file.dosTime = date.time;
    file.stagedDos = full;
    const std::string key = ascii::Upper(full);
    // Overwriting in place keeps the positions held in byPath_ right and lists a path once, at the
    // point where it was first installed.
    if (auto it = byPath_.find(key); it != byPath_.end()) {
        out_.files[it->second] = std::move(file);  // a later record replaces the file
    } else {
        byPath_.emplace(key, out_.files.size());
        out_.files.push_back(std::move(file));
    }
}

}  // namespace

void RequestStop() {
    stopRequested = 1;
}

bool StopRequested() {
    return stopRequested != 0;
}

// ReadSet does not clear the flag itself, so after a stop a further run needs this call first or
// it ends before its first record.
void ClearStop() {
    stopRequested = 0;
}

bool DirectoryMatches(const SetDirectory& directory, std::string_view name) {
    const std::string wanted = ascii::Upper(name);
    return wanted == ascii::Upper(directory.name) || wanted == ascii::Upper(directory.label) ||
           (!directory.key.empty() && wanted == ascii::Upper(directory.key)) ||
           wanted == ascii::Upper(directory.folder);
}

SetContents ReadSet(ReadRequest request) {
    SetContents out;
    // Declared before the machine, as it is handed out by pointer and must outlive it.
    ReasonRecorder reasons;
    win::KernelConfig kernel;
    kernel.programName = "vtlextract";
    kernel.tempDirectory = std::string{kStagingDrive} + ":\\TEMP";
    kernel.windowsDirectory = std::string{kStagingDrive} + ":\\WINDOWS";
    kernel.memoryLimit = request.memoryLimit;
    request.drives.workingDirectory = std::string{kSetDrive} + ":\\";
    machine::Machine m(std::move(request.drives), kernel);
    m.SetResources(&install::InstallResources());
    m.SetFrontEnd(&reasons);
    // The dos calls and machine::Current() work on the machine in scope, so this stands before the
    // first of them.
    machine::Scope scope(m);
    dos::MakeDirectory(kernel.tempDirectory);
    SetReader reader(out, reasons);
    reader.Run(request);
    return out;
}

}  // namespace vtlextract
