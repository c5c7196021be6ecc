#pragma once
// What start-up hands down to the behaviours of one launch. Start-up fills it before the first
// scene; the behaviours read it and never see the command line.
#include <ostream>

namespace soar {

struct Launch {
    /// A bot flies the bird.
    bool autoplay = false;
    /// Where the flight trace goes: one stream for the whole launch, across restarts; null for none.
    std::ostream* trace = nullptr;

    /// This launch's.
    static Launch instance;
};

}  // namespace soar
