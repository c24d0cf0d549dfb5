/*
 * Turns the command line into one run of the program and returns that run's exit code. The options
 * are parsed first, then logging is configured, and then the first mode that fits takes over, so
 * the order of the tests decides when several would apply.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/HeadlessDemo.h"
#include "app/HeadlessOnline.h"
#include "app/HeadlessSignIn.h"
#include "app/LaunchOptions.h"
#include "app/Replay.h"
#include "app/Simulation.h"
#include "app/WindowApp.h"
#include "core/Settings.h"
#include "platform/sdl/SdlPictureDecoder.h"

int main(int argc, char** argv) {
    using namespace tiravel;
    const ParsedLaunch parsed = ParseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::cerr << "tiravel: " << parsed.error << "\n\n" << LaunchUsage();
        return 2;
    }
    const LaunchOptions& options = *parsed.options;
    if (options.help) {
        std::cout << LaunchUsage();
        return 0;
    }
    Settings::ConfigureShowDebugLog(options.debugLog);
    ConfigureLog(options);

    // The window is the default. Replay is tested again inside `RunWindowApp`, so the test below
    // serves headless runs only.
    if (!options.headless) {
        return RunWindowApp(options);
    }
    if (ReplayRequested(options)) {
        return RunHeadlessReplay(options, std::cout, std::cerr);
    }
    if (SimulationRequested(options)) {
        return RunSimulation(options, std::cout, std::cerr);
    }
    if (OnlineRequested(options)) {
        const SdlPictureDecoder pictures;
        return RunHeadlessOnline(options, pictures, std::cin, std::cout, std::cerr);
    }
    // A server address with no online request means signing in only, hence its place after
    // `OnlineRequested`.
    if (!options.server.empty()) {
        const SdlPictureDecoder pictures;
        return RunHeadlessSignIn(options, pictures, std::cin, std::cout, std::cerr);
    }
    if (options.demo) {
        return RunHeadlessDemo(options, std::cout);
    }
    std::cerr << "tiravel: nothing to do for these options\n\n" << LaunchUsage();
    return 2;
}
