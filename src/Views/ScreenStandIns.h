#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kavra {

// Plain stand-ins for the full-window screens other parts of the application
// provide (the walkthrough), each one function so the real view swaps in at
// one place. Each returns a new widget owned by `parent`. Main thread.

// A page with one button that calls `onComplete`.
QWidget* makeOnboardingStandIn(std::function<void()> onComplete, QWidget* parent);

}  // namespace kavra
