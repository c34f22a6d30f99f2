// How the image conversion shows its messages: the window code supplies the reporter.
#pragma once

#include <functional>
#include <string_view>

namespace vtlimage {

// Shows message n (one of the MSG_ numbers); where its text holds "%s", text takes its place.
using MessageReporter = std::function<void(int n, std::string_view text)>;

}  // namespace vtlimage
