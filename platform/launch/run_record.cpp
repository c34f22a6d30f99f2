/*
 * Turns the events of a run into lines for standard error and the log, and keeps what the closing
 * message needs. Box, Wait, Diskette, Refused and Notice narrate their lines and also log them,
 * while File, Converted and Profile write to the log alone. Box and Wait between them maintain the
 * state that FailureText chooses from, and File gathers the count and drive letters that
 * SuccessText prints. Both texts are therefore meant to be asked for once the events are in. A
 * null log is allowed throughout.
 */
#include "platform/launch/run_record.h"

#include <algorithm>
#include <iostream>

#include "platform/frontend/batch/box_line.h"
#include "platform/frontend/batch/response_file.h"

namespace launch {

namespace {

// Hard disks are looked up before diskettes. A diskette drive is described by the folder that
// holds its first diskette, and a letter found in neither map gives just "A:".
std::string DriveText(char letter, const dos::Config& drives) {
    std::string out = std::string(1, letter) + ":";
    auto hard = drives.drives.find(letter);
    if (hard != drives.drives.end()) {
        return out + " (" + hard->second.string() + ")";
    }
    auto floppy = drives.floppies.find(letter);
    if (floppy != drives.floppies.end() && !floppy->second.diskettes.empty()) {
        return out + " (diskettes in " + floppy->second.diskettes.front().parent_path().string() +
               ")";
    }
    return out;
}

std::string ButtonText(int id) {
    return std::string(batch::ButtonName(static_cast<batch::Button>(id)));
}

}  // namespace

RunRecord::RunRecord(std::string program, bool narrate, RunLog* log)
    : program_(std::move(program)), narrate_(narrate), log_(log) {}

void RunRecord::Narrate(const std::string& line) const {
    if (narrate_) {
        // The callback is optional and runs only when a line is really going to be written.
        if (beforeLine_) {
            beforeLine_();
        }
        std::cerr << program_ << ": " << line << '\n';
    }
}

void RunRecord::Box(const platform::BoxAnswered& box) {
    // A box after a read of a damaged image: why the image failed comes first.
    if (std::string problem = dos::TakeMediaProblem(); !problem.empty()) {
        std::string damaged = "damaged diskette: " + problem;
        Narrate(damaged);
        if (log_ != nullptr) {
            log_->Line("diskette", damaged);
        }
    }
    std::string line = batch::AnsweredBoxLine(box.text, ButtonText(box.answer));
    lastBox_ = line;
    // Set anew by each box, so a later box answered OK clears an earlier Cancel. A wait leaves it
    // alone.
    lastBoxCancelled_ = box.answer == 2 || box.answer == 3;  // Cancel, Abort
    endedOnBox_ = true;
    // With position 0, rfind tests only for the prefix. Boxes without it leave the previous
    // numbered line in place.
    if (batch::BoxLine(box.text).rfind("INFO ", 0) == 0) {
        lastNumberedBox_ = line;
    }
    Narrate(line);
    if (log_ != nullptr) {
        // The log line puts the caption in quotes before the narrated text, as in "Setup" INFO 40:
        // ... -> OK.
        std::string text(1, '"');
        text += batch::PlainLine(box.caption);
        text += "\" ";
        text += line;
        log_->Line("box", text);
    }
}

void RunRecord::Wait(const platform::WaitAnswered& wait) {
    std::string line = batch::AnsweredWaitLine(wait.window, wait.actions);
    // A wait after a box shows that the program went on, so FailureText may go back to the last
    // numbered box. The other events leave this flag as it is.
    endedOnBox_ = false;
    Narrate(line);
    if (log_ != nullptr) {
        log_->Line("wait", line);
    }
}

void RunRecord::Diskette(const platform::DisketteUnusable& diskette) {
    std::string line = "diskette " + std::to_string(diskette.number) + " in drive " +
                       std::string(1, diskette.drive) + ": cannot be used: " + diskette.reason;
    Narrate(line);
    if (log_ != nullptr) {
        log_->Line("diskette", line);
    }
}

void RunRecord::Refused(const platform::HostRefused& refused) {
    std::string line = refused.path + ": " + refused.operation + ": " + refused.reason;
    Narrate(line);
    // Kept even when narration is off, since RefusalLines serves just that case.
    refusals_.push_back(line);
    if (log_ != nullptr) {
        log_->Line("refused", line);
    }
}

void RunRecord::Notice(const std::string& line) {
    Narrate(line);
    if (log_ != nullptr) {
        log_->Line("notice", line);
    }
}

void RunRecord::File(const platform::FileInstalled& file) {
    // Counts reports, not distinct files: the same destination reported twice adds two.
    ++filesInstalled_;
    if (!file.destination.empty()) {
        char letter = file.destination[0];
        // Letters are folded to upper case, 'c' (99) to 'C' (67), so that "c:" and "C:" count as
        // one drive and SuccessText looks the drive up under the upper-case letter.
        if (letter >= 'a' && letter <= 'z') {
            letter = static_cast<char>(letter - 32);
        }
        if (std::find(installedDrives_.begin(), installedDrives_.end(), letter) ==
            installedDrives_.end()) {
            installedDrives_.push_back(letter);
        }
    }
    if (log_ != nullptr) {
        std::string from = batch::PlainLine(file.source);
        if (!file.diskette.empty()) {
            from += " on \"" + batch::PlainLine(file.diskette) + "\"";
        }
        log_->Line("file", batch::PlainLine(file.destination) + ", " + std::to_string(file.size) +
                               " bytes, " + file.kind + ", from " + from);
    }
}

void RunRecord::Converted(const platform::FileConverted& file) {
    if (log_ == nullptr) {
        return;
    }
    auto size = [](int64_t bytes) {
        // A negative size stands for an unknown one and prints as "?", while 0 is printed as a
        // real size.
        return bytes < 0 ? std::string("?") : std::to_string(bytes);
    };
    log_->Line("converted", batch::PlainLine(file.file) + ", " + file.step + ", " +
                                size(file.before) + " -> " + size(file.after) + " bytes, " +
                                file.result);
}

void RunRecord::Profile(const platform::ProfileChanged& change) {
    if (log_ == nullptr) {
        return;
    }
    std::string line = batch::PlainLine(change.file) + " [" + batch::PlainLine(change.section) +
                       "] " + batch::PlainLine(change.key) + "=" + batch::PlainLine(change.after);
    // The test is whether an earlier value existed, not whether it had text: an empty earlier
    // value still prints as "(was )".
    line += change.before ? " (was " + batch::PlainLine(*change.before) + ")" : " (new)";
    log_->Line("win.ini", line);
}

std::string RunRecord::SuccessText(const dos::Config& drives) const {
    std::string out;
    // Two files on C: and one on D: give "installed 3 files on C: (...), D: (...)", with the
    // drives in the order they were first installed on.
    if (filesInstalled_ > 0) {
        out = "installed " + std::to_string(filesInstalled_) +
              (filesInstalled_ == 1 ? " file on " : " files on ");
        for (std::size_t i = 0; i < installedDrives_.size(); ++i) {
            out += (i == 0 ? "" : ", ") + DriveText(installedDrives_[i], drives);
        }
        return out;
    }
    out = "succeeded; drives";
    // A flag rather than an index, because the first drive of the map may be skipped below.
    bool first = true;
    for (const auto& [letter, host] : drives.drives) {
        if (host == host.root_path()) {
            continue;  // the host root (Z:) says nothing of where the work was done
        }
        out += (first ? " " : ", ") + DriveText(letter, drives);
        first = false;
    }
    return out;
}

// If INFO 40 is answered OK, a wait follows, then an unnumbered box answered OK and another wait,
// the result names INFO 40. Without that last wait, or with Cancel as the last answer, it names
// the unnumbered box.
std::string RunRecord::FailureText() const {
    // A box answered Cancel or Abort, or a box after which nothing waited, ended the run; else
    // the last message with a number says why (a program goes on to ask again, or ends, after
    // its error message).
    const std::string& box = lastBoxCancelled_ || endedOnBox_ || lastNumberedBox_.empty()
                                 ? lastBox_
                                 : lastNumberedBox_;
    return box.empty() ? "failed without a message" : "failed after " + box;
}

}  // namespace launch
