#pragma once

#include "Models/LanguageManager.h"
#include "support/TempDir.h"

namespace kavra::test {

// Switches the display language for one test (with scratch preferences) and
// puts English back afterwards, since the catalog of look-ups is process-wide.
class DisplayLanguageScope {
public:
    explicit DisplayLanguageScope(AppLanguage language, QStringList systemLanguages = {})
        : manager_([systemLanguages] { return systemLanguages; }) {
        manager_.setLanguage(language);
    }
    ~DisplayLanguageScope() { manager_.setLanguage(AppLanguage::english); }

    LanguageManager& manager() { return manager_; }

private:
    ScratchDefaults defaults_;
    LanguageManager manager_;
};

}  // namespace kavra::test
