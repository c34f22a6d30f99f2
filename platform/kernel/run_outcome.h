// How the run of a program ended, as its entry point returns it to whoever started it: the job
// succeeded, failed or was cancelled, or a run without a person gave up on it; with the message
// that ended it, when one did. launch turns it into the exit status of the process.
#pragma once

#include <string>
#include <utility>

namespace platform {

struct Outcome {
    enum class Kind {
        Succeeded,     // the program's job was done (install reached its finish, ...)
        Failed,        // the program ended after a failure, or without doing its job
        Cancelled,     // the person cancelled the job
        GaveUp,        // a run without a person could not carry on
        BadArguments,  // what the run was given does not fit the program (nothing was done)
    };
    Kind kind = Kind::Failed;
    std::string message;  // the message that ended the run; empty when none did

    static Outcome Succeeded(std::string message = {}) {
        return {Kind::Succeeded, std::move(message)};
    }
    static Outcome Failed(std::string message = {}) { return {Kind::Failed, std::move(message)}; }
    static Outcome Cancelled(std::string message = {}) {
        return {Kind::Cancelled, std::move(message)};
    }
    static Outcome GaveUp(std::string message = {}) { return {Kind::GaveUp, std::move(message)}; }
    static Outcome BadArguments(std::string message) {
        return {Kind::BadArguments, std::move(message)};
    }

    bool succeeded() const { return kind == Kind::Succeeded; }
};

}  // namespace platform
