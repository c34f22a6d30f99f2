#include "platform/launch/launch.h"

#include <unistd.h>

#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "platform/dos/dos.h"
#include "platform/frontend/batch/batch_driver.h"
#include "platform/frontend/batch/response_file.h"
#include "platform/frontend/batch/transcript.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/terminal/recorder.h"
#include "platform/frontend/terminal/terminal_driver.h"
#include "platform/kernel/kernel.h"
#include "platform/launch/machine.h"
#include "platform/launch/options.h"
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

int Run(const Program& program, int argc, char** argv) {
    OptionsResult parsed = ParseOptions(argc, argv);
    if (!parsed.options) {
        Complain(program, parsed.error);
        return kExitBadOptions;
    }
    const Options& options = *parsed.options;
    if (options.help) {
        std::cout << HelpText(program.name);
        return kExitSucceeded;
    }
    // A person at a terminal gets the terminal interface unless --batch is given; without a
    // terminal every run is a batch run.
    bool atTerminal = !options.batch && isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
    batch::Transcript transcript;
    if (options.transcript && !transcript.Open(*options.transcript)) {
        Complain(program, "--transcript " + *options.transcript + ": cannot be written");
        return kExitBadOptions;
    }
    auto badOptions = [&](const std::string& message) {
        Complain(program, message);
        transcript.End(kExitBadOptions);
        return kExitBadOptions;
    };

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
    dos::FileSystem fileSystem(std::move(*drives));
    dos::ScopedFileSystem useFileSystem(fileSystem);

    win::KernelConfig kernelConfig;
    if (!PrepareMachine(options, program, kernelConfig, error)) {
        return badOptions(error);
    }
    std::string commandLine = CommandLine(options, program);

    win::Kernel kernel(std::move(kernelConfig));
    win::ScopedKernel useKernel(kernel);
    if (!kernel.StartInstance()) {
        Complain(program, "the program's instance cannot be claimed");
        transcript.End(kExitFailed);
        return kExitFailed;
    }
    // Temporary and partly written files of runs that were killed go before this one looks.
    win::RemoveLeftoverFiles();
    win::WindowManager windowManager;
    win::ScopedWindowManager useWindowManager(windowManager);
    win::SetResources(program.resources);

    batch::BatchDriver driver(rules ? &*rules : nullptr, options.transcript ? &transcript : nullptr,
                              &fileSystem);
    terminal::TerminalDriver terminalDriver(&fileSystem, options.record ? &recorder : nullptr);
    ui::SetFrontEnd(atTerminal ? static_cast<ui::FrontEnd*>(&terminalDriver) : &driver);
    struct Restore {
        ~Restore() {
            ui::SetFrontEnd(nullptr);
            win::SetResources(nullptr);
        }
    } restore;

    platform::ReportJobSucceeded(false);
    bool ended = false;
    if (program.winMain != nullptr) {
        try {
            program.winMain(win::CurrentInstance(), win::PreviousInstance(), commandLine,
                            win::SW_SHOWNORMAL);
        } catch (const batch::RunEnded&) {
            ended = true;
        } catch (const std::exception& e) {
            terminalDriver.Ended(kExitFailed);  // the terminal back before the message
            Complain(program, std::string("stopped: ") + e.what());
            platform::ReportJobSucceeded(false);
        }
    }
    // A transcript that lost lines is a run that did not do all it was asked.
    auto withTranscript = [&](int status) {
        if (transcript.failure().empty()) {
            return status;
        }
        Complain(program, "--transcript " + *options.transcript +
                              ": cannot be written: " + transcript.failure());
        return status == kExitSucceeded ? kExitFailed : status;
    };
    if (atTerminal) {
        // The person may have ended the program (Ctrl+C): that is not a batch run giving up.
        int status = platform::JobSucceeded() ? kExitSucceeded : kExitFailed;
        terminalDriver.Ended(status);
        transcript.End(status);
        return withTranscript(status);
    }
    bool gaveUp = driver.gaveUp() || ended || windowManager.endedForLackOfInput();
    int status = gaveUp ? kExitGaveUp : platform::JobSucceeded() ? kExitSucceeded : kExitFailed;
    if (gaveUp) {
        Complain(program, "the batch run gave up on a box or window that kept coming back");
    }
    driver.Ended(status);
    return withTranscript(status);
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
