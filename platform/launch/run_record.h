// The record of a run as people read it: every box shown and its answer, and every wait a
// batch run answered, as one line on standard error (a batch run that is not --quiet) and in
// the log; the files installed and the WIN.INI changes in the log; and what the last line says
// about the outcome (the drives installed on, or the last box before a failure).
#pragma once

#include <functional>

#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kernel/run_report.h"
#include "platform/launch/run_log.h"

namespace launch {

class RunRecord : public platform::RunObserver {
  public:
    // program: the name lines begin with; narrate: write the box lines to standard error;
    // log: may be null.
    RunRecord(std::string program, bool narrate, RunLog* log);

    // Called before each line is written to standard error (the progress line makes way).
    void SetBeforeLine(std::function<void()> beforeLine) { beforeLine_ = std::move(beforeLine); }

    void Box(const platform::BoxAnswered& box) override;
    void Wait(const platform::WaitAnswered& wait) override;
    void File(const platform::FileInstalled& file) override;
    void Profile(const platform::ProfileChanged& change) override;
    void Diskette(const platform::DisketteUnusable& diskette) override;
    void Refused(const platform::HostRefused& refused) override;
    void Notice(const std::string& line) override;

    // The lines of the host's refusals, for a run that did not narrate them as they came (at
    // the terminal, written once the screen is closed).
    const std::vector<std::string>& RefusalLines() const { return refusals_; }

    // "installed 17 files on C: (/host/c)"; without installed files the hard-disk drives of
    // the run ("succeeded; drives C: (/host/c), D: (/srv/d)").
    std::string SuccessText(const dos::Config& drives) const;
    // "failed after INFO 40: Could not open ... -> OK": the last box when it was answered
    // Cancel or Abort, else the last box with a message number, else the last box, else
    // "failed without a message".
    std::string FailureText() const;

  private:
    void Narrate(const std::string& line) const;

    std::string program_;
    bool narrate_;
    RunLog* log_;
    std::function<void()> beforeLine_;
    std::string lastBox_, lastNumberedBox_;
    bool lastBoxCancelled_ = false;
    std::vector<std::string> refusals_;
    int filesInstalled_ = 0;
    std::vector<char> installedDrives_;  // in the order first installed on
};

}  // namespace launch
