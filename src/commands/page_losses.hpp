#pragma once
// What becomes of a window whose page was lost without the program asking (shell::PageLoss):
// the overlays end the capture they hold and come back fresh. Each loss is logged as an Error
// that names its cause.
#include <cstdint>
#include <string>

#include "shell/app.hpp"
#include "shell/platform.hpp"

namespace vistrel::commands {

// The cause in the records' words, e.g. "processo web falhou".
std::string describe_page_loss(const shell::PageLoss& loss);

// Closes a lost window that is still there, blank.
void close_lost_window(const shell::AppHandle& app, const std::string& label);

// An overlay's page is lost. `session` is the capture number when the loss was reported: when
// another cause has ended that capture already, this loss only closes its window (one web
// process serves every overlay, so one crash loses them all). Otherwise the capture under way ends, or the idle overlays are replaced,
// through reset_capture_session. An idle page that failed to load, or whose process ended before
// any overlay was ready (a web process that cannot start), is only closed: the next capture
// creates it again, rather than a failing page being re-created over and over.
shell::Task<void> recover_lost_overlay(shell::AppHandle app, shell::PageLoss loss, std::uint64_t session);

}  // namespace vistrel::commands
