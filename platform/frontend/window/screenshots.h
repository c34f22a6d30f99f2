// Pictures of a run: a front end laid over another (the batch, the terminal or the window
// front end) that draws each box and each wait off screen before the other answers it, and
// writes it into a directory as a PNG numbered in order: "0001-box.png" for a box,
// "0002-NAME.png" for a wait of the window made from template NAME (its class without one).
// The transcript's line of the event names the picture.
#pragma once

#include <string>

#include "platform/frontend/batch/transcript.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/window/paint.h"

namespace window {

class Screenshots : public frontend::FrontEnd {
  public:
    // directory must exist; scale is the integer factor of every picture; transcript may be
    // null.
    Screenshots(frontend::FrontEnd& inner, const Renderer& renderer, std::string directory,
                int scale, batch::Transcript* transcript);

    int AnswerBox(const frontend::BoxRequest& box) override;
    frontend::WaitAnswer Wait(const frontend::WaitRequest& wait) override;
    void DisketteRequested(const dos::DisketteRequest& request) override;
    void Ended(int status) override;

    // How many pictures were written.
    int count() const { return count_; }
    // Empty while every picture was written; else why the first one was not.
    const std::string& failure() const { return failure_; }

  private:
    // Writes the picture and names it to the transcript; returns its file name ("" if none).
    std::string Write(const Image& image, const std::string& what);

    frontend::FrontEnd& inner_;
    const Renderer& renderer_;
    std::string directory_;
    int scale_;
    batch::Transcript* transcript_;
    int count_ = 0;
    std::string failure_;
};

}  // namespace window
