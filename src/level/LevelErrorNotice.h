#pragma once
// Shows why the level could not be built, in the middle of the view, instead of an empty sky.
#include <string>

#include "platform/Object.h"

namespace soar {

class LevelController;
class TextLabel;

class LevelErrorNotice : public BehaviourOf<LevelErrorNotice> {
public:
    LevelController* level = nullptr;
    /// Characters per line before the message wraps.
    std::size_t lineLength = 64;

    void Update() override;
    /// The message broken into lines at spaces.
    static std::string Wrap(const std::string& text, std::size_t width);

private:
    TextLabel* label_ = nullptr;
};

}  // namespace soar
