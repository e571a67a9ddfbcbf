#pragma once
#include <future>
#include <memory>

namespace vistrel::shell {

template <typename F>
std::invoke_result_t<F> run_on_main_thread(const AppHandle& app, F work) {
    using R = std::invoke_result_t<F>;
    if (app.loop().on_main_thread()) return work();
    auto done = std::make_shared<std::promise<R>>();
    auto result = done->get_future();
    app.loop().post([done, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<R>) {
            work();
            done->set_value();
        } else {
            done->set_value(work());
        }
    });
    return result.get();
}

}  // namespace vistrel::shell
