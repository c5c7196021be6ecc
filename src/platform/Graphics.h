#pragma once
// The window, the pixel-exact off-screen view and sprite drawing, on SDL's renderer.
// Headless runs use SDL's off-screen video driver with the software renderer: same drawing, no display.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Math.h"

namespace soar {

class Resources;
class Scene;
class Runtime;
class Settings;

class Graphics {
public:
    Graphics(const std::string& title, int width, int height, bool headless, bool fullscreen);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    const std::string& error() const { return error_; }
    /// Packs every sprite into textures; call again after sprites are added.
    void UploadSprites(Resources& resources);
    /// Draws the scene into the view and shows it scaled up in the window.
    void Draw(Scene& scene);
    /// The last drawn view, scaled by the window's integer factor, as a PNG.
    bool SavePng(const std::filesystem::path& file, std::string& error);
    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }

    /// Reads window events into `input`; returns false once the window is closed.
    bool PollEvents(Input& input, Runtime& runtime);
    void LoadKeyBindings(const Settings& settings);

    /// A point in window coordinates from the top-left (or percent of the window) in the game's screen
    /// pixels, from the bottom-left of the drawn view.
    Vec2 WindowToScreen(float x, float y, bool percent) const;

    int viewWidth() const { return viewW_; }
    int viewHeight() const { return viewH_; }
    /// The drawn area inside the window, in window pixels.
    int drawnWidth() const { return viewW_ * scale_; }
    int drawnHeight() const { return viewH_ * scale_; }

    static constexpr int kViewHeight = 240;

private:
    void Layout(int windowW, int windowH);
    Vec2 ToScreen(float outputX, float outputY) const;
    void OpenControllers();

    void* window_ = nullptr;
    void* renderer_ = nullptr;
    void* target_ = nullptr;
    std::vector<void*> atlases_;
    std::vector<std::uint32_t> lastFrame_;
    std::string error_;
    bool headless_ = false;
    bool fullscreen_ = false;
    int windowW_ = 0, windowH_ = 0;
    int viewW_ = 0, viewH_ = kViewHeight;
    int scale_ = 1;
    int offsetX_ = 0, offsetY_ = 0;
    std::size_t uploaded_ = 0;
    std::vector<void*> controllers_;
    // Scancodes per game key, from the settings.
    std::vector<std::vector<int>> bindings_;
};

}  // namespace soar
