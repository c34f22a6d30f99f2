#include "platform/launch/launch.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/frontend/batch/batch_driver.h"
#include "platform/frontend/batch/progress_line.h"
#include "platform/frontend/batch/response_file.h"
#include "platform/frontend/batch/transcript.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/terminal/recorder.h"
#include "platform/frontend/terminal/terminal_driver.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/progress.h"
#include "platform/kernel/runtime_directory.h"
#include "platform/launch/dry_run.h"
#include "platform/launch/help.h"
#include "platform/launch/machine_setup.h"
#include "platform/launch/options.h"
#include "platform/launch/run_log.h"
#include "platform/launch/run_record.h"
#include "platform/machine/machine.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace launch {

namespace {

void Complain(const Program& program, const std::string& message) {
    std::cerr << program.name << ": " << message << '\n';
}

// Insert actions must name a diskette drive of this run and one of its diskettes.
std::optional<std::string> CheckInserts(const batch::ResponseFile& file, const Options& options) {
    for (const batch::Rule& rule : file.rules) {
        for (const batch::Action& action : rule.actions) {
            if (action.kind != batch::ActionKind::Insert) {
                continue;
            }
            std::string where = file.fileName + ":" + std::to_string(rule.line) + ": ";
            auto floppy = options.floppies.find(action.drive);
            if (floppy == options.floppies.end()) {
                return where + "drive " + std::string(1, action.drive) +
                       ": is not a diskette drive (see --floppy)";
            }
            if (static_cast<std::size_t>(action.diskette) > floppy->second.size()) {
                return where + "drive " + std::string(1, action.drive) + ": has " +
                       std::to_string(floppy->second.size()) + " diskette(s), not " +
                       std::to_string(action.diskette);
            }
        }
    }
    return std::nullopt;
}

// The command as given, an argument with a blank or a quote in single quotes.
std::string CommandText(const Program& program, int argc, char** argv) {
    std::string out = program.name;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        bool plain = !arg.empty() && arg.find_first_of(" \t'\"\\") == std::string::npos;
        out += ' ';
        out += plain ? arg : '\'' + arg + '\'';
    }
    return out;
}

std::string DriveMap(const dos::Config& config) {
    std::string out;
    for (const auto& [letter, host] : config.drives) {
        out += (out.empty() ? "" : ", ") + std::string(1, letter) + ": " + host.string();
    }
    for (const auto& [letter, floppy] : config.floppies) {
        out += (out.empty() ? "" : ", ") + std::string(1, letter) + ": diskettes";
        for (std::size_t i = 0; i < floppy.diskettes.size(); ++i) {
            out += i == 0 ? ' ' : ',';
            out += floppy.diskettes[i].string();
        }
    }
    return out;
}

// The rules of the response file that never matched: "FILE:3 (box ""x"" OK), FILE:5 (...)".
std::string UnusedRulesText(const batch::ResponseFile& file,
                            const std::vector<const batch::Rule*>& unused) {
    std::string out;
    for (const batch::Rule* rule : unused) {
        out += (out.empty() ? "" : ", ") + file.fileName + ":" + std::to_string(rule->line) + " (" +
               batch::FormatRule(*rule) + ")";
    }
    return out;
}

// The outcome of a batch run: the program's, unless the batch driver stopped the run or gave it
// up, or the platform ended the program because no more input would come.
platform::Outcome BatchRunOutcome(platform::Outcome outcome, const batch::BatchDriver& driver,
                                  bool endedForLackOfInput) {
    if (const std::optional<batch::BatchDriver::Stop>& stop = driver.stop()) {
        return platform::Outcome::GaveUp(stop->reason);
    }
    if (driver.gaveUp() || endedForLackOfInput) {
        return platform::Outcome::GaveUp(
            "the batch run gave up: the program kept waiting and the answers given had no "
            "effect");
    }
    return outcome;
}

// The last line of a run: what the run did, or what ended it.
std::string OutcomeText(const platform::Outcome& outcome, const RunRecord& record,
                        const dos::Config& drives) {
    if (outcome.succeeded()) {
        return record.SuccessText(drives);
    }
    if ((outcome.kind == platform::Outcome::Kind::GaveUp ||
         outcome.kind == platform::Outcome::Kind::BadArguments) &&
        !outcome.message.empty()) {
        return outcome.message;
    }
    return record.FailureText();
}

// The exit status of a batch run and its last line, with the rules that never matched.
std::pair<int, std::string> BatchOutcome(const platform::Outcome& outcome, const RunRecord& record,
                                         const dos::Config& drives,
                                         const batch::BatchDriver& driver,
                                         const std::optional<batch::ResponseFile>& rules,
                                         bool strictAnswers) {
    int status = ExitStatus(outcome);
    std::string text = OutcomeText(outcome, record, drives);
    std::vector<const batch::Rule*> unused = driver.UnusedRules();
    if (rules && !unused.empty()) {
        std::string list = UnusedRulesText(*rules, unused);
        if (strictAnswers) {
            text += "; error (--strict-answers): rules that never matched: " + list;
            status = kExitGaveUp;
        } else {
            text += "; warning: rules that never matched: " + list;
        }
    }
    return {status, text};
}

// The options with a dry run's program arguments: a host path inside a drive moved to the
// same place in the drive's copy. nullopt (error filled) for a host path no copy holds: the
// program could only fail to write there.
std::optional<Options> DryRunArguments(const Options& options, const Program& program,
                                       const DryRun& dryRun, std::string& error) {
    Options out = options;
    if (!options.dryRun || !program.argumentIsPath) {
        return out;
    }
    for (std::string& arg : out.arguments) {
        std::error_code ec;
        bool dosPath = arg.size() >= 2 && arg[1] == ':';
        if (arg.empty() || dosPath || !std::filesystem::exists(arg, ec)) {
            continue;
        }
        std::optional<std::filesystem::path> copy =
            dryRun.Rebase(std::filesystem::absolute(arg, ec).lexically_normal());
        if (!copy) {
            error = "--dry-run: " + arg +
                    " is on no drive a dry run copies (the host's root and the diskettes are "
                    "only read); give its directory a drive of its own (--drive X=DIR)";
            return std::nullopt;
        }
        arg = copy->string();
    }
    return out;
}

// The name the program was called by, as --help and --version show it.
std::string CommandName(const Program& program, int argc, char** argv) {
    if (argc > 0 && argv[0] != nullptr) {
        std::string name = std::filesystem::path(argv[0]).filename().string();
        if (!name.empty()) {
            return name;
        }
    }
    return program.name;
}

int Run(const Program& program, int argc, char** argv) {
    OptionsResult parsed = ParseOptions(argc, argv);
    if (!parsed.options) {
        Complain(program, parsed.error);
        return kExitBadOptions;
    }
    const Options& options = *parsed.options;
    if (options.help || options.version) {
        std::string name = CommandName(program, argc, argv);
        std::cout << (options.help ? usage::PlainText(HelpPage(
                                         program.help ? program.help(name) : usage::Page{}, name))
                                   : usage::VersionLine(name));
        return kExitSucceeded;
    }
    // A person at a terminal gets the terminal interface unless --batch is given; without a
    // terminal every run is a batch run.
    bool atTerminal = !options.batch && !options.describe && isatty(STDIN_FILENO) == 1 &&
                      isatty(STDOUT_FILENO) == 1;
    RunLog log;
    if (options.log) {
        log.Open(*options.log);  // a log that cannot be written is reported at the end
    }
    log.Line("start", CommandText(program, argc, argv));
    log.Line("mode", atTerminal ? "at the terminal" : "batch");
    // The exit status, with the log's failure counted and its last line written.
    auto finish = [&](int status, const std::string& outcome) {
        log.Line("outcome", outcome + "; exit status " + std::to_string(status));
        if (!log.Close()) {
            Complain(program, "--log " + *options.log + ": " + log.error());
            if (status == kExitSucceeded) {
                status = kExitFailed;
            }
        }
        return status;
    };
    batch::Transcript transcript;
    if (options.transcript && !transcript.Open(*options.transcript)) {
        std::string message = "--transcript " + *options.transcript + ": cannot be written";
        Complain(program, message);
        return finish(kExitBadOptions, message);
    }
    auto badOptions = [&](const std::string& message) {
        Complain(program, message);
        transcript.End(kExitBadOptions);
        return finish(kExitBadOptions, message);
    };

    if (!options.values.empty() && !program.takesValues) {
        return badOptions("--set " + options.values.front().first + ": " + program.name +
                          " takes no values by name");
    }
    if (options.describe && program.describe == nullptr) {
        return badOptions("--describe: " + program.name + " has nothing to describe");
    }
    if (options.record && !atTerminal) {
        return badOptions("--record: only a run at the terminal (without --batch) is recorded");
    }
    if (options.answers && atTerminal) {
        return badOptions("--answers: a response file is for a batch run (give --batch)");
    }
    terminal::Recorder recorder;
    if (options.record && !recorder.Open(*options.record)) {
        return badOptions("--record " + *options.record + ": cannot be written");
    }

    std::optional<batch::ResponseFile> rules;
    if (options.answers) {
        batch::ParseResult loaded = batch::LoadResponseFile(*options.answers);
        if (!loaded.file) {
            return badOptions(loaded.error->message);
        }
        if (std::optional<std::string> bad = CheckInserts(*loaded.file, options)) {
            return badOptions(*bad);
        }
        rules = std::move(loaded.file);
    }

    std::string error;
    std::optional<dos::Config> drives = DriveConfig(options, error);
    if (!drives) {
        return badOptions(error);
    }
    // The drives as the user named them: a dry run moves them onto its copies.
    const dos::Config shownDrives = *drives;
    DryRun dryRun;
    if (options.dryRun && !dryRun.Prepare(*drives, error)) {
        return badOptions(error);
    }
    log.Line("drives", DriveMap(shownDrives) + (options.dryRun ? " (dry run: on copies)" : ""));
    machine::Machine machine(std::move(*drives));
    machine::Scope useMachine(machine);
    dos::FileSystem& fileSystem = machine.files();
    // The first diskette of each drive is read now: an image that cannot be used ends the run
    // before it starts.
    for (const auto& [letter, floppy] : fileSystem.config().floppies) {
        if (std::string problem = fileSystem.DisketteProblem(letter); !problem.empty()) {
            return badOptions("--floppy " + std::string(1, letter) + "=...: " + problem);
        }
    }

    win::KernelConfig kernelConfig;
    // In a dry run the host's current directory is taken in the copy of its drive.
    auto hostPlace = [&dryRun](const std::filesystem::path& host) {
        return dryRun.Rebase(host).value_or(host);
    };
    if (!PrepareMachine(options, program, kernelConfig, error, hostPlace)) {
        return badOptions(error);
    }
    std::optional<Options> arguments = DryRunArguments(options, program, dryRun, error);
    if (!arguments) {
        return badOptions(error);
    }
    std::string commandLine = CommandLine(*arguments, program);
    log.Line("directories", "working " + dos::GetCurrentDirectory() + ", Windows " +
                                kernelConfig.windowsDirectory + ", temporary " +
                                kernelConfig.tempDirectory);
    if (!commandLine.empty()) {
        log.Line("program's command line", commandLine);
    }
    RunRecord record(program.name, !atTerminal && !options.quiet, log.IsOpen() ? &log : nullptr);
    kernelConfig.observer = &record;

    machine.StartKernel(std::move(kernelConfig));
    std::string runtimeProblem;
    const win::RuntimeDirectory* runtime = win::RuntimeDirectory::Get(runtimeProblem);
    if (runtime != nullptr && !runtime->refused().empty()) {
        const std::string text = "runtime directory refused: " + runtime->refused() + "; using " +
                                 runtime->path().string();
        log.Line("runtime directory", text);
        if (!options.quiet) {
            Complain(program, text);
        }
    }
    if (!machine.kernel().StartInstance()) {
        const std::string text =
            "the program's instance cannot be claimed" +
            (runtime == nullptr ? ": no runtime directory: " + runtimeProblem : std::string());
        Complain(program, text);
        transcript.End(kExitFailed);
        return finish(kExitFailed, text);
    }
    // Temporary and partly written files of runs that were killed go before this one looks.
    win::RemoveLeftoverFiles();
    machine.SetResources(program.resources);

    batch::BatchDriver driver(rules ? &*rules : nullptr, options.transcript ? &transcript : nullptr,
                              &fileSystem);
    terminal::TerminalDriver terminalDriver(&fileSystem, options.record ? &recorder : nullptr);
    machine.SetFrontEnd(atTerminal ? static_cast<frontend::FrontEnd*>(&terminalDriver) : &driver);
    // While the program works, the terminal draws its progress; a batch run shows it with
    // --progress.
    batch::ProgressLine progressLine(STDERR_FILENO);
    platform::ProgressListener* listener = nullptr;
    if (atTerminal) {
        listener = &terminalDriver;
    } else if (options.progress && progressLine.shown()) {
        listener = &progressLine;
    }
    platform::ScopedProgressListener listen(listener);
    record.SetBeforeLine([&progressLine] { progressLine.End(); });

    platform::Outcome outcome = platform::Outcome::Failed();
    if (options.describe) {
        std::string description;
        outcome = program.describe(win::ThisInstance(), description);
        if (outcome.succeeded()) {
            std::cout << description;
            std::cout.flush();
            transcript.End(kExitSucceeded);
            return finish(kExitSucceeded, "described");
        }
    } else if (program.run != nullptr) {
        try {
            outcome = program.run(win::ThisInstance(), win::PreviousInstance(), commandLine,
                                  win::SW_SHOWNORMAL);
        } catch (const std::exception& e) {
            terminalDriver.Ended(kExitFailed);  // the terminal back before the message
            progressLine.End();
            Complain(program, std::string("stopped: ") + e.what());
            outcome = platform::Outcome::Failed(std::string("stopped: ") + e.what());
        }
    }
    // The run's WIN.INI settings go to the file together when its job was done, else nowhere.
    std::string settingsLost;
    if (!outcome.succeeded()) {
        win::DiscardProfileWrites();
    } else if (!win::FlushProfile()) {
        settingsLost =
            win::WinIniPath() + ": the run's settings were not written: " + win::ProfileError();
        log.Line("win.ini", settingsLost);
        outcome = platform::Outcome::Failed(settingsLost);
    }
    auto tellSettingsLost = [&] {
        if (!settingsLost.empty()) {
            Complain(program, settingsLost);
        }
    };
    // A transcript that lost lines is a run that did not do all it was asked.
    auto withTranscript = [&](int status) {
        if (transcript.failure().empty()) {
            return status;
        }
        Complain(program, "--transcript " + *options.transcript +
                              ": cannot be written: " + transcript.failure());
        return status == kExitSucceeded ? kExitFailed : status;
    };
    // A dry run tells what it would have done, and its copies go.
    auto showPlan = [&](std::string& text) {
        if (!options.dryRun) {
            return;
        }
        Plan plan = dryRun.Compare();
        dryRun.Remove();
        for (const std::string& line : PlanText(plan)) {
            std::cout << line << '\n';
            log.Line("plan", line);
        }
        std::cout.flush();
        for (const Plan::Entry& e : plan.entries) {
            transcript.Plan(e.action, e.path, e.size);
        }
        for (const Plan::ProfileLine& p : plan.profileLines) {
            transcript.PlanProfile(p.section, p.key, p.value, p.was);
        }
        text = "dry run, nothing was changed: " + text;
    };
    if (atTerminal) {
        // The person may have ended the program (Ctrl+C): that is not a batch run giving up.
        int status = ExitStatus(outcome);
        terminalDriver.Ended(status);
        tellSettingsLost();
        std::string text = OutcomeText(outcome, record, shownDrives);
        showPlan(text);
        // The screen is closed: the same last line as a batch run's (a terminal that could
        // not be used has said why already).
        if (!terminalDriver.failed() && (!options.quiet || status != kExitSucceeded)) {
            for (const std::string& line : record.RefusalLines()) {
                Complain(program, line);
            }
            Complain(program, text);
        }
        transcript.End(status);
        return finish(withTranscript(status), text);
    }
    progressLine.End();
    tellSettingsLost();
    outcome = BatchRunOutcome(std::move(outcome), driver, machine.windows().endedForLackOfInput());
    auto [status, text] =
        BatchOutcome(outcome, record, shownDrives, driver, rules, options.strictAnswers);
    if (program.startOnDisketteA && !outcome.succeeded()) {
        text += driver.MisplacedScriptNote('A', "INSTALL.INF");
    }
    showPlan(text);
    if (!options.quiet || status != kExitSucceeded) {
        Complain(program, text);
    }
    driver.Ended(status);
    return finish(withTranscript(status), text);
}

}  // namespace

int Main(const Program& program, int argc, char** argv) {
    try {
        return Run(program, argc, argv);
    } catch (const std::exception& e) {
        Complain(program, std::string("stopped: ") + e.what());
    } catch (...) {
        Complain(program, "stopped by an unexpected failure");
    }
    return kExitFailed;
}

}  // namespace launch
