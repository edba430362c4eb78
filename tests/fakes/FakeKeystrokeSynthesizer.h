#pragma once

#include "Platform/KeystrokeSynthesizer.h"

namespace kavra::test {

// Counts the pastes it is asked for and answers with the scripted result.
class FakeKeystrokeSynthesizer final : public KeystrokeSynthesizer {
public:
    KeystrokeResult postPaste() override {
        ++pasteCount;
        return result;
    }

    KeystrokeResult result = KeystrokeResult::sent;
    int pasteCount = 0;
};

}  // namespace kavra::test
