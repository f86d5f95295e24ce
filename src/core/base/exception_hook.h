#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace tevrin {

// The application-wide exception event. Every handler the toolkit calls runs
// through guard(), so a failure ends that handler and is reported here instead
// of reaching std::terminate. Until a handler is bound, and when the bound one
// fails itself, reports go to the last resort the shell gives (its log).
class ExceptionHook {
public:
    using Handler = std::function<void(const std::exception&)>;

    explicit ExceptionHook(Handler lastResort) : lastResort_(std::move(lastResort)) {}

    void bind(Handler handler) { handler_ = std::move(handler); }

    void report(const std::exception& e) const;
    void reportUnknown() const;

    // Runs f, reporting what it throws.
    template <class F> void run(F&& f) const
    {
        try {
            std::forward<F>(f)();
        } catch (const std::exception& e) {
            report(e);
        } catch (...) {
            reportUnknown();
        }
    }

    // Wraps f for connect(): the returned callable runs f through run(),
    // passing the signal's arguments when f takes them.
    template <class F> auto guard(F f) const
    {
        return [this, f = std::move(f)](auto&&... args) {
            this->call(f, std::forward<decltype(args)>(args)...);
        };
    }

private:
    template <class F, class... Args> void call(const F& f, Args&&... args) const
    {
        if constexpr (std::is_invocable_v<const F&, Args...>)
            run([&] { f(std::forward<Args>(args)...); });
        else
            run([&] { f(); });
    }

    Handler lastResort_;
    Handler handler_;
};

} // namespace tevrin
