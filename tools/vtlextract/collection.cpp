/*
 * Runs a list of sets as child processes of this same program and turns what each prints into one
 * JSON line of the report. RunCollection reads the list, drops the sets outside its shard and
 * those ResumeReport found, then keeps up to --jobs children going, held by process id in a map of
 * Running. When one ends, ReportLine builds its line from the captured output, PlaceSetDirectory
 * moves an extraction to its final name, and the line is appended. Resuming rests on that order: a
 * set counts as done once its line is written, so its files have to be in place before.
 */
#include "tools/vtlextract/collection.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/dos/unique_fd.h"

namespace vtlextract {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Empty pieces are dropped, so doubled or trailing tabs add no source: "d1", tab, tab, "d2", tab
// gives d1 and d2. After that last tab start is 7, the line's length, where substr still yields an
// empty piece.
std::vector<std::string> SplitSources(const std::string& line) {
    std::vector<std::string> sources;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        std::string part =
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (!part.empty()) {
            sources.push_back(std::move(part));
        }
        if (tab == std::string::npos) {
            return sources;
        }
        start = tab + 1;
    }
}

// A file of the host with no name, for a child's output.
dos::UniqueFd AnonymousFile() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    // The output is read after the child has ended, so it has to be stored without a reader; a
    // pipe would fill and stall the child. O_CLOEXEC keeps sets started later from inheriting this
    // descriptor.
    return dos::UniqueFd(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
}

// The child writes through a duplicate of this descriptor, and the two share one file offset, so
// after the run it stands at the end of the output. Without going back to 0 the read would return
// nothing.
std::string ReadAll(int fd) {
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Goes on after a short write with the rest of the text. On false, errno is still that of the
// failed write, for RunCollection's message; a part of a line may then be in the report, which the
// next ResumeReport cuts off.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// A set already in the report: its line in the list and the line's text.
using DoneSet = std::pair<int, std::string>;

// The sets already in the report; a last line cut short by a stopped run is removed.
std::optional<std::set<DoneSet>> ResumeReport(const fs::path& report, std::string& why) {
    std::set<DoneSet> done;
    std::error_code ec;
    if (!fs::exists(report, ec)) {
        return done;
    }
    std::ifstream in(report, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        why = report.string() + ": cannot be read";
        return std::nullopt;
    }
    const std::size_t end = text.rfind('\n');
    // The length up to and including the last newline. For 120 bytes with the last newline at
    // offset 99, keep is 100 and the 20 bytes after it go; with no newline at all keep is 0 and
    // the file is emptied.
    const std::size_t keep = end == std::string::npos ? 0 : end + 1;
    if (keep != text.size()) {
        fs::resize_file(report, keep, ec);
        if (ec) {
            why = report.string() + ": " + ec.message();
            return std::nullopt;
        }
    }
    std::istringstream lines(text.substr(0, keep));
    std::string line;
    while (std::getline(lines, line)) {
        json j = json::parse(line, nullptr, false);
        // A line that does not parse or lacks either key is passed over, so its set runs again.
        // "good" is not looked at: a set reported as damaged counts as done too.
        if (j.is_object() && j.contains("line") && j["line"].is_number_integer() &&
            j.contains("set") && j["set"].is_string()) {
            done.insert({j["line"].get<int>(), j["set"].get<std::string>()});
        }
    }
    return done;
}

// Where a set of an extracting collection is written while it runs, beside DIR/N, its place
// once it is complete.
fs::path RunningSetDirectory(const CliOptions& o, const CollectionSet& set) {
    return fs::absolute(o.directory) / (".vtlextract-set-" + std::to_string(set.line));
}

fs::path SetDirectory(const CliOptions& o, const CollectionSet& set) {
    return fs::absolute(o.directory) / std::to_string(set.line);
}

// Puts a set's extraction in its place, in place of one an earlier run left there (a run
// stopped after the set was complete and before its report line was written). false with why.
bool PlaceSetDirectory(const CliOptions& o, const CollectionSet& set, std::string& why) {
    const fs::path running = RunningSetDirectory(o, set);
    const fs::path final = SetDirectory(o, set);
    std::error_code ec;
    if (!fs::exists(running, ec)) {
        return true;
    }
    const fs::path old =
        fs::absolute(o.directory) / (".vtlextract-old-" + std::to_string(set.line));
    // A directory cannot be renamed onto one that has files in it, so an earlier DIR/7 first moves
    // aside to .vtlextract-old-7. That name is cleared beforehand, as a stopped run may have left
    // it.
    fs::remove_all(old, ec);
    if (fs::exists(fs::symlink_status(final, ec))) {
        fs::rename(final, old, ec);
        if (ec) {
            why = final.string() + ": " + ec.message();
            return false;
        }
    }
    fs::rename(running, final, ec);
    if (ec) {
        why = final.string() + ": " + ec.message();
        return false;
    }
    fs::remove_all(old, ec);
    return true;
}

std::vector<std::string> ChildArguments(const CliOptions& o, const CollectionSet& set) {
    std::vector<std::string> args = {"vtlextract", "--json"};
    if (o.action == Action::List) {
        args.push_back("--list");
    } else if (o.action == Action::Test) {
        args.push_back("--test");
    } else {
        args.push_back("--extract");
        args.push_back(RunningSetDirectory(o, set).string());
    }
    if (o.checksums) {
        args.push_back("--checksums");
    }
    if (o.layout == Layout::Dos) {
        args.insert(args.end(), {"--layout", "dos"});
    }
    if (o.collisions == Collisions::Overwrite) {
        args.insert(args.end(), {"--collisions", "overwrite"});
    } else if (o.collisions == Collisions::Rename) {
        args.insert(args.end(), {"--collisions", "rename"});
    }
    if (!o.flush) {
        args.push_back("--unsafe-io");
    }
    if (o.only) {
        for (const std::string& name : *o.only) {
            args.insert(args.end(), {"--only", name});
        }
    }
    args.push_back("--");
    args.insert(args.end(), set.sources.begin(), set.sources.end());
    return args;
}

// A child between its fork and its waitpid. It owns the two output files, which have no name to
// reopen them by, so the map entry is erased only after ReportLine has read them.
struct Running {
    CollectionSet set;
    dos::UniqueFd out;
    dos::UniqueFd err;
    std::chrono::steady_clock::time_point start;
};

// The report line of a set from what its run printed.
json ReportLine(const CliOptions& o, const Running& run, int status) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
    // With exceptions off, output that is not JSON gives a discarded value, which is not an object
    // and takes the first branch. A child that could not be started or died early ends up there.
    json doc = json::parse(ReadAll(run.out.get()), nullptr, false);
    json line;
    line["line"] = run.set.line;
    line["set"] = run.set.text;
    line["sources"] = run.set.sources;
    line["action"] = ActionName(o.action);
    if (!doc.is_object()) {
        std::string reason = ReadAll(run.err.get());
        while (!reason.empty() && reason.back() == '\n') {
            reason.pop_back();
        }
        line["product"] = "";
        line["good"] = false;
        line["files"] = json::array();
        line["file_count"] = 0;
        line["total_bytes"] = 0;
        line["problems"] = json::array(
            {{{"record", -1},
              {"reason",
               reason.empty() ? "the run ended with status " + std::to_string(status) : reason}}});
    } else {
        line["product"] = doc.value("product", "");
        line["good"] = doc.value("good", false);
        json files = json::array();
        for (const json& f : doc["files"]) {
            json entry = {{"directory", f["directory"]},
                          {"path", f["path"]},
                          {"size", f["size"]},
                          {"kind", f["kind"]}};
            if (f.contains("sha256")) {
                entry["sha256"] = f["sha256"];
            }
            files.push_back(std::move(entry));
        }
        line["files"] = files;
        line["file_count"] = doc["file_count"];
        line["total_bytes"] = doc["total_bytes"];
        json problems = json::array();
        for (const json& p : doc["problems"]) {
            problems.push_back({{"record", p["record"]}, {"reason", p["reason"]}});
        }
        line["problems"] = problems;
    }
    line["seconds"] = seconds;
    return line;
}

std::string SelfPath() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("vtlextract") : self.string();
}

}  // namespace

std::vector<CollectionSet> ReadCollectionList(const std::string& text) {
    std::vector<CollectionSet> sets;
    std::istringstream lines(text);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t") == std::string::npos) {
            continue;
        }
        sets.push_back({n, line, SplitSources(line)});
    }
    return sets;
}

int RunCollection(const CliOptions& options, std::ostream& out, std::ostream& err) {
    std::ifstream listFile(*options.collection, std::ios::binary);
    if (!listFile) {
        err << "vtlextract: " << options.collection->string() << ": cannot be read\n";
        return kExitBadOptions;
    }
    const std::string listText((std::istreambuf_iterator<char>(listFile)),
                               std::istreambuf_iterator<char>());
    std::string why;
    // Done before the report is opened for appending: a cut-short last line still there would run
    // into the first new line and spoil both.
    std::optional<std::set<DoneSet>> done = ResumeReport(*options.report, why);
    if (!done) {
        err << "vtlextract: " << why << "\n";
        return kExitBadOptions;
    }
    dos::UniqueFd report(
        ::open(options.report->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!report.valid()) {
        err << "vtlextract: " << options.report->string() << ": " << std::strerror(errno) << "\n";
        return kExitBadOptions;
    }
    std::vector<CollectionSet> todo;
    std::size_t skipped = 0;
    const std::vector<CollectionSet> sets = ReadCollectionList(listText);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        // Sharding goes by position among the sets, not by line number: --shard 2/3 keeps
        // positions 1, 4, 7 (from 0). It is settled before the report is consulted, so a resumed
        // shard keeps the same sets. shards has to be at least 1, being the divisor.
        if (static_cast<int>(i % static_cast<std::size_t>(options.shards)) != options.shard - 1) {
            continue;
        }
        if (done->contains({sets[i].line, sets[i].text})) {
            ++skipped;
        } else {
            todo.push_back(sets[i]);
        }
    }
    const std::string self = SelfPath();
    std::map<pid_t, Running> running;
    std::size_t next = 0;
    int ran = 0;
    int bad = 0;
    while (next < todo.size() || !running.empty()) {
        while (next < todo.size() && running.size() < static_cast<std::size_t>(options.jobs)) {
            Running run{todo[next++], AnonymousFile(), AnonymousFile(),
                        std::chrono::steady_clock::now()};
            const std::vector<std::string> args = ChildArguments(options, run.set);
            if (options.action == Action::Extract) {
                // What a stopped run left of this set is its own: it starts afresh.
                std::error_code ec;
                fs::remove_all(RunningSetDirectory(options, run.set), ec);
            }
            std::vector<char*> argv;
            // argv points into the strings of args, so args has to stay unchanged until execv.
            // Both are built before the fork, which leaves the child little but system calls.
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            const pid_t parent = ::getpid();
            const pid_t pid = ::fork();
            if (pid == 0) {
                // A run of the collection that is stopped stops its sets too, each as at a
                // stop of its own (its staging directory goes).
                ::prctl(PR_SET_PDEATHSIG, SIGTERM);
                // Had the parent ended between the fork and prctl, the death signal would never
                // come; a changed parent id shows this and the child quits.
                if (::getppid() != parent) {
                    ::_exit(127);
                }
                if (run.out.valid()) {
                    ::dup2(run.out.get(), STDOUT_FILENO);
                }
                if (run.err.valid()) {
                    ::dup2(run.err.get(), STDERR_FILENO);
                }
                ::execv(self.c_str(), argv.data());
                ::_exit(127);
            }
            if (pid < 0) {
                err << "vtlextract: cannot start a run: " << std::strerror(errno) << "\n";
                return kExitBadOptions;
            }
            running.emplace(pid, std::move(run));
        }
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        auto it = running.find(ended);
        if (it == running.end()) {
            continue;
        }
        // A signal is told as a shell does, 128 plus its number, so SIGTERM (15) gives 143.
        // ReportLine uses the code only for a set that printed neither a JSON object nor an error
        // text.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        json line = ReportLine(options, it->second, code);
        std::string placeWhy;
        if (options.action == Action::Extract &&
            !PlaceSetDirectory(options, it->second.set, placeWhy)) {
            line["good"] = false;
            line["problems"].push_back({{"record", -1}, {"reason", placeWhy}});
        }
        running.erase(it);
        ++ran;
        if (!line.value("good", false)) {
            ++bad;
        }
        if (!WriteAll(report.get(), line.dump() + "\n")) {
            err << "vtlextract: " << options.report->string() << ": " << std::strerror(errno)
                << "\n";
            return kExitBadOptions;
        }
    }
    out << ran << " sets run, " << bad << " damaged, " << skipped << " already in the report\n";
    // bad counts the sets run now; skipped ones do not affect the exit status, even when the
    // report has them as damaged.
    return bad == 0 ? kExitGood : kExitDamaged;
}

}  // namespace vtlextract
