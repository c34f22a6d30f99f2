// Builds a scene from the input (windows with controls at any place, any style and text, a
// box, a list), lays it out on a grid of any size and decodes the input as keys. Nothing may
// read or write outside the grid.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/frontend/terminal/keys.h"
#include "platform/frontend/terminal/render.h"

namespace {

// Input bytes are spent in a fixed sequence: grid size, windows and controls, overlays, then keys.
// Reader hands them out and gives zeros once they run out, so even a very short input builds a
// complete scene. The sequence is the input format: adding or moving a read changes what a saved
// input builds. After rendering, a visible cursor off the grid traps.
class Reader {
  public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // The signed result allows negative coordinates: two 0xFF bytes give -1.
    int16_t Word() { return static_cast<int16_t>(Byte() | (Byte() << 8)); }
    // Both halves are masked because Word is signed: an unmasked -1 in the low half would set all
    // the upper 16 bits too.
    uint32_t Long() { return static_cast<uint32_t>(Word() & 0xFFFF) << 16 | (Word() & 0xFFFF); }
    // Up to 79 bytes of any value, zeros and line breaks included.
    std::string Text() {
        std::size_t n = Byte() % 80;
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            s += static_cast<char>(Byte());
        }
        return s;
    }
    bool More() const { return at_ < size_; }

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

win::tree::WindowView View(Reader& in, win::HWND handle, const char* className) {
    win::tree::WindowView v;
    v.handle = handle;
    v.className = className;
    v.style = in.Long();
    v.text = in.Text();
    // Braces evaluate left to right, so the four reads keep their order. Nothing sorts the edges,
    // so right may lie left of left.
    v.screenRect = win::RECT{in.Word(), in.Word(), in.Word(), in.Word()};
    v.visible = (in.Byte() & 1) != 0;
    v.enabled = (in.Byte() & 1) != 0;
    v.focused = (in.Byte() & 1) != 0;
    v.checked = in.Byte() & 1;
    v.defaultPushButton = (in.Byte() & 1) != 0;
    v.firstVisibleLine = in.Word();
    v.lineCount = in.Word();
    v.visibleLineCount = in.Word();
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Reader in(data, size);
    // Adding 1 keeps the grid from being empty: 1 to 200 columns and 1 to 80 rows.
    int columns = 1 + in.Byte() % 200;
    int rows = 1 + in.Byte() % 80;
    terminal::Scene scene;
    // The mask drops the sign, giving widths of 8 to 2055 and heights of 16 to 2063, never zero.
    scene.screenWidth = 8 + (in.Word() & 0x7FF);
    scene.screenHeight = 16 + (in.Word() & 0x7FF);
    static const char* kClasses[] = {"static", "edit", "button", "Other"};
    int windows = in.Byte() % 4;
    // One counter serves windows and controls alike, so no two views share a handle.
    win::HWND handle = 1;
    for (int w = 0; w < windows; ++w) {
        terminal::SceneWindow window;
        window.view = View(in, handle++, "#dialog");
        int controls = in.Byte() % 12;
        for (int c = 0; c < controls; ++c) {
            terminal::SceneControl control;
            control.view = View(in, handle++, kClasses[in.Byte() % 4]);
            // Caret and selection range from 0 to 65535 regardless of the text's length, and the
            // selection may end before it starts.
            control.caret = static_cast<std::size_t>(in.Word() & 0xFFFF);
            control.selectionStart = static_cast<std::size_t>(in.Word() & 0xFFFF);
            control.selectionEnd = static_cast<std::size_t>(in.Word() & 0xFFFF);
            window.controls.push_back(control);
        }
        scene.windows.push_back(window);
        // The last window added ends up active.
        scene.active = window.view.handle;
    }
    if ((in.Byte() & 1) != 0) {
        terminal::BoxOverlay box;
        box.caption = in.Text();
        box.text = in.Text() + in.Text() + in.Text();
        box.style = in.Long();
        box.buttons = {win::IDYES, win::IDNO, win::IDCANCEL};
        // Cuts the list from the back: 1 leaves only Yes, 0 leaves no buttons. The selected index
        // below is not fitted to what remains.
        box.buttons.resize(in.Byte() % 4);
        box.selected = in.Byte();
        if ((in.Byte() & 1) != 0) {
            box.owner = win::RECT{in.Word(), in.Word(), in.Word(), in.Word()};
        }
        scene.box = box;
    }
    if ((in.Byte() & 1) != 0) {
        terminal::ListOverlay list;
        list.title = in.Text();
        list.hint = in.Text();
        int items = in.Byte() % 6;
        for (int i = 0; i < items; ++i) {
            list.items.push_back(in.Text());
        }
        list.selected = in.Byte();
        // The remainder keeps the sign, so positions run from -299 to 299 and can lie off the grid
        // on either side.
        list.column = in.Word() % 300;
        list.row = in.Word() % 300;
        scene.list = list;
    }
    scene.busy = (in.Byte() & 1) != 0;
    scene.message = in.Text();
    terminal::RenderState state;
    terminal::Grid grid = terminal::Render(scene, state, columns, rows);
    if (grid.cursorShown && !grid.Inside(grid.cursorColumn, grid.cursorRow)) {
        __builtin_trap();
    }
    // The rest as keys.
    terminal::KeyCodes codes{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008,
                             1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016};
    std::size_t selected = 0;
    std::vector<int> buttons = {win::IDOK, win::IDCANCEL};
    std::vector<bool> choosable = {true, false, true};
    while (in.More()) {
        uint8_t b = in.Byte();
        // With both top bits set, the code is 1000 plus the low five bits: 0xC1 gives 1001, the
        // first entry in codes, while 0xD1 gives 1017, which matches none. Other bytes are passed
        // unchanged.
        terminal::Key key = terminal::DecodeKey(
            codes, (b & 0x80) != 0 && (b & 0x40) != 0, (b & 0xC0) == 0xC0 ? 1000 + (b & 0x1F) : b,
            (in.Byte() & 1) != 0 ? std::optional<int>(in.Byte()) : std::nullopt);
        terminal::WindowKeyAction(key);
        terminal::BoxKey(key, buttons, selected);
        // The remainder keeps the starting index within the three items, whatever value selected
        // holds.
        std::size_t at = selected % choosable.size();
        terminal::ListKey(key, choosable, at, {'A', 0, 'C'});
    }
    return 0;
}
