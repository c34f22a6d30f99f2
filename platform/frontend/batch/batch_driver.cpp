/*
 * Answers a program's message boxes and waiting windows in place of a user, from a response file's
 * rules or, where none fits, with built-in choices. A box goes to AnswerBox and a waiting window
 * to Wait; both first count the event, then check for giving up, then look for a rule through
 * FirstRule, and last fall back to a default or cancel answer. Both share the event counter, the
 * per-rule used flags and the stop reason, of which StopRun keeps the first. Once the run is
 * refused, each later box or wait is answered by ending. Diskette requests put the wanted diskette
 * in the drive before the box about it is answered, and the set labels collected there serve the
 * messages about a wrong one.
 */
#include "platform/frontend/batch/batch_driver.h"

#include <iterator>
#include <optional>

#include "platform/ascii/ascii_case.h"
#include "platform/frontend/batch/box_line.h"
#include "platform/kernel/run_report.h"
#include "platform/user/input.h"
#include "platform/user/tree.h"

namespace batch {

namespace {

using ascii::EqualNoCase;

std::string ButtonText(int id) {
    return std::string(ButtonName(static_cast<Button>(id)));
}

std::string ButtonList(const std::vector<int>& buttons) {
    std::string out;
    for (int b : buttons) {
        out += (out.empty() ? "" : ", ") + ButtonText(b);
    }
    return out;
}

// The characters an edit would keep of a text typed into it (line breaks only in a
// multi-line edit, one for "\r\n").
std::size_t TypedLength(std::string_view text, bool multiline) {
    // A line break counts as two in a multi-line edit and as nothing in a single-line one.
    // "a\r\nb" gives 1 + 2 + 1 = 4 in the first and 2 in the second; a lone "\r" or "\n" counts
    // like the pair.
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            length += multiline ? 2 : 0;
            continue;
        }
        ++length;
    }
    return length;
}

bool IsCheckable(const win::tree::WindowView& view) {
    // The low four bits of the style hold the button kind; the other bits must be masked off
    // before comparing. A button of a kind not listed here makes a check or uncheck action fail.
    const uint32_t kind = view.style & 0xF;
    return view.className == "button" &&
           (kind == win::BS_CHECKBOX || kind == win::BS_AUTOCHECKBOX ||
            kind == win::BS_RADIOBUTTON || kind == win::BS_AUTORADIOBUTTON);
}

// What keeps a control from taking input; nullopt when it can.
std::optional<std::string> Unusable(const std::optional<win::tree::WindowView>& view, int id) {
    // This test comes first because the later ones read the view. Callers rely on it too: after
    // nullopt they use the view without another check.
    if (!view) {
        return "the window has no control " + std::to_string(id);
    }
    if (!view->visible) {
        return "control " + std::to_string(id) + " is hidden";
    }
    if (!view->enabled) {
        return "control " + std::to_string(id) + " is disabled";
    }
    return std::nullopt;
}

// The visible controls of a window, each ID once (the first in window order).
std::vector<std::pair<int, std::string>> VisibleControls(const win::tree::WindowView& window) {
    std::vector<std::pair<int, std::string>> controls;
    for (win::HWND child : window.children) {
        std::optional<win::tree::WindowView> view = win::tree::View(child);
        // Hidden controls are skipped before the ID test, so a hidden control does not keep a
        // later visible one with the same ID off the list. Nested children are not looked at.
        if (!view || !view->visible) {
            continue;
        }
        bool seen = false;
        for (const auto& [id, text] : controls) {
            seen = seen || id == view->id;
        }
        if (!seen) {
            controls.emplace_back(view->id, view->text);
        }
    }
    return controls;
}

// The child control with this ID (searching nested children too); 0 when none.
win::HWND FindControl(win::HWND window, int id) {
    std::optional<win::tree::WindowView> view = win::tree::View(window);
    if (!view) {
        return 0;
    }
    for (win::HWND child : view->children) {
        std::optional<win::tree::WindowView> c = win::tree::View(child);
        // Compared as 16-bit values, so an ID of -1 matches 65535. Visibility plays no part here;
        // Unusable reports a hidden match afterwards.
        if (c && static_cast<uint16_t>(c->id) == static_cast<uint16_t>(id)) {
            return child;
        }
    }
    // Nested children come after all direct ones, so a direct child wins over a deeper control
    // with the same ID.
    for (win::HWND child : view->children) {
        if (win::HWND found = FindControl(child, id)) {
            return found;
        }
    }
    return 0;
}

}  // namespace

// Lists the buttons of a box from the low four bits of its style, with a lone OK for kinds not
// named. The order matters: DefaultBoxButton indexes into it, and the list is never empty, so
// callers may take the first element.
std::vector<int> BoxButtons(win::UINT style) {
    switch (style & 0xF) {
        case win::MB_OKCANCEL:
            return {win::IDOK, win::IDCANCEL};
        case win::MB_ABORTRETRYIGNORE:
            return {win::IDABORT, win::IDRETRY, win::IDIGNORE};
        case win::MB_YESNOCANCEL:
            return {win::IDYES, win::IDNO, win::IDCANCEL};
        case win::MB_YESNO:
            return {win::IDYES, win::IDNO};
        case win::MB_RETRYCANCEL:
            return {win::IDRETRY, win::IDCANCEL};
        default:
            return {win::IDOK};
    }
}

int DefaultBoxButton(win::UINT style) {
    std::vector<int> buttons = BoxButtons(style);
    // Bits 8 to 11 hold the zero-based place of the default button. With MB_YESNO, a 1 there picks
    // IDNO; a 2 is past the two buttons and falls back to IDYES.
    std::size_t index = (style >> 8) & 0xF;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

int CancelBoxButton(win::UINT style) {
    std::vector<int> buttons = BoxButtons(style);
    // The outer loop runs over the preferences, so their order decides and not the order on the
    // box: Yes/No/Cancel gives IDCANCEL, Yes/No gives IDNO. A box with OK alone has none of the
    // three and gets IDOK.
    for (int preferred : {win::IDCANCEL, win::IDABORT, win::IDNO}) {
        for (int b : buttons) {
            if (b == preferred) {
                return b;
            }
        }
    }
    return buttons[0];
}

BatchDriver::BatchDriver(const ResponseFile* rules, Transcript* transcript,
                         dos::FileSystem* fileSystem)
    : rules_(rules), transcript_(transcript), fileSystem_(fileSystem) {
    // One flag for each rule, at the same index as the rule. The rule list must keep its size and
    // order while the driver lives, since the flags and the returned rule pointers both depend on
    // it.
    used_.assign(rules_ ? rules_->rules.size() : 0, false);
}

// Takes the first fitting rule in file order and marks it used, so asking is not free of effect: a
// rule marked once will not be found again. The key is the box text for box rules and the window
// name for others; the buttons matter to box rules alone.
const Rule* BatchDriver::FirstRule(RuleKind kind, const std::string& key,
                                   const std::vector<int>& buttons) {
    if (!rules_) {
        return nullptr;
    }
    for (std::size_t i = 0; i < rules_->rules.size(); ++i) {
        const Rule& rule = rules_->rules[i];
        if (rule.kind != kind || (rule.once && used_[i])) {
            continue;
        }
        if (kind == RuleKind::Box) {
            bool hasButton = false;
            for (int b : buttons) {
                hasButton = hasButton || b == static_cast<int>(rule.button);
            }
            // A box rule fits when its text occurs anywhere in the box text, case included, and
            // its button is on the box. An empty rule text occurs in every box. Skipping a rule
            // for its button lets a later rule with a usable button win.
            if (!hasButton || key.find(rule.text) == std::string::npos) {
                continue;
            }
        } else if (!EqualNoCase(rule.name, key)) {
            continue;
        }
        // Set for repeatable rules as well, since UnusedRules reads the same flags.
        used_[i] = true;
        return &rule;
    }
    return nullptr;
}

// Counts how often the same key came in a row: A, A, B gives 1, 2, 1. Boxes and waits pass their
// own last key and streak, so a wait between two equal boxes does not break the box streak, while
// both add to the one event total.
int BatchDriver::CountRepeat(const std::string& key, std::string& last, int& streak) {
    // A streak of 0 means nothing was counted yet; without this test an empty first key could be
    // taken for a repeat.
    if (streak > 0 && key == last) {
        ++streak;
    } else {
        last = key;
        streak = 1;
    }
    ++events_;
    return streak;
}

// The index is zero-based, and messages and the transcript show it plus one. Drives that are not
// diskette drives are ignored, so DisketteRequested can pass on a request without sorting it out
// first.
void BatchDriver::Insert(char drive, int index) {
    if (fileSystem_ != nullptr && fileSystem_->IsDisketteDrive(drive)) {
        fileSystem_->InsertDiskette(drive, index);
        // An image that cannot be read leaves the drive empty: said once, in one line.
        if (std::string problem = fileSystem_->DisketteProblem(drive); !problem.empty()) {
            platform::ReportDisketteUnusable({drive, index + 1, std::move(problem)});
        }
        ReportImage(drive, index);
    }
}

// Writes the diskette now in the drive to the transcript, for image media and not for directories.
// It has to run after the insertion, because the volume label is read from the drive.
void BatchDriver::ReportImage(char drive, int index) {
    if (transcript_ == nullptr || index < 0) {
        return;
    }
    for (const auto& [letter, floppy] : fileSystem_->config().floppies) {
        // The bound is tested before the list is indexed, so an index past the given media writes
        // nothing.
        if (letter == drive && static_cast<std::size_t>(index) < floppy.media.size() &&
            floppy.media[static_cast<std::size_t>(index)].kind !=
                dos::image::DisketteMedium::Kind::Directory) {
            transcript_->Diskette(drive, index + 1,
                                  floppy.media[static_cast<std::size_t>(index)].Name(),
                                  fileSystem_->DisketteLabel(drive));
        }
    }
}

// The program says which diskette it asks for before its box asks for it: the changer puts it
// in at once, so it is in when the box is answered.
void BatchDriver::DisketteRequested(const dos::DisketteRequest& request) {
    // Kept before anything can return: AnswerBox uses it to say which diskette is in the drive
    // when it gives up on a repeated box.
    lastRequest_ = request;
    if (fileSystem_ != nullptr && fileSystem_->IsDisketteDrive(request.drive) &&
        request.number >= fileSystem_->DisketteCount(request.drive)) {
        // Nobody will bring it: the run ends here instead of asking again and again.
        const std::string drive(1, request.drive);
        // Request numbers are zero-based: with two diskettes given, number 2 meets 2 >= 2 and the
        // message names diskette 3.
        StopRun(Stop::Kind::Refused,
                "diskette " + std::to_string(request.number + 1) + " \"" + request.label +
                    "\" is asked for in drive " + drive + ":, and --floppy " + drive + "= has " +
                    std::to_string(fileSystem_->DisketteCount(request.drive)) + " diskette(s)" +
                    HeldDiskette(request.drive) + "; the run is stopped");
        win::input::EndRun();
        return;
    }
    Insert(request.drive, request.number);
}

// Remembers the labels a script gives for a drive's set and warns early when fewer diskettes were
// given. The first declaration for a drive stands and later ones are ignored, so the notice comes
// at most once for each drive.
void BatchDriver::DisketteSetDeclared(const dos::DisketteSet& set) {
    if (fileSystem_ == nullptr || !fileSystem_->IsDisketteDrive(set.drive) ||
        setLabels_.count(set.drive) != 0) {
        return;
    }
    // Stored even when enough diskettes are given, because HeldDiskette names diskettes by these
    // labels and MisplacedScriptNote stays silent once a set is known.
    setLabels_[set.drive] = set.labels;
    const int given = fileSystem_->DisketteCount(set.drive);
    if (given >= static_cast<int>(set.labels.size())) {
        return;
    }
    std::string missing;
    // Starts at the number given, which is the index of the first missing one: three labels and
    // one diskette list numbers 2 and 3 with their labels.
    for (std::size_t i = static_cast<std::size_t>(given); i < set.labels.size(); ++i) {
        missing +=
            (missing.empty() ? "" : ", ") + std::to_string(i + 1) + " \"" + set.labels[i] + "\"";
    }
    const std::string drive(1, set.drive);
    platform::ReportNotice("the script names " + std::to_string(set.labels.size()) +
                           " diskettes and --floppy " + drive + "= gives " + std::to_string(given) +
                           ": missing " + missing + " (the run stops if it asks for one)");
}

// Describes the diskette in the drive as a tail for a stop message, hence the leading semicolon;
// empty when nothing can be said. The parameter unless is the zero-based index of the diskette
// that was asked for: if that one is in the drive, there is nothing to point out.
std::string BatchDriver::HeldDiskette(char drive, int unless) const {
    auto set = setLabels_.find(drive);
    if (fileSystem_ == nullptr || set == setLabels_.end() || set->second.empty()) {
        return "";
    }
    const std::vector<std::string>& labels = set->second;
    const std::string place = "; drive " + std::string(1, drive) + ": holds ";
    const std::string volume = fileSystem_->DisketteLabel(drive);
    // An unlabelled diskette skips the loop, so it cannot match an empty label in the set.
    for (std::size_t i = 0; i < labels.size() && !volume.empty(); ++i) {
        if (ascii::EqualNoCase(volume, labels[i])) {
            if (static_cast<int>(i) == unless) {
                return "";
            }
            return place + "diskette " + std::to_string(i + 1) + " of the set, \"" + labels[i] +
                   "\" (by its volume label)";
        }
    }
    const std::string script = std::string(1, drive) + ":\\INSTALL.INF";
    // With no label to go by, the script file marks the first diskette. This is skipped when the
    // first one is the diskette asked for, as the note would then name the right one.
    if (unless != 0 && dos::Exists(script)) {
        return place + "diskette 1 of the set, \"" + labels[0] + "\" (it holds the script)";
    }
    return "";
}

// Tries, in order: refusal, giving up, a fitting rule, a rule that fits but for its button, and
// the box's default button. The repeat check comes before the rules, so a rule that keeps
// answering the same box cannot keep the run going for ever.
int BatchDriver::AnswerBox(const frontend::BoxRequest& box) {
    if (stop_ && stop_->kind == Stop::Kind::Refused) {
        return EndRun(box);  // the run was refused: nothing more is answered
    }
    std::vector<int> buttons = BoxButtons(box.style);
    int streak = CountRepeat(box.text, lastBox_, boxStreak_);
    int answer = 0;
    bool giveUp = streak >= kGiveUpRepeat || events_ > kMaxEvents;
    if (giveUp) {
        gaveUp_ = true;
        // Giving up has two steps. The box that reaches a limit still gets its cancel button, so
        // the program can leave in its own way; one past the limit is ended. The event limit works
        // the same: the box that makes the count kMaxEvents + 1 is cancelled, the next one ended.
        if (streak > kGiveUpRepeat || events_ > kMaxEvents + 1) {
            return EndRun(box);
        }
        answer = CancelBoxButton(box.style);
        if (!stop_) {
            StopRun(
                Stop::Kind::GaveUp,
                streak >= kGiveUpRepeat
                    ? "the batch run gave up on the box \"" + BoxLine(box.text) +
                          "\" after it was shown " + std::to_string(streak) +
                          " times in a row (answered " + ButtonText(answer) + ")" +
                          (lastRequest_ ? HeldDiskette(lastRequest_->drive, lastRequest_->number)
                                        : std::string())
                    : "the batch run gave up after " + std::to_string(kMaxEvents) +
                          " boxes and waits, at the box \"" + BoxLine(box.text) + "\"");
        }
    } else if (const Rule* rule = FirstRule(RuleKind::Box, box.text, buttons)) {
        // FirstRule has already checked that this button is on the box.
        answer = static_cast<int>(rule->button);
    } else if (const Rule* refused = RefusedBoxRule(box.text)) {
        // Reached when no rule with a usable button fits. Falling back to the default button would
        // quietly do something other than the rule asks, so the run is refused, with the rule's
        // place and the buttons there are.
        StopRun(Stop::Kind::Refused,
                Where(*refused) + FormatRule(*refused) + ": the box \"" + BoxLine(box.text) +
                    "\" has no " + ButtonText(static_cast<int>(refused->button)) +
                    " button (it has " + ButtonList(buttons) + "); the run is stopped");
        return EndRun(box);
    } else {
        answer = DefaultBoxButton(box.style);
    }
    if (transcript_ != nullptr) {
        transcript_->Box(box.caption, box.text, box.style, ButtonText(answer));
    }
    return answer;
}

// Ends the run at a box. The caller still needs a button, so the cancel one is returned, while the
// transcript shows "end" to keep this apart from a real answer.
int BatchDriver::EndRun(const frontend::BoxRequest& box) {
    if (transcript_ != nullptr) {
        transcript_->Box(box.caption, box.text, box.style, "end");
    }
    win::input::EndRun();
    return CancelBoxButton(box.style);
}

// Looks at the text alone and not at the buttons, so its result means a refusal only right after
// FirstRule found nothing for the same box.
const Rule* BatchDriver::RefusedBoxRule(const std::string& text) {
    if (!rules_) {
        return nullptr;
    }
    for (std::size_t i = 0; i < rules_->rules.size(); ++i) {
        const Rule& rule = rules_->rules[i];
        if (rule.kind == RuleKind::Box && !(rule.once && used_[i]) &&
            text.find(rule.text) != std::string::npos) {
            used_[i] = true;  // it matched, though it cannot be carried out
            return &rule;     // its text matches; FirstRule found its button not on the box
        }
    }
    return nullptr;
}

// Gives the window message in Wait a tail with the last box text, which often tells why a window
// does not move on; empty while no box has been counted.
std::string BatchDriver::LastBoxNote() const {
    return boxStreak_ == 0 ? std::string() : "; the last box was \"" + BoxLine(lastBox_) + "\"";
}

// Builds the place of a rule as file name, line and a closing colon, to stand in front of a
// message; without rules the name is empty.
std::string BatchDriver::Where(const Rule& rule) const {
    return (rules_ ? rules_->fileName : std::string()) + ":" + std::to_string(rule.line) + ": ";
}

// Marks the run as stopped, for a refusal as well as for giving up, and keeps the first reason.
// Callers may therefore call it again on the way out, as Wait does, without hiding what really
// happened.
void BatchDriver::StopRun(Stop::Kind kind, std::string reason) {
    gaveUp_ = true;
    if (!stop_) {
        stop_ = Stop{kind, std::move(reason)};
    }
}

// Explains a missing script by trying the other diskettes of the drive for it. Silent when a set
// is declared, the drive is empty, or the diskette in the drive has the script.
std::string BatchDriver::MisplacedScriptNote(char drive, const std::string& script) {
    if (fileSystem_ == nullptr || !fileSystem_->IsDisketteDrive(drive) ||
        setLabels_.count(drive) != 0) {
        return "";
    }
    const std::string path = std::string(1, drive) + ":\\" + script;
    const int held = fileSystem_->InsertedDiskette(drive);
    if (held < 0 || dos::Exists(path)) {
        return "";
    }
    // The search changes the diskette in the drive, so no path may return before the held one is
    // put back. It stops at the first that has the script: held index 0 and a find at index 2 read
    // as diskettes 1 and 3.
    int holder = -1;
    for (int i = 0; i < fileSystem_->DisketteCount(drive) && holder < 0; ++i) {
        if (i != held && fileSystem_->InsertDiskette(drive, i) && dos::Exists(path)) {
            holder = i;
        }
    }
    fileSystem_->InsertDiskette(drive, held);  // as it was
    if (holder < 0) {
        return "";
    }
    // Read after the held diskette is back, so the label belongs to it and not to the last one
    // tried.
    std::string label = fileSystem_->DisketteLabel(drive);
    return "; drive " + std::string(1, drive) + ": holds diskette " + std::to_string(held + 1) +
           " of its --floppy list" + (label.empty() ? "" : " (volume label " + label + ")") +
           ", which has no " + script + "; diskette " + std::to_string(holder + 1) +
           " of the list has it (give it first)";
}

// Returns pointers into the rule list, valid as long as that list is. A box rule that was refused
// for its button counts as used, since RefusedBoxRule marks it.
std::vector<const Rule*> BatchDriver::UnusedRules() const {
    std::vector<const Rule*> unused;
    if (rules_) {
        for (std::size_t i = 0; i < rules_->rules.size(); ++i) {
            if (!used_[i]) {
                unused.push_back(&rules_->rules[i]);
            }
        }
    }
    return unused;
}

// Carries out one action of a rule on the window; nullopt means done, a text says why not and
// becomes part of the refusal in Wait. The map holds the state of boxes clicked so far and must be
// shared by the actions of one rule run.
std::optional<std::string> BatchDriver::RunAction(win::HWND window, const Action& action,
                                                  std::map<win::HWND, bool>& checked) {
    const std::string id = std::to_string(action.id);
    switch (action.kind) {
        case ActionKind::Set: {
            win::HWND control = FindControl(window, action.id);
            std::optional<win::tree::WindowView> view = win::tree::View(control);
            if (std::optional<std::string> why = Unusable(view, action.id)) {
                return why;
            }
            if (view->className != "edit") {
                return "control " + id + " is not an edit";
            }
            std::size_t length = TypedLength(action.text, (view->style & win::ES_MULTILINE) != 0);
            // Checked before typing, so a text that is too long is refused whole and nothing of it
            // is typed. A limit of 0 is taken as no limit.
            if (view->textLimit != 0 && length > view->textLimit) {
                return "the text has " + std::to_string(length) + " characters; control " + id +
                       " takes at most " + std::to_string(view->textLimit);
            }
            if (!win::input::TypeText(control, action.text)) {
                return "control " + id + " does not take text";
            }
            return std::nullopt;
        }
        case ActionKind::Check:
        case ActionKind::Uncheck: {
            win::HWND control = FindControl(window, action.id);
            std::optional<win::tree::WindowView> view = win::tree::View(control);
            if (std::optional<std::string> why = Unusable(view, action.id)) {
                return why;
            }
            if (!IsCheckable(*view)) {
                return "control " + id + " is not a check box or radio button";
            }
            // Clicks are queued: a box clicked earlier in this rule is taken as toggled.
            auto known = checked.find(control);
            // For an unchecked box, a check followed by an uncheck needs two clicks: the first
            // stores true, the second finds true, wants false and clicks again. Going by the view
            // alone, the second would see an unchecked box and do nothing.
            bool now = known != checked.end() ? known->second : view->checked == win::BST_CHECKED;
            bool want = action.kind == ActionKind::Check;
            if (now == want) {
                return std::nullopt;  // already as asked
            }
            if (!win::input::Click(control)) {
                return "control " + id + " cannot be clicked";
            }
            // Stored after the click was accepted, so a failed click leaves no false state behind.
            checked[control] = want;
            return std::nullopt;
        }
        case ActionKind::Click: {
            win::HWND control = FindControl(window, action.id);
            if (std::optional<std::string> why = Unusable(win::tree::View(control), action.id)) {
                return why;
            }
            if (!win::input::Click(control)) {
                return "control " + id + " cannot be clicked";
            }
            return std::nullopt;
        }
        case ActionKind::Close:
            if (!win::input::Close(window)) {
                return std::string("the window cannot be closed");
            }
            return std::nullopt;
        case ActionKind::Insert: {
            std::string drive = std::string(1, action.drive) + ":";
            if (fileSystem_ == nullptr || !fileSystem_->IsDisketteDrive(action.drive)) {
                return "drive " + drive + " is not a diskette drive";
            }
            // Rules count diskettes from 1 and the file system from 0, so diskette 2 is index 1.
            if (!fileSystem_->InsertDiskette(action.drive, action.diskette - 1)) {
                return "drive " + drive + " has no diskette " + std::to_string(action.diskette);
            }
            return std::nullopt;
        }
    }
    // Reached by a kind that has no case above; it refuses the rule instead of passing over the
    // action.
    return std::string("unknown action");
}

// Clicks the first direct child that is a visible, enabled default button. The text in done counts
// only when true is returned, as it is set before the click is tried.
bool BatchDriver::PressDefault(win::HWND window, std::string& done) {
    std::optional<win::tree::WindowView> view = win::tree::View(window);
    if (!view) {
        return false;
    }
    for (win::HWND child : view->children) {
        std::optional<win::tree::WindowView> c = win::tree::View(child);
        if (c && c->defaultPushButton && c->visible && c->enabled) {
            done = FormatAction(Action{ActionKind::Click, c->id, {}, 0, 0});
            return win::input::Click(child);
        }
    }
    return false;
}

// Prefers a usable Cancel button and closes the window when there is none or its click is not
// taken. As in PressDefault, done is filled even on failure, so callers must look at the result
// first.
bool BatchDriver::PressCancel(win::HWND window, std::string& done) {
    win::HWND cancel = FindControl(window, win::IDCANCEL);
    std::optional<win::tree::WindowView> c = win::tree::View(cancel);
    if (c && c->className == "button" && c->visible && c->enabled && win::input::Click(cancel)) {
        done = FormatAction(Action{ActionKind::Click, win::IDCANCEL, {}, 0, 0});
        return true;
    }
    done = "close";
    return win::input::Close(window);
}

frontend::WaitAnswer BatchDriver::Wait(const frontend::WaitRequest& wait) {
    std::optional<win::tree::WindowView> view = win::tree::View(wait.window);
    std::string name = wait.templateName;
    Controls controls;
    if (view) {
        if (name.empty()) {
            name = view->templateName.empty() ? view->className : view->templateName;
        }
        controls = VisibleControls(*view);
    }
    // The key holds all that shows whether the window moved on: its handle, name, text and visible
    // controls. The zero characters keep neighbouring texts apart; without them "1" then "23"
    // would equal "12" then "3". A text that changes at each wait restarts the streak, and then
    // the event limit ends the run.
    std::string key = std::to_string(wait.window) + '\0' + name + '\0' +
                      (view ? view->text : std::string()) + '\0';
    for (const auto& [id, text] : controls) {
        key += std::to_string(id) + '\0' + text + '\0';
    }
    int streak = CountRepeat(key, lastWait_, waitStreak_);
    // Windows that are gone are forgotten, so a new window counts its own waits.
    for (auto it = waitsOfWindow_.begin(); it != waitsOfWindow_.end();) {
        it = win::tree::View(it->first) ? std::next(it) : waitsOfWindow_.erase(it);
    }
    // A new entry starts at 0, so the first wait of a window counts as 1. Unlike the streak, this
    // count goes on when the window's texts change.
    int waits = ++waitsOfWindow_[wait.window];

    std::vector<std::string> done;
    std::vector<std::string> failed;
    frontend::WaitAnswer answer = frontend::WaitAnswer::Input;
    bool giveUp = streak >= kGiveUpRepeat || events_ > kMaxEvents;
    if (!view) {
        done.push_back("end");
        answer = frontend::WaitAnswer::End;
    } else if (stop_ && stop_->kind == Stop::Kind::Refused) {
        done.push_back("end");  // the run was refused: nothing more is answered
        answer = frontend::WaitAnswer::End;
    } else if (giveUp) {
        gaveUp_ = true;
        std::string cancel;
        // The same two steps as in AnswerBox: at the limit the window is cancelled or closed once,
        // and past it, or when that fails, the run ends.
        if (streak > kGiveUpRepeat || events_ > kMaxEvents + 1 ||
            !PressCancel(wait.window, cancel)) {
            done.push_back("end");
            answer = frontend::WaitAnswer::End;
        } else {
            done.push_back(cancel);
        }
        StopRun(Stop::Kind::GaveUp, streak >= kGiveUpRepeat
                                        ? "the batch run gave up on window " + PlainLine(name) +
                                              " after it waited " + std::to_string(streak) +
                                              " times in a row with the same texts (answered " +
                                              done.back() + ")" + LastBoxNote()
                                        : "the batch run gave up after " +
                                              std::to_string(kMaxEvents) +
                                              " boxes and waits, at window " + PlainLine(name));
    } else if (const Rule* rule = FirstRule(RuleKind::Dialog, name, {})) {
        // Lives for this one run of the rule; at the next wait the clicks are expected to show in
        // the window itself.
        std::map<win::HWND, bool> checked;
        for (const Action& action : rule->actions) {
            std::string text = FormatAction(action);
            // Noted before it is tried, so a failed action appears in both lists: if the second of
            // three fails, done holds the first, the second and "end", failed holds the second,
            // and the third is not tried.
            done.push_back(text);
            if (std::optional<std::string> why = RunAction(wait.window, action, checked)) {
                // The rule cannot be carried out: the run is refused and the program ended.
                failed.push_back(text);
                StopRun(Stop::Kind::Refused, Where(*rule) + "dialog " + name + ": " + text + ": " +
                                                 *why + "; the run is stopped");
                done.push_back("end");
                answer = frontend::WaitAnswer::End;
                break;
            }
        }
    } else {
        std::string pressed;
        // The default button is tried at the first wait only. A window that waits again was not
        // finished by it, so from the second wait on it is cancelled or closed. The same happens
        // at once when there is no default button to press.
        bool ok =
            (waits == 1 && PressDefault(wait.window, pressed)) || PressCancel(wait.window, pressed);
        if (ok) {
            done.push_back(pressed);
        } else {
            done.push_back("end");
            answer = frontend::WaitAnswer::End;
        }
    }
    // The refusal and give-up branches have set their reason by now and StopRun keeps it; this
    // text stands when nothing stopped the run before, as for a window that is gone or takes
    // neither a button nor a close.
    if (answer == frontend::WaitAnswer::End) {
        // The program is ended: nothing more could be given.
        StopRun(Stop::Kind::GaveUp, "the batch run gave up on window " + PlainLine(name) +
                                        ": it could neither be answered nor closed");
    }
    if (transcript_ != nullptr) {
        transcript_->Wait(name, controls, done, failed);
    }
    // Reported with or without a transcript, so a wait can be followed while the run goes on.
    platform::ReportWait(platform::WaitAnswered{name, done});
    return answer;
}

// The first end status is the one written; later calls do nothing, so the transcript gets a single
// end entry.
void BatchDriver::Ended(int status) {
    if (ended_) {
        return;
    }
    ended_ = true;
    if (transcript_ != nullptr) {
        transcript_->End(status);
    }
}

}  // namespace batch
