// The running program's resources: string table and dialog templates.
#include "platform/machine/machine.h"
#include "platform/user/window_manager_impl.h"

namespace win {

// Looks up strings by id and dialog templates by name in the current machine's resources, which
// both lookups fetch afresh on each call; without resources they give an empty string or nullptr.
std::string LoadString(HINSTANCE, UINT id, std::size_t size) {
    const Resources* currentResources = user_detail::ProgramResources();
    if (currentResources == nullptr || size == 0) {
        return {};
    }
    auto it = currentResources->strings.find(id);
    if (it == currentResources->strings.end()) {
        return {};
    }
    // With size 5, "Cancel" gives "Canc". Size 0 had to be refused earlier, as size - 1 would wrap
    // to a huge count.
    return it->second.substr(0, std::min(it->second.size(), size - 1));
}

}  // namespace win

namespace win::user_detail {

const Resources* ProgramResources() {
    return machine::Current().resources();
}

const DialogTemplate* FindTemplate(std::string_view name) {
    const Resources* currentResources = ProgramResources();
    if (currentResources == nullptr) {
        return nullptr;
    }
    for (const DialogTemplate& t : currentResources->dialogs) {
        if (SameName(t.name, name)) {
            // Points into the resources' own vector, so it holds only while that list stays
            // unchanged.
            return &t;
        }
    }
    return nullptr;
}

}  // namespace win::user_detail
