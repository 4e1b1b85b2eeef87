#pragma once
// The thread that libfprint runs on.
//
// libfprint lives on GLib's default main context: a reader answers, and a touch is matched
// with the stored prints (one print after another), only while that context runs. A thread
// of its own owns and runs that context (Qt's event loop runs without GLib, see
// prepareEventLoop), and every call into libfprint runs there. The calling thread waits for
// its call; the program's main thread runs its event loop meanwhile, so its timers and
// paints go on, and input to its windows is ignored, so nothing the user does starts a
// second operation.

#include <functional>
#include <type_traits>
#include <utility>

namespace platform::fingerprint {

// Starts the reader thread, once: whatever holds libfprint's objects starts it first, so that
// the thread outlives them.
void startReaderThread();

// Runs the job on the reader thread and returns when it is done.
void runOnReader(std::function<void()> job);

// Runs a call into libfprint on the reader thread and gives back its result.
template <typename F>
auto onReader(F&& f) {
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    runOnReader(std::forward<F>(f));
  } else {
    R result{};
    runOnReader([&result, &f] { result = f(); });
    return result;
  }
}

}  // namespace platform::fingerprint
