#pragma once
// Bodies of the overlay pages' commands. The dispatcher reads each body's inputs and
// answers the page with its value (JSON null where there is none) or its error text.
#include <string>

#include "commands/app_state.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"
#include "shell/types.hpp"

namespace vistrel::commands {

// The page of `window_label` listens for its meta: records it as ready and sends it the
// stored meta of the current capture, if any, and watches it until it shows. Runs on the main
// thread.
Result<shell::Json> overlay_ready(const std::string& window_label, const shell::AppHandle& app, AppState& state);

// The page has drawn its capture: the window takes the mouse and the focus, and counts as
// shown for the watch of the current capture. Runs on the main thread.
Result<shell::Json> show_overlay(const std::string& window_label, const shell::AppHandle& app, AppState& state);

// The page has its own dim on the screen over the capture shown beneath it: the capture is shown
// as it is from then on, so that a selection shows bright through the page before the page has
// decoded its picture. Runs on the main thread.
Result<shell::Json> overlay_dimmed(const std::string& window_label, const shell::AppHandle& app);

// The stored PNG file of the window's monitor, as raw bytes.
Result<shell::Bytes> get_screenshot_data(const std::string& window_label, AppState& state);

// Ends the capture; never fails.
shell::Json selection_cancel(const shell::AppHandle& app);

// Does nothing; no page relies on it.
shell::Json selection_complete();

}  // namespace vistrel::commands
