// The data a program keeps with a window: its named properties and its extra bytes.
#include <cstddef>

#include "platform/user/window_manager_impl.h"

namespace win {

using namespace user_detail;

namespace {

// The window's extra bytes from offset on, when size of them are there; else nullptr.
uint8_t* ExtraAt(HWND h, int offset, std::size_t size) {
    Window* w = Find(h);
    // The order of the tests matters: a negative offset is refused before the cast could make it
    // huge, and the subtraction cannot wrap once offset is known to be within the size. With 6
    // extra bytes, offset 4 has room for a word but not for a long.
    if (w == nullptr || offset < 0 || static_cast<std::size_t>(offset) > w->extraBytes.size() ||
        w->extraBytes.size() - static_cast<std::size_t>(offset) < size) {
        return nullptr;
    }
    return w->extraBytes.data() + offset;
}

uint32_t ReadLittleEndian(const uint8_t* p, std::size_t size) {
    uint32_t value = 0;
    // Runs from the last byte, the most significant, down to the first: bytes 34 12 give 0x12,
    // then 0x1234.
    for (std::size_t i = size; i > 0; --i) {
        value = (value << 8) | p[i - 1];
    }
    return value;
}

void WriteLittleEndian(uint8_t* p, std::size_t size, uint32_t value) {
    for (std::size_t i = 0; i < size; ++i) {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Stores value at offset and returns what was there (0 when there is no room).
uint32_t Exchange(HWND h, int offset, std::size_t size, uint32_t value) {
    uint8_t* p = ExtraAt(h, offset, size);
    if (p == nullptr) {
        return 0;
    }
    // Must be read before the write below, which overwrites the same bytes.
    uint32_t before = ReadLittleEndian(p, size);
    WriteLittleEndian(p, size, value);
    return before;
}

uint32_t Read(HWND h, int offset, std::size_t size) {
    const uint8_t* p = ExtraAt(h, offset, size);
    // A stored zero and an offset without room look the same to the caller.
    return p == nullptr ? 0 : ReadLittleEndian(p, size);
}

}  // namespace

bool SetProp(HWND h, std::string_view name, void* data) {
    Window* w = Find(h);
    if (w == nullptr) {
        return false;
    }
    // An existing property of that name, in whatever case, is replaced. Only the pointer is kept,
    // so its target must outlive the property's use, and a null pointer stored here reads back
    // from GetProp like a missing property.
    w->props[UpperName(name)] = data;
    return true;
}

void* GetProp(HWND h, std::string_view name) {
    Window* w = Find(h);
    if (w == nullptr) {
        return nullptr;
    }
    auto it = w->props.find(UpperName(name));
    return it == w->props.end() ? nullptr : it->second;
}

void* RemoveProp(HWND h, std::string_view name) {
    Window* w = Find(h);
    if (w == nullptr) {
        return nullptr;
    }
    auto it = w->props.find(UpperName(name));
    if (it == w->props.end()) {
        return nullptr;
    }
    // Taken out first, because erase makes the iterator invalid.
    void* data = it->second;
    w->props.erase(it);
    return data;
}

uint16_t GetWindowWord(HWND h, int offset) {
    return static_cast<uint16_t>(Read(h, offset, 2));
}

uint16_t SetWindowWord(HWND h, int offset, uint16_t value) {
    return static_cast<uint16_t>(Exchange(h, offset, 2, value));
}

int32_t GetWindowLong(HWND h, int offset) {
    return static_cast<int32_t>(Read(h, offset, 4));
}

int32_t SetWindowLong(HWND h, int offset, int32_t value) {
    // Goes through uint32_t so that the byte shifts work on an unsigned value; -2 is stored as FE
    // FF FF FF and comes back as -2.
    return static_cast<int32_t>(Exchange(h, offset, 4, static_cast<uint32_t>(value)));
}

}  // namespace win
