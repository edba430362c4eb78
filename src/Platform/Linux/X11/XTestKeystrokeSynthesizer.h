#pragma once

#include "Platform/KeystrokeSynthesizer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kavra {

// Ctrl+V through the XTest extension on a connection of its own to $DISPLAY.
// Key codes come from the keyboard mapping, read again after the server
// announces a new one (MappingNotify). Main thread.
class XTestKeystrokeSynthesizer final : public KeystrokeSynthesizer {
public:
    XTestKeystrokeSynthesizer();
    ~XTestKeystrokeSynthesizer() override;

    // Whether a display with XTest was found.
    bool isAvailable() const;

    KeystrokeResult postPaste() override;

private:
    struct Connection;
    bool loadMapping();

    std::unique_ptr<Connection> connection_;
    std::uint8_t control_ = 0;
    std::uint8_t v_ = 0;
    std::vector<std::uint8_t> releasedModifiers_;  // Shift, Alt, Meta and Super keys
};

}  // namespace kavra
