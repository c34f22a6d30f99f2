// What a step of the installer's script layer came to: it went through (Done); there was
// nothing to do it on, a record asked for that is not in the table (Missing, nothing shown); or
// it failed and has shown why in an error box (Failed). Callers go on only after Done.
#pragma once

namespace install {

class ScriptResult {
  public:
    static constexpr ScriptResult Done() { return ScriptResult(Kind::Done); }
    static constexpr ScriptResult Missing() { return ScriptResult(Kind::Missing); }
    static constexpr ScriptResult Failed() { return ScriptResult(Kind::Failed); }
    // Done when the condition holds, else Failed.
    static constexpr ScriptResult DoneIf(bool condition) { return condition ? Done() : Failed(); }

    constexpr explicit operator bool() const { return kind_ == Kind::Done; }
    constexpr bool missing() const { return kind_ == Kind::Missing; }
    constexpr bool failed() const { return kind_ == Kind::Failed; }
    constexpr bool operator==(const ScriptResult&) const = default;

  private:
    enum class Kind { Done, Missing, Failed };
    constexpr explicit ScriptResult(Kind kind) : kind_(kind) {}
    Kind kind_;
};

}  // namespace install
