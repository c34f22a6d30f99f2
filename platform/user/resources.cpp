// The running program's resources: string table and dialog templates.
#include "platform/user/window_manager_impl.h"

namespace win {

namespace {
const Resources* currentResources = nullptr;
}

void SetResources(const Resources* resources) {
    currentResources = resources;
}

std::string LoadString(HINSTANCE, UINT id, std::size_t size) {
    if (currentResources == nullptr || size == 0) {
        return {};
    }
    auto it = currentResources->strings.find(id);
    if (it == currentResources->strings.end()) {
        return {};
    }
    return it->second.substr(0, std::min(it->second.size(), size - 1));
}

}  // namespace win

namespace win::user_detail {

const Resources* CurrentResources() {
    return currentResources;
}

const DialogTemplate* FindTemplate(std::string_view name) {
    if (currentResources == nullptr) {
        return nullptr;
    }
    for (const DialogTemplate& t : currentResources->dialogs) {
        if (SameName(t.name, name)) {
            return &t;
        }
    }
    return nullptr;
}

}  // namespace win::user_detail
