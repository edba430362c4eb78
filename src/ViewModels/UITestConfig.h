#pragma once

#include <QString>

namespace kavra {

// The launch configuration of an automated interface run, built once by the
// application entry and held by the model.
struct UITestConfig {
    bool isUITest = false;
    bool resetOnLaunch = false;
    QString dbPath;     // the run's database file
    QString blobsPath;  // the run's blob folder
};

}  // namespace kavra
