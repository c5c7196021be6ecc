#pragma once
// The window, the pixel-exact off-screen view and sprite drawing, on SDL's renderer.
// Headless runs use SDL's off-screen video driver with the software renderer: same drawing, no display.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/DrawPoses.h"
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
    /// Draws the scene into the view, its moving trees `alpha` (0–1) of the way from their second-last
    /// step's pose to their last, and shows it scaled up in the window.
    void Draw(Scene& scene, const DrawPoses& poses, float alpha);
    /// What the window shows (the view scaled, its margin filled), top row first, as RGBA bytes.
    bool ReadWindow(std::vector<std::uint32_t>& pixels, int& width, int& height);
    /// The last drawn view at one pixel per view pixel, top row first, as RGBA bytes.
    bool ReadView(std::vector<std::uint32_t>& pixels);
    /// What the window shows of the last drawn view (its size, its margin), as a PNG.
    bool SavePng(const std::filesystem::path& file, std::string& error);
    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }

    /// Reads window events into `input`; returns false once the window is closed.
    bool PollEvents(Input& input, Runtime& runtime);
    void LoadKeyBindings(const Settings& settings);
    /// "video.scale": "whole" (default) scales the view by whole numbers, sharp at any size; "fill"
    /// fills the window with a non-integer scale, kept sharp by a whole-number step before a smooth one.
    void LoadVideoSettings(const Settings& settings);
    bool fills() const { return fill_; }

    /// A point in window coordinates from the top-left (or percent of the window) in the game's screen
    /// pixels, from the bottom-left of the drawn view.
    Vec2 WindowToScreen(float x, float y, bool percent) const;

    int viewWidth() const { return viewW_; }
    int viewHeight() const { return viewH_; }
    /// The drawn area inside the window, in window pixels.
    int drawnWidth() const { return static_cast<int>(std::lround(viewW_ * drawnScale_)); }
    int drawnHeight() const { return static_cast<int>(std::lround(viewH_ * drawnScale_)); }

    static constexpr int kViewHeight = 240;
    /// The narrowest view drawn: the end panel's width, and about what a 16:9 screen shows of the level
    /// ahead. A narrower window gets bars above and below rather than a cropped picture.
    static constexpr int kMinViewWidth = 420;

private:
    void Layout(int windowW, int windowH);
    /// The window's picture from the drawn view: onto `into` (a target texture), or the window for null.
    void Compose(void* into);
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
    // The window's size before it went fullscreen, to come back to.
    int windowedW_ = 0, windowedH_ = 0;
    int windowW_ = 0, windowH_ = 0;
    int viewW_ = 0, viewH_ = kViewHeight;
    // Whole window pixels per view pixel; the drawn factor may be fractional.
    int scale_ = 1;
    // The last drawn scene's sky, around the view.
    Color margin_;
    float drawnScale_ = 1;
    bool fill_ = false;
    // The view at a whole-number scale, for the smooth step of the filling scale.
    void* sharp_ = nullptr;
    int offsetX_ = 0, offsetY_ = 0;
    std::size_t uploaded_ = 0;
    std::vector<void*> controllers_;
    // Scancodes per game key, from the settings.
    std::vector<std::vector<int>> bindings_;
};

}  // namespace soar
