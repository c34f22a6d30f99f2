/*
 * Wraps another front end and saves a picture of what is on show before passing each box or wait
 * on to it. Both paths go through Write, which numbers the file, stores it and gives its name to
 * the transcript. The name is set before the inner front end answers and cleared afterwards, so it
 * belongs to that one event. A picture that cannot be written does not stop the run.
 */
#include "platform/frontend/window/screenshots.h"

#include <algorithm>
#include <cstdio>

#include "platform/frontend/terminal/terminal_driver.h"
#include "platform/frontend/window/png_file.h"
#include "platform/machine/machine.h"
#include "platform/user/tree.h"
#include "platform/user/window_manager.h"

namespace window {

namespace {

// A name made of letters, digits, "-" and "_" only, at most 32 of them.
std::string FileWord(std::string_view name) {
    // Works byte by byte, so "Save As..." becomes "Save_As___" and a path separator cannot get
    // into the file name.
    std::string word;
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_';
        if (word.size() < 32) {
            word += plain ? c : '_';
        }
    }
    return word.empty() ? "window" : word;
}

}  // namespace

// inner, renderer and transcript are kept by reference or pointer and must outlive this object. A
// scale below 1 becomes 1.
Screenshots::Screenshots(frontend::FrontEnd& inner, const Renderer& renderer, std::string directory,
                         int scale, batch::Transcript* transcript)
    : inner_(inner),
      renderer_(renderer),
      directory_(std::move(directory)),
      scale_(std::max(1, scale)),
      transcript_(transcript) {}

std::string Screenshots::Write(const Image& image, const std::string& what) {
    char number[16];
    // count_ rises only after a successful write, so a failed picture's number is used again and
    // the files have no gaps.
    std::snprintf(number, sizeof number, "%04d", count_ + 1);
    std::string name = std::string(number) + "-" + FileWord(what) + ".png";
    std::string error;
    // A PNG cannot have a zero width or height, so an empty image is replaced by a single pixel.
    Image shown = image.width() > 0 && image.height() > 0 ? image.Scaled(scale_) : Image(1, 1);
    if (!WritePng(directory_ + "/" + name, shown, error)) {
        // Later errors are dropped, since the first one usually explains the rest.
        if (failure_.empty()) {
            failure_ = error;
        }
        return {};
    }
    ++count_;
    if (transcript_ != nullptr) {
        transcript_->NamePicture(name);
    }
    return name;
}

int Screenshots::AnswerBox(const frontend::BoxRequest& request) {
    const win::WindowManagerConfig& config = machine::Current().windows().config();
    Write(renderer_.PaintBox(terminal::BoxOverlayOf(request), config.screenWidth), "box");
    int answer = inner_.AnswerBox(request);
    if (transcript_ != nullptr) {
        // Without this, a later event that has no picture would carry this box's name.
        transcript_->NamePicture({});
    }
    return answer;
}

frontend::WaitAnswer Screenshots::Wait(const frontend::WaitRequest& wait) {
    const win::WindowManagerConfig& config = machine::Current().windows().config();
    terminal::Scene scene = terminal::TakeScene(config.screenWidth, config.screenHeight);
    for (const terminal::SceneWindow& w : scene.windows) {
        // Just the window being waited for is painted; if the scene does not hold it, the wait
        // goes on without a picture.
        if (w.view.handle == wait.window) {
            std::string name = !wait.templateName.empty()     ? wait.templateName
                               : !w.view.templateName.empty() ? w.view.templateName
                                                              : w.view.className;
            PaintOptions options;
            if (scene.busy) {
                // The hourglass where the mouse is, as the program shows its wait cursor.
                const Metrics& m = renderer_.metrics();
                // The cursor position has to be turned into a point of this window's picture,
                // which needs the window's layout.
                WindowLayout layout = LayOutWindow(w, m);
                options.busyCursor = PicturePoint(w.view, layout, m, win::tree::Cursor().position);
            }
            Write(renderer_.PaintWindow(w, options), name);
        }
    }
    frontend::WaitAnswer answer = inner_.Wait(wait);
    if (transcript_ != nullptr) {
        transcript_->NamePicture({});
    }
    return answer;
}

void Screenshots::DisketteRequested(const dos::DisketteRequest& request) {
    inner_.DisketteRequested(request);
}

void Screenshots::Ended(int status) {
    inner_.Ended(status);
}

}  // namespace window
