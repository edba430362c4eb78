#pragma once

#include <functional>
#include <span>

namespace kavra {

// The self-pipe that takes signals off their handlers: a handler writing one
// byte naming the signal to a non-blocking pipe, and a thread of its own
// reading the bytes for the rest of the process and calling a function for
// each, where any work is safe. The pipe, its thread and the function are kept
// for the process's life: a signal may come while static destructors run.
class SignalPipe final {
public:
    // On the pipe's thread, once per byte read, in the order they came.
    using Handler = std::function<void(const SignalPipe& pipe, int signalNumber)>;
    // Whether a signal that whoever started us ignores is taken all the same.
    enum class Ignored { take, leave };

    // Makes the pipe and starts its thread. Null when the pipe cannot be made.
    static const SignalPipe* open(Handler handler);

    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // Installs the one-byte handler for each of `numbers` (those ignored stay
    // so with Ignored::leave). False when one could not be installed.
    bool catchSignals(std::span<const int> numbers, Ignored ignored) const;
    // Installs the one-byte handler for `signalNumber`. False when it could not be.
    bool catchSignal(int signalNumber) const;
    // Drops the bytes already in the pipe. On the pipe's thread.
    void dropQueued() const;

private:
    SignalPipe(int readFd, int writeFd, Handler handler);
    void watch() const;

    int readFd_;
    int writeFd_;
    Handler handler_;
};

}  // namespace kavra
