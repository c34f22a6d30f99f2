#!/usr/bin/env python3
"""Shows a batch run's transcript (JSON Lines) in readable form.

    show_transcript.py TRANSCRIPT
"""
import json
import sys


# What each exit status of a run means.
STATUS_MEANINGS = {
    0: "the program's job succeeded",
    1: "the program ended otherwise (failed or cancelled)",
    2: "bad platform options or response file; nothing ran",
    3: "the batch run gave up, or an answer could not be applied",
}


def text_lines(text, indent):
    # A box text keeps the program's own line breaks ("\r"); show each on its own line.
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    return "\n".join(indent + line for line in lines)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line:
                continue
            try:
                event = json.loads(line)
            except json.JSONDecodeError:
                print(f"{number:3}  (not an event: {line[:60]})")
                continue
            kind = event.get("event")
            if kind == "box":
                print(f"{number:3}  message box \"{event.get('caption', '')}\""
                      f"  -> answered {event.get('answer', '?')}")
                print(text_lines(event.get("text", ""), "       | "))
            elif kind == "wait":
                print(f"{number:3}  window {event.get('window', '?')} waits for input")
                for control, value in event.get("controls", {}).items():
                    print(f"       control {control:>4}: {value}")
                actions = event.get("actions", [])
                print(f"       -> {', '.join(actions) if actions else '(no action)'}")
                failed = event.get("failed", [])
                if failed:
                    print(f"       could not be given: {', '.join(failed)}")
            elif kind == "diskette":
                label = event.get("label", "")
                print(f"{number:3}  diskette {event.get('number', '?')} goes into drive "
                      f"{event.get('drive', '?')}: {event.get('source', '?')}"
                      + (f" (label {label})" if label else ""))
            elif kind == "plan" and event.get("action") == "win.ini":
                value, was = event.get("value"), event.get("was")
                change = "removed" if value is None else f"= {value}"
                before = "new" if was is None else f"was {was}"
                print(f"{number:3}  would change WIN.INI [{event.get('section', '?')}] "
                      f"{event.get('key', '?')} {change} ({before})")
            elif kind == "plan":
                size = event.get("size")
                print(f"{number:3}  would {event.get('action', '?')} {event.get('path', '?')}"
                      + (f" ({size} bytes)" if size is not None else ""))
            elif kind == "end":
                status = event.get("status")
                meaning = STATUS_MEANINGS.get(status, "an unknown status")
                print(f"{number:3}  end, status {status} ({meaning})")
            else:
                print(f"{number:3}  {line}")


if __name__ == "__main__":
    main()
