// SPDX-License-Identifier: MIT
#include "identity.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "utf8_text.h"

namespace micprobe {

// Gathers a process's bundle id, name and path from several sources in order of preference. The
// running application's own answers are used for path and name where it has them; the executable
// path found by pid, and the last component of the path, fill the gaps. Whatever stays unknown is
// left empty, so a process without a running application is still described.
std::optional<std::string> executablePath(platform::ProcessPath& paths, std::int32_t pid) {
    std::array<char, platform::kProcessPathBufferSize> buffer{};
    if (paths.pidPath(pid, buffer.data(), std::uint32_t(buffer.size())) <= 0) return std::nullopt;
    // A path that leaves no terminating zero byte is cut at the buffer's end.
    const std::size_t length = std::find(buffer.begin(), buffer.end(), '\0') - buffer.begin();
    // The path may hold arbitrary bytes, and a single ill-formed text would make writeReport
    // replace the entire report with "[]".
    return platform::repairUtf8(std::string_view(buffer.data(), length));
}

std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // A path made only of slashes has been trimmed to "/" and would otherwise give an empty name.
    if (path == "/") return std::string(path);
    const auto slash = path.rfind('/');
    // "/Applications/Foo.app/" gives "Foo.app"; a text without a slash is returned whole.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

InputProcess describe(std::int32_t pid, const std::optional<std::string>& bundleId,
                      platform::RunningApplications& applications, platform::ProcessPath& paths) {
    const auto application = applications.runningApplicationWithProcessIdentifier(pid);

    std::optional<std::string> path = application ? application->bundlePath() : std::nullopt;
    if (!path) path = executablePath(paths, pid);

    std::optional<std::string> name = application ? application->localizedName() : std::nullopt;
    // Needs the path settled above, including its fallback, so the two steps cannot swap.
    if (!name && path) name = lastPathComponent(*path);

    std::optional<std::string> resolvedBundleId = bundleId;
    // The caller's bundle id takes precedence; the application is asked only when there is none.
    if (!resolvedBundleId && application) resolvedBundleId = application->bundleIdentifier();

    return InputProcess(pid, std::move(resolvedBundleId), std::move(name), std::move(path));
}

}  // namespace micprobe
