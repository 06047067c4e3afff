// SPDX-License-Identifier: MIT
// NSRunningApplication and NSWorkspace. Built with ARC; each call runs in an
// autorelease pool of its own, so nothing piles up in a short-lived process.
#import <AppKit/AppKit.h>

// Objects are released by ARC here: without -fobjc-arc every one would leak.
#if !__has_feature(objc_arc)
#error "this file is built with -fobjc-arc"
#endif

#include "appkit_services.h"
#include "corefoundation_text.h"

namespace platform {
namespace {

static_assert(std::int64_t(ActivationPolicy::regular) == NSApplicationActivationPolicyRegular);
static_assert(kActivationWithoutOptions == 0);

// Through CoreFoundation, like every other text of the backend: UTF8String
// would give NULL for a string that holds a lone surrogate.
std::optional<std::string> textOf(NSString* _Nullable text) {
    if (text == nil) return std::nullopt;
    return utf8Text((__bridge CFStringRef)text);
}

class AppKitApplication final : public RunningApplication {
public:
    explicit AppKitApplication(NSRunningApplication* application) : application_(application) {}

    std::optional<std::string> bundlePath() const override {
        @autoreleasepool {
            NSURL* url = application_.bundleURL;
            return url == nil ? std::nullopt : textOf(url.path);
        }
    }
    std::optional<std::string> localizedName() const override {
        @autoreleasepool {
            return textOf(application_.localizedName);
        }
    }
    std::optional<std::string> bundleIdentifier() const override {
        @autoreleasepool {
            return textOf(application_.bundleIdentifier);
        }
    }
    std::int64_t activationPolicy() const override {
        @autoreleasepool {
            return static_cast<std::int64_t>(application_.activationPolicy);
        }
    }
    std::int32_t processIdentifier() const override {
        @autoreleasepool {
            return application_.processIdentifier;
        }
    }
    // AppKit activates applications; the application brings its own key window.
    bool activateWithOptions(ActivationOptions options, std::optional<WindowNumber>) override {
        @autoreleasepool {
            // The bits are AppKit's own: 0, or NSApplicationActivateIgnoringOtherApps before macOS 14.
            return [application_ activateWithOptions:static_cast<NSApplicationActivationOptions>(options)];
        }
    }

private:
    NSRunningApplication* application_;  // strong under ARC: held as long as the handle
};

std::unique_ptr<RunningApplication> wrap(NSRunningApplication* _Nullable application) {
    if (application == nil) return nullptr;
    return std::make_unique<AppKitApplication>(application);
}

class AppKitRunningApplications final : public RunningApplications {
public:
    std::unique_ptr<RunningApplication> runningApplicationWithProcessIdentifier(std::int32_t pid) override {
        @autoreleasepool {
            return wrap([NSRunningApplication runningApplicationWithProcessIdentifier:pid]);
        }
    }
    std::unique_ptr<RunningApplication> frontmostApplication() override {
        @autoreleasepool {
            return wrap([NSWorkspace sharedWorkspace].frontmostApplication);
        }
    }
};

}  // namespace

std::unique_ptr<RunningApplications> makeAppKitRunningApplications() {
    return std::make_unique<AppKitRunningApplications>();
}

}  // namespace platform
