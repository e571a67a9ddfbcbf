#pragma once
// Bodies of the overlay page's three ways of finishing a capture with its image. Each takes the
// finished region as an image data URL and answers the page with a JSON value or an error text.
#include <string>

#include "commands/app_state.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"
#include "shell/types.hpp"

namespace vistrel::commands {

// Ends the capture, opens the badge and posts the image to the sharing service; on success puts
// the link on the clipboard and notifies as the settings say. Answers {ext, raw_url, url} once
// the badge has shown the outcome and closed.
shell::Task<Result<shell::Json>> upload_image(shell::AppHandle app, std::string data_url);

// Puts the image on the clipboard, ends the capture, notifies and shows the badge, then answers
// {"success": true}. A failure before the clipboard took the image changes nothing.
shell::Task<Result<shell::Json>> copy_image(shell::AppHandle app, std::string data_url);

// Hides the overlays while the user picks a file in the save dialog and writes the image there
// unchanged; then ends the capture, notifies, shows the badge and answers {"path", "success"}.
// A dismissed dialog ({"canceled": true}) or a failure brings the overlays back and the capture
// goes on. `state` is the program's managed state, alive for the whole run.
shell::Task<Result<shell::Json>> save_image(shell::AppHandle app, AppState& state, std::string data_url);

}  // namespace vistrel::commands
