// Raw bytes between a page and the program on the real GTK backend: the program sends the page
// a small event, the page sends N bytes to a command that answers them back, and reports.
// Also the program-to-page fetch alone (how an overlay page receives its screenshot).
// Starts its own Xvfb when DISPLAY is not set.
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include <benchmark/benchmark.h>

#include "shell/app.hpp"
#include "shell/command.hpp"
#include "shell/gtk/gtk_platform.hpp"
#include "support/xvfb.hpp"

namespace {

using namespace vistrel;
using shell::Json;

const char* const kPage = "<!doctype html><html><body><script src='bench.js'></script></body></html>";
// The page listens for 'go' and either sends a filled array of n bytes to echo_bytes or asks bytes
// for n, then reports the byte length it got back through done; ready is invoked once the listener
// is in place. The array is kept while n stays the same, so repeated iterations do not allocate it
// again.
const char* const kScript = R"js(
const host = window.__HOST__;
let sent = new Uint8Array(0);
host.event.listen('go', async ({ payload }) => {
  let length;
  if (payload.mode === 'roundtrip') {
    if (sent.length !== payload.n) sent = new Uint8Array(payload.n).fill(7);
    length = (await host.core.invoke('echo_bytes', sent)).byteLength;
  } else {
    length = (await host.core.invoke('bytes', { n: payload.n })).byteLength;
  }
  host.core.invoke('done', { length });
}).then(() => host.core.invoke('ready'));
)js";

shell::PageResponse serve(const std::string& path) {
    // Every path other than /bench.js gets the page, including bench.html; only the page carries a
    // Content-Security-Policy, which allows the vistrel-ipc: scheme for connections.
    const bool script = path == "/bench.js";
    const std::string body = script ? kScript : kPage;
    shell::PageResponse page{200, script ? "text/javascript" : "text/html", {}, shell::Bytes(body.begin(), body.end())};
    if (!script)
        page.headers.emplace_back("Content-Security-Policy", "default-src 'self'; connect-src vistrel-ipc:");
    return page;
}

shell::Task<void> answer(shell::Responder responder, shell::InvokeAnswer value) {
    responder.respond(std::move(value));
    co_return;
}

// Hands results from the GTK thread, where dispatch runs, to the benchmark thread that blocks on
// the futures.
struct Session {
    std::promise<shell::AppHandle> started;
    std::promise<void> ready;
    // Guards done, which transfer replaces each iteration while dispatch may be setting it.
    std::mutex mutex;
    std::promise<std::size_t> done;

    bool dispatch(shell::CommandCall& call) {
        if (call.name == "echo_bytes") {
            auto& bytes = std::get<shell::Bytes>(call.payload);
            // The received bytes are moved into the answer unchanged.
            shell::spawn_async_task(*call.app, answer(call.responder, std::move(bytes)));
        } else if (call.name == "bytes") {
            const auto n = std::get<Json>(call.payload).value("n", std::size_t{0});
            shell::spawn_async_task(*call.app, answer(call.responder, shell::Bytes(n, 7)));
        } else if (call.name == "ready") {
            ready.set_value();
            call.responder.respond(Json());
        } else if (call.name == "done") {
            std::lock_guard lock(mutex);
            done.set_value(std::get<Json>(call.payload).value("length", std::size_t{0}));
            call.responder.respond(Json());
        } else {
            // Any other command name is reported as not handled.
            return false;
        }
        return true;
    }
};

Session session;
std::optional<shell::AppHandle> bench_app;

void run_gtk() {
    shell::AppBuilder builder(&shell::gtk::make_gtk_platform);
    builder.set_command_dispatcher([](shell::CommandCall& call) { return session.dispatch(call); });
    builder.set_setup_hook([](shell::AppHandle app) -> Result<void> {
        // Gives main the handle once the app is built; main blocks on this future.
        session.started.set_value(app);
        return {};
    });
    auto app = shell::build_app(std::move(builder), {"Bench", "0", "com.vistrel.bench", &serve,
                                                        [](const std::string&, const std::string&) { return true; }, {}});
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().c_str());
        // Exits rather than returning, since main would otherwise wait forever on the started
        // promise.
        std::exit(1);
    }
    shell::run_app(std::get<shell::AppHandle>(*app), nullptr);  // no single-instance plugin: never handed over
}

void transfer(benchmark::State& state, const char* mode) {
    const auto& app = *bench_app;
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::future<std::size_t> finished;
        {
            std::lock_guard lock(session.mutex);
            // A fresh promise each iteration, since a promise can be fulfilled only once.
            session.done = {};
            finished = session.done.get_future();
        }
        (void)app.windows().emit_event_to_window("bench", "go", {{"mode", mode}, {"n", n}});
        // Blocks until the page's done call; a length other than n marks the run as failed.
        if (finished.get() != n) state.SkipWithError("wrong length came back");
    }
    // Counts n per iteration even for a round trip, where n bytes travel each way.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_PageToNativeToPage(benchmark::State& state) { transfer(state, "roundtrip"); }
void BM_NativeToPage(benchmark::State& state) { transfer(state, "fetch"); }
// Sizes of 1 byte, 1 MiB (1 << 20 = 1,048,576) and 10 MiB.
BENCHMARK(BM_PageToNativeToPage)->Arg(1)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NativeToPage)->Arg(1)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const vistrel::bench::PrivateXvfb xvfb;
    // Keeps GTK from connecting to the accessibility bus.
    setenv("NO_AT_BRIDGE", "1", 1);
    benchmark::Initialize(&argc, argv);
    std::thread(run_gtk).detach();
    // GTK runs on its own detached thread, and benchmarking waits for its app handle.
    bench_app = session.started.get_future().get();
    if (auto opened = bench_app->windows().build_webview_window(shell::new_window_builder("bench", "bench.html").options());
        !opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }
    // Timing starts only after the page has registered its listener, so no 'go' event is lost.
    session.ready.get_future().wait();  // the page listens
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;  // the GTK thread is left running: the process ends here
}
