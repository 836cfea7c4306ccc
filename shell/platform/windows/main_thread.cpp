#include "platform/windows/main_thread.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "core/fatal.hpp"
#include "core/log.hpp"

namespace orvane::windows {

namespace {

constexpr UINT drain_message = WM_APP + 1;
constexpr const wchar_t* window_class = L"TarnwellOrvaneMainThread";

} // namespace

struct MainThread::Waiting {
    Task task;
    std::chrono::steady_clock::time_point due;
    std::atomic<bool> cancelled{false};
    UINT_PTR id = 0; // main thread only; 0 until armed
};

namespace {

class PendingTimer final : public Timer::Pending {
public:
    PendingTimer(MainThread& thread, std::shared_ptr<MainThread::Waiting> waiting, std::function<void()> disarm)
        : thread_(thread), waiting_(std::move(waiting)), disarm_(std::move(disarm))
    {
    }
    void cancel() override
    {
        // A task that has started runs to its end; one that has not will not start.
        if (!waiting_->cancelled.exchange(true))
            thread_.post(std::move(disarm_));
    }

private:
    MainThread& thread_;
    std::shared_ptr<MainThread::Waiting> waiting_;
    std::function<void()> disarm_;
};

} // namespace

MainThread::MainThread()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW description{};
    description.cbSize = sizeof(description);
    description.lpfnWndProc = &MainThread::window_procedure;
    description.hInstance = instance;
    description.lpszClassName = window_class;
    RegisterClassExW(&description);
    window_ = CreateWindowExW(0, window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window_)
        fatal("error while running tarnwell orvane application: the main thread's message window cannot be created");
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MainThread::~MainThread()
{
    for (const auto& [id, waiting] : armed_)
        KillTimer(window_, id);
    armed_.clear();
    HWND window = nullptr;
    {
        std::lock_guard lock(mutex_);
        window = std::exchange(window_, nullptr);
        queue_.clear();
    }
    DestroyWindow(window);
}

void MainThread::post(Task task)
{
    std::lock_guard lock(mutex_);
    if (!window_)
        return;
    queue_.push_back(std::move(task));
    if (signalled_)
        return;
    // One message carries every task queued until it is handled.
    if (PostMessageW(window_, drain_message, 0, 0))
        signalled_ = true;
    else
        log::error("cannot reach the main thread (error {}): a task waits for the next one", GetLastError());
}

void MainThread::drain()
{
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
        signalled_ = false;
    }
    for (auto& task : batch)
        task();
}

Timer MainThread::start(std::chrono::milliseconds delay, Task task)
{
    auto waiting = std::make_shared<Waiting>();
    waiting->task = std::move(task);
    waiting->due = std::chrono::steady_clock::now() + std::max(delay, std::chrono::milliseconds(0));
    // A window's timers belong to the thread that owns the window: armed there.
    post([this, waiting] { arm(waiting); });
    return Timer(std::make_unique<PendingTimer>(*this, waiting, [this, waiting] { disarm(waiting); }));
}

void MainThread::arm(const std::shared_ptr<Waiting>& waiting)
{
    if (waiting->cancelled)
        return;
    using std::chrono::milliseconds;
    const auto left = std::chrono::ceil<milliseconds>(waiting->due - std::chrono::steady_clock::now());
    const auto elapse = std::clamp<milliseconds::rep>(left.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    const UINT_PTR id = next_timer_++;
    if (!SetTimer(window_, id, static_cast<UINT>(elapse), nullptr)) {
        log::error("cannot set a timer (error {}): its task runs now", GetLastError());
        waiting->cancelled = true;
        waiting->task();
        return;
    }
    waiting->id = id;
    armed_.emplace(id, waiting);
}

void MainThread::disarm(const std::shared_ptr<Waiting>& waiting)
{
    if (waiting->id == 0)
        return;
    KillTimer(window_, waiting->id);
    armed_.erase(waiting->id);
    waiting->id = 0;
}

void MainThread::fire(UINT_PTR id)
{
    KillTimer(window_, id);
    auto found = armed_.find(id);
    if (found == armed_.end())
        return;
    auto waiting = std::move(found->second);
    armed_.erase(found);
    waiting->id = 0;
    if (!waiting->cancelled.exchange(true))
        waiting->task();
}

LRESULT CALLBACK MainThread::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* self = reinterpret_cast<MainThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == drain_message) {
        self->drain();
        return 0;
    }
    if (self && message == WM_TIMER) {
        self->fire(static_cast<UINT_PTR>(wparam));
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace orvane::windows
