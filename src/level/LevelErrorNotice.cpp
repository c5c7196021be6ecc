/*
 * Nothing happens until the level carries a load error; then one label is built, once, and each
 * update puts it back over the camera, draws it and watches the back key, which quits with status
 * 1.
 */
#include "level/LevelErrorNotice.h"

#include <sstream>

#include "core/TextLabel.h"
#include "level/LevelController.h"
#include "platform/Runtime.h"

namespace soar {

std::string LevelErrorNotice::Wrap(const std::string& text, std::size_t width) {
    std::istringstream words(text);
    std::string out, line, word;
    while (words >> word) {
        // The 1 is the joining space. A word longer than the width is never cut: at width 5, "ab
        // cd efghijk" gives "ab cd" and "efghijk".
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

void LevelErrorNotice::Update() {
    if (!level || level->loadError.empty()) return;
    Scene& scene = *object().scene();
    if (!label_) {
        Object& text = object().CreateChild("message");
        label_ = &text.AddBehaviour<TextLabel>();
        label_->alignment = TextLabel::Alignment::Center;
        label_->SetText("The level cannot be built.\n\n" + Wrap(level->loadError, lineLength) +
                        "\n\nPress Escape to quit.");
        scene.FlushAwake();
    }
    Vec3 cam = scene.camera().position;
    object().setPosition({cam.x, cam.y + 0.5f, -5});
    Runtime::Get().DrawWith(object(), nullptr);
    if (Runtime::Get().input().GetKeyDown(Key::Back)) Runtime::Get().Quit(1);
}

}  // namespace soar
