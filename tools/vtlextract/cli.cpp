/*
 * Parses the command line and runs one set from its sources to a report. RunVtlextract answers
 * help and version first, then lets ParseCli build the options and sends them to RunCollection or
 * RunSet. RunSet makes a staging directory, has SetDrives and ReadSet work through it, and for an
 * extraction hands the contents to PlaceFiles before it reports. StagingDirectory then removes the
 * staging tree. Signals reach this flow only as a stop request, which is tested before files are
 * placed.
 */
#include "tools/vtlextract/cli.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <signal.h>
#include <unistd.h>

#include "platform/usage/usage_page.h"
#include "tools/vtlextract/collection.h"
#include "tools/vtlextract/command_line_help.h"
#include "tools/vtlextract/set_reading.h"
#include "tools/vtlextract/set_sources.h"

namespace vtlextract {

namespace fs = std::filesystem;

namespace {

// Accepts digits only, so signs and spaces are refused. The limit of six digits caps the value at
// 999999, well within the range of int, so atoi cannot overflow.
std::optional<int> Number(std::string_view text) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::atoi(std::string(text).c_str());
}

// A temporary directory of the host for a run that writes nothing of its own.
fs::path TemporaryStaging(std::string& why) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vtlextract-XXXXXX";
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer with
    // its own terminator.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        why = pattern + ": " + std::strerror(errno);
        return {};
    }
    return fs::path(name.data());
}

// Removes the staging directory on every exit.
class StagingDirectory {
  public:
    explicit StagingDirectory(fs::path path) : path_(std::move(path)) {}
    ~StagingDirectory() {
        // The error code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would delete the tree when it went out of scope, while the other object still relied
    // on it.
    StagingDirectory(const StagingDirectory&) = delete;
    StagingDirectory& operator=(const StagingDirectory&) = delete;

  private:
    fs::path path_;
};

}  // namespace

std::optional<CliOptions> ParseCli(const std::vector<std::string>& args, std::string& why) {
    CliOptions o;
    // The action has a value even when none was asked for, so this flag tells a choice from the
    // default. Repeating one action is allowed; naming a second one is an error.
    bool actionGiven = false;
    bool onlyOptions = true;
    // Takes the next argument whatever it looks like and moves the loop's index past it, so a
    // value may begin with a dash.
    auto value = [&](std::size_t& i, const std::string& name) -> std::optional<std::string> {
        if (i + 1 >= args.size()) {
            why = name + " needs a value";
            return std::nullopt;
        }
        return args[++i];
    };
    auto setAction = [&](Action a, const std::string& name) {
        if (actionGiven && o.action != a) {
            why = name + ": only one of --list, --test and --extract may be given";
            return false;
        }
        actionGiven = true;
        o.action = a;
        return true;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone dash and an empty argument count as sources, as does everything after a double
        // dash.
        if (!onlyOptions || a.empty() || a[0] != '-' || a == "-") {
            o.sources.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyOptions = false;
        } else if (a == "--list" || a == "-l") {
            if (!setAction(Action::List, a)) {
                return std::nullopt;
            }
        } else if (a == "--test" || a == "-t") {
            if (!setAction(Action::Test, a)) {
                return std::nullopt;
            }
        } else if (a == "--extract" || a == "-e") {
            // The value is taken before the action is set, so a missing directory is reported
            // first. Given twice, the later directory wins.
            std::optional<std::string> v = value(i, a);
            if (!v || !setAction(Action::Extract, a)) {
                return std::nullopt;
            }
            o.directory = *v;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--checksums") {
            o.checksums = true;
        } else if (a == "--force") {
            // Sets the same option as --collisions overwrite, so whichever of the two comes last
            // decides.
            o.collisions = Collisions::Overwrite;
        } else if (a == "--unsafe-io") {
            o.flush = false;
        } else if (a == "--layout") {
            std::optional<std::string> v = value(i, a);
            if (!v) {
                return std::nullopt;
            }
            if (*v == "dos") {
                o.layout = Layout::Dos;
            } else if (*v == "directories") {
                o.layout = Layout::Directories;
            } else {
                why = "--layout " + *v + ": give dos or directories";
                return std::nullopt;
            }
        } else if (a == "--collisions") {
            std::optional<std::string> v = value(i, a);
            if (!v) {
                return std::nullopt;
            }
            if (*v == "refuse") {
                o.collisions = Collisions::Refuse;
            } else if (*v == "overwrite") {
                o.collisions = Collisions::Overwrite;
            } else if (*v == "rename") {
                o.collisions = Collisions::Rename;
            } else {
                why = "--collisions " + *v + ": give refuse, overwrite or rename";
                return std::nullopt;
            }
        } else if (a == "--only") {
            std::optional<std::string> v = value(i, a);
            if (!v) {
                return std::nullopt;
            }
            // Repeated options add to one set. It exists once the option was given, even if no
            // name follows, so an empty choice stays distinct from no choice.
            if (!o.only) {
                o.only.emplace();
            }
            // Splits at commas and drops empty pieces: for "A,,B" the start moves from 0 to 2 to
            // 3, and A and B are inserted.
            std::size_t start = 0;
            for (;;) {
                const std::size_t comma = v->find(',', start);
                std::string name = v->substr(
                    start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!name.empty()) {
                    o.only->insert(name);
                }
                if (comma == std::string::npos) {
                    break;
                }
                start = comma + 1;
            }
        } else if (a == "--collection") {
            std::optional<std::string> v = value(i, a);
            if (!v) {
                return std::nullopt;
            }
            o.collection = *v;
        } else if (a == "--report") {
            std::optional<std::string> v = value(i, a);
            if (!v) {
                return std::nullopt;
            }
            o.report = *v;
        } else if (a == "--jobs" || a == "-j") {
            std::optional<std::string> v = value(i, a);
            std::optional<int> n = v ? Number(*v) : std::nullopt;
            // A missing value also ends here, and this message replaces the one the lambda left.
            if (!n || *n < 1 || *n > 256) {
                why = a + ": give a number of jobs from 1 to 256";
                return std::nullopt;
            }
            o.jobs = *n;
        } else if (a == "--shard") {
            std::optional<std::string> v = value(i, a);
            if (!v) {
                return std::nullopt;
            }
            const std::size_t slash = v->find('/');
            // Without a slash both halves stay empty and the test below refuses the text. "2/4"
            // gives shard 2 of 4, while "1/2/3" fails because "2/3" is not a number.
            std::optional<int> k =
                slash == std::string::npos ? std::nullopt : Number(v->substr(0, slash));
            std::optional<int> n =
                slash == std::string::npos ? std::nullopt : Number(v->substr(slash + 1));
            if (!k || !n || *n < 1 || *k < 1 || *k > *n) {
                why = "--shard " + *v + ": give K/N with K from 1 to N";
                return std::nullopt;
            }
            o.shard = *k;
            o.shards = *n;
        } else {
            why = a + ": unknown option";
            return std::nullopt;
        }
    }
    // The options are checked against each other only after the loop, so their order on the
    // command line does not matter.
    if (o.collection) {
        if (!o.report) {
            why = "--collection needs --report FILE.jsonl";
            return std::nullopt;
        }
        if (!o.sources.empty()) {
            why = o.sources.front() + ": a collection run takes its sets from its list";
            return std::nullopt;
        }
    } else {
        // Jobs and shards are judged by value and not by presence, so an explicit --jobs 1 or
        // --shard 1/1 passes here without a collection.
        if (o.report || o.shards != 1 || o.jobs != 1) {
            why = "--report, --jobs and --shard need --collection";
            return std::nullopt;
        }
        if (o.sources.empty()) {
            why = "give the diskettes of the set (directories, images or archives)";
            return std::nullopt;
        }
    }
    return o;
}

namespace {

// Runs in signal context, where very little is allowed, so it only passes the request on and
// leaves all clean-up to the normal flow.
void StopOnSignal(int) {
    RequestStop();
}

}  // namespace

int RunSet(const CliOptions& options, std::ostream& out, std::ostream& err) {
    // A set stopped by a signal leaves nothing behind: the transfer at hand deletes what it
    // wrote, the staging directory goes, and no file is placed.
    struct sigaction stop {};
    // The handlers go in before the staging directory is made; otherwise a signal just after its
    // creation would end the process with the directory left behind. The flags stay zero, so
    // SA_RESTART is off and a blocking system call can return early with EINTR.
    stop.sa_handler = StopOnSignal;
    sigemptyset(&stop.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &stop, nullptr);
    }
    std::string why;
    fs::path staging;
    // An extraction stages by way of its target directory, made absolute first; listing and
    // testing use the host's temporary one, so they need no target.
    if (options.action == Action::Extract) {
        staging = MakeStagingDirectory(fs::absolute(options.directory), why);
    } else {
        staging = TemporaryStaging(why);
    }
    if (staging.empty()) {
        err << "vtlextract: " << why << "\n";
        return kExitBadOptions;
    }
    // Declared ahead of the reading and placing, so its destructor runs after both, on each return
    // below. Staged files must not be used once RunSet has returned.
    StagingDirectory removed(staging);
    SetContents contents;
    if (std::optional<dos::Config> drives = SetDrives(options.sources, staging, why)) {
        ReadRequest request;
        request.drives = std::move(*drives);
        request.only = options.only;
        request.defaultChoice = options.action == Action::Extract;
        request.checksums = options.checksums;
        // Flushing is asked for only when files are to be kept, as the staged files of a list or
        // test run are thrown away.
        request.flush = options.action == Action::Extract && options.flush;
        contents = ReadSet(std::move(request));
    } else {
        // A failure to set up the drives becomes a problem of the set rather than an early return,
        // so it goes through the same report. It has no source name, and the line printed below
        // then has no prefix.
        contents.problems.push_back({-1, -1, "", why});
    }
    // A stop requested during reading skips the placing, yet the report below is still written.
    if (options.action == Action::Extract && !StopRequested()) {
        Placement placement;
        placement.directory = fs::absolute(options.directory);
        placement.layout = options.layout;
        placement.collisions = options.collisions;
        placement.flush = options.flush;
        PlaceFiles(contents, placement);
    }
    if (options.json) {
        out << SetJson(contents, options.action, options.sources).dump(2) << "\n";
        // Problems go to the error stream here, so the standard output holds nothing but the JSON
        // document.
        for (const SetProblem& p : contents.problems) {
            err << "vtlextract: " << (p.source.empty() ? "" : p.source + ": ") << p.reason << "\n";
        }
    } else {
        PrintSetText(out, contents, options.action);
    }
    out.flush();
    return contents.good() ? kExitGood : kExitDamaged;
}

int RunVtlextract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Looks for help and version ahead of the parsing, so they work even beside options that
    // ParseCli would refuse. The search ends at a double dash, behind which such words are source
    // names.
    for (const std::string& a : args) {
        if (a == "--") {
            break;
        }
        if (a == "-h" || a == "--help") {
            out << usage::PlainText(CommandLineHelp("vtlextract"));
            return kExitGood;
        }
        if (a == "--version") {
            out << usage::VersionLine("vtlextract") << "\n";
            return kExitGood;
        }
    }
    std::string why;
    std::optional<CliOptions> options = ParseCli(args, why);
    if (!options) {
        err << "vtlextract: " << why << "\nTry 'vtlextract --help'.\n";
        return kExitBadOptions;
    }
    if (options->collection) {
        return RunCollection(*options, out, err);
    }
    return RunSet(*options, out, err);
}

}  // namespace vtlextract
