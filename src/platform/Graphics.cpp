/*
 * Turns a scene into pixels and the devices' events into input. UploadSprites packs sprites into
 * atlas textures; Draw gathers what can be seen at its blended pose, sorts it by depth and paints
 * it at view size into target_; Compose then enlarges that onto the window, or onto a texture for
 * SavePng. Layout sets the scale and offsets that drawing applies and ToScreen uses to place
 * pointers. After a failed start renderer_ stays null, error_ says why, and the methods that draw
 * or read pixels return early.
 */
#include "platform/Graphics.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string_view>
#include <unordered_map>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"
#include "platform/Settings.h"

namespace soar {

namespace {

SDL_Window* Win(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* Ren(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* Tex(void* p) { return static_cast<SDL_Texture*>(p); }

constexpr int kAtlasSize = 1024;

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Clamping first keeps the cast in range
// for colours outside 0 to 1.
Uint8 ToByte(float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// Both tables are indexed by the value of Key, so their order must match the enum and each other.
// Each entry is a comma-separated list of SDL key names.
const char* kDefaultBindings[] = {
    "Left,A", "Right,D", "Up,W", "Down,S", "Space", "Escape,AC Back", "Backspace", "Return,Keypad Enter",
};
const char* kBindingKeys[] = {
    "keys.left", "keys.right", "keys.up", "keys.down", "keys.space", "keys.back", "keys.backspace", "keys.enter",
};

}  // namespace

// Each failure fills error_ and returns at once, leaving the later members unset; the destructor
// checks the window, renderer and view textures before it frees them.
Graphics::Graphics(const std::string& title, int width, int height, bool headless, bool fullscreen)
    : headless_(headless), fullscreen_(fullscreen) {
    if (headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // The software renderer draws the hidden window; backing it with GL would only load the
        // system's GL libraries, which unload at exit with their allocations unfreed.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // Nearest-pixel sampling for the textures made after this, which keeps pixel art sharp. Only
    // sharp_ is switched to linear, in Layout.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, title.c_str());
    Uint32 systems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | (headless ? 0u : SDL_INIT_GAMECONTROLLER);
    if (SDL_InitSubSystem(systems) != 0) {
        error_ = std::string("cannot start video: ") + SDL_GetError();
        return;
    }
    // Without a display SDL falls back on its off-screen driver: a window nobody sees.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!headless && driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
        error_ = "no display";
        return;
    }
    Uint32 flags = headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
#ifdef __EMSCRIPTEN__
    // The canvas holds the screen's own pixels, so the whole-number scale holds on a dense screen too.
    flags |= SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    if (fullscreen && !headless) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Kept before the display's size replaces width and height below, so that leaving fullscreen
    // has a windowed size to go back to.
    windowedW_ = width;
    windowedH_ = height;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect b;
    // Made the size of the display: where no window manager carries the fullscreen request out, the
    // window still covers the screen.
    if (fullscreen && !headless && SDL_GetDisplayBounds(0, &b) == 0) x = b.x, y = b.y, width = b.w, height = b.h;
    window_ = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (!window_) {
        error_ = std::string("cannot open a window: ") + SDL_GetError();
        return;
    }
    Uint32 rflags = SDL_RENDERER_TARGETTEXTURE |
                    (headless ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // A windowed run that gets no accelerated renderer tries the software one before giving up.
    renderer_ = SDL_CreateRenderer(Win(window_), -1, rflags);
    if (!renderer_ && !headless) renderer_ = SDL_CreateRenderer(Win(window_), -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error_ = std::string("cannot draw: ") + SDL_GetError();
        return;
    }
    SDL_SetRenderDrawBlendMode(Ren(renderer_), SDL_BLENDMODE_BLEND);
    // The renderer's output is measured in pixels and can be larger than the window's own size on
    // a dense display; Layout works in those pixels. The requested size stands in if the call
    // fails.
    int w = width, h = height;
    SDL_GetRendererOutputSize(Ren(renderer_), &w, &h);
    Layout(w, h);
    bindings_.resize(static_cast<int>(Key::Count));
    if (!headless) OpenControllers();
}

// Textures go before the renderer that made them, the renderer before its window, and the video
// system last.
Graphics::~Graphics() {
    for (void* c : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
    for (void* t : atlases_) SDL_DestroyTexture(Tex(t));
    if (target_) SDL_DestroyTexture(Tex(target_));
    if (sharp_) SDL_DestroyTexture(Tex(sharp_));
    if (renderer_) SDL_DestroyRenderer(Ren(renderer_));
    if (window_) SDL_DestroyWindow(Win(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

// Fits the view to an output of the given pixels. With a view 240 high, say, a window 600 high and
// wide enough gives a factor of 2.5: the whole-number mode draws at 2 and leaves a margin, the
// fill mode draws at 2.5. Neither goes below 1, so a window smaller than the view crops it.
void Graphics::Layout(int windowW, int windowH) {
    windowW_ = std::max(1, windowW);
    windowH_ = std::max(1, windowH);
    const float factor = std::min(static_cast<float>(windowH_) / kViewHeight,
                                  static_cast<float>(windowW_) / kMinViewWidth);
    scale_ = std::max(1, std::min(windowH_ / kViewHeight, windowW_ / kMinViewWidth));
    drawnScale_ = fill_ ? std::max(factor, 1.f) : static_cast<float>(scale_);
    // As wide as the window or a little wider, so that no column at its edges stays undrawn.
    int w = std::max(kViewHeight * 2 / 3, static_cast<int>(std::ceil(windowW_ / drawnScale_ - 1e-4f)));
    // Negative when the view is wider than the window, which hides the surplus at the edges. A
    // window 801 wide at scale 2 needs a view of 401 columns, 802 pixels, and starts at
    // floor(-0.5) = -1.
    offsetX_ = static_cast<int>(std::floor((windowW_ - w * drawnScale_) / 2));
    offsetY_ = static_cast<int>(std::floor((windowH_ - kViewHeight * drawnScale_) / 2));
    // Its size follows both the view's width and the scale, so it is made again on each layout,
    // even where target_ can stay.
    if (sharp_) SDL_DestroyTexture(Tex(sharp_));
    sharp_ = nullptr;
    // A fractional scale alone would make some pixels wider than others. Compose first enlarges by
    // the next whole number, 3 for a scale of 2.5, then shrinks that smoothly to size. If this
    // texture cannot be made, Compose uses target_ directly.
    if (fill_ && renderer_ && drawnScale_ != std::floor(drawnScale_)) {
        int n = static_cast<int>(std::ceil(drawnScale_));
        sharp_ = SDL_CreateTexture(Ren(renderer_), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w * n,
                                   kViewHeight * n);
        if (sharp_) SDL_SetTextureScaleMode(Tex(sharp_), SDL_ScaleModeLinear);
    }
    // The view's height does not change here, so a resize that keeps the width keeps the texture
    // and the picture in it.
    if (w == viewW_ && target_) return;
    viewW_ = w;
    if (target_) SDL_DestroyTexture(Tex(target_));
    target_ = SDL_CreateTexture(Ren(renderer_), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, viewW_, viewH_);
}

// An unknown mode is logged and then treated as "whole". A changed mode takes effect at once
// through Layout.
void Graphics::LoadVideoSettings(const Settings& settings) {
    std::string mode = settings.GetString("video.scale", "whole");
    if (mode != "whole" && mode != "fill")
        Log::Write("settings: video.scale is \"whole\" or \"fill\", not '" + mode + "'");
    bool fill = mode == "fill";
    if (fill == fill_) return;
    fill_ = fill;
    if (renderer_) Layout(windowW_, windowH_);
}

// Packs sprites in rows, left to right, each row as high as its tallest sprite. uploaded_ marks
// where the last call stopped, so a later call handles only new sprites and starts them on a page
// of its own.
void Graphics::UploadSprites(Resources& resources) {
    if (!renderer_) return;
    auto& all = resources.sprites();
    int x = 0, y = 0, shelf = 0;
    SDL_Texture* atlas = nullptr;
    std::vector<std::uint32_t> page;
    // Pixels are collected in `page` and sent to the texture in one go. This must happen before
    // the page is cleared for the next atlas and once more after the loop, or the last page would
    // stay empty. The row pitch is 4 bytes a pixel.
    auto flush = [&] {
        if (!atlas) return;
        SDL_UpdateTexture(atlas, nullptr, page.data(), kAtlasSize * 4);
        atlas = nullptr;
    };
    for (std::size_t i = uploaded_; i < all.size(); ++i) {
        Sprite& s = *all[i];
        // Skipped sprites get no texture here, and Draw passes over a sprite without one.
        if (s.width > kAtlasSize || s.height > kAtlasSize) {
            Log::Write("graphics: sprite '" + s.name + "' is larger than an atlas page");
            continue;
        }
        // The row is full: with a 600-pixel sprite placed, the next one 500 wide would end at 601
        // + 500 = 1101, so it moves below the tallest sprite of the row, plus one pixel.
        if (x + s.width > kAtlasSize) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        // Also true for the first sprite of a call, which is how the first page is made.
        if (!atlas || y + s.height > kAtlasSize) {
            flush();
            atlas = SDL_CreateTexture(Ren(renderer_), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kAtlasSize,
                                      kAtlasSize);
            SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
            atlases_.push_back(atlas);
            // Zero is fully transparent, so the gaps between sprites show nothing if they are
            // sampled.
            page.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
            x = y = shelf = 0;
        }
        for (int r = 0; r < s.height; ++r)
            std::copy_n(s.pixels.begin() + static_cast<long>(r) * s.width, s.width,
                        page.begin() + static_cast<long>(y + r) * kAtlasSize + x);
        // The sprite only borrows the texture; atlases_ keeps it until the destructor frees it.
        s.texture = atlas;
        s.atlasX = x;
        s.atlasY = y;
        x += s.width + 1;
        shelf = std::max(shelf, s.height);
    }
    flush();
    uploaded_ = all.size();
}

// Draws one frame, `alpha` being how far the clock is between the last two steps. Positions are
// shifted to their blended poses only in local copies; the scene's objects are left as they are.
void Graphics::Draw(Scene& scene, const DrawPoses& poses, float alpha) {
    if (!renderer_) return;
    SDL_Renderer* r = Ren(renderer_);
    Camera& cam = scene.camera();
    SDL_SetRenderTarget(r, Tex(target_));
    Color bg = cam.backgroundColor;
    SDL_SetRenderDrawColor(r, ToByte(bg.r), ToByte(bg.g), ToByte(bg.b), 255);
    SDL_RenderClear(r);

    float ortho = cam.orthographicSize > 0 ? cam.orthographicSize : 1.2f;
    // orthographicSize is half the view's height in world units, so a view 240 pixels high at a
    // size of 1.2 gives 240 / 2.4 = 100 pixels a unit.
    float ppu = viewH_ / (2 * ortho);
    float k = ppu / kPixelsPerUnit;
    // The level's camera draws at exactly 100 pixels a unit; float noise must not stretch sprites by a pixel.
    if (std::abs(k - 1) < 1e-3f) {
        k = 1;
        ppu = kPixelsPerUnit;
    }
    Vec3 camera = poses.DrawnCamera(scene, alpha);
    // The 1.2 units of margin are there because objects are tested by position, not by outline: a
    // sprite may reach that far from its position and still be drawn as it enters the view.
    float halfW = viewW_ / (2 * ppu) + 1.2f, halfH = ortho + 1.2f;
    // Rounding the camera once, instead of each sprite's difference from it, makes the still
    // scenery scroll together by whole pixels.
    float camPx = std::round(camera.x * ppu), camPy = std::round(camera.y * ppu);

    // How far each tree is drawn from where it is: a blend of its last two steps, or its leader's.
    struct Shift {
        // A point of the tree is drawn at `to` plus its offset from `from`, rotated by `turn`
        // degrees. Without a turn, a move from x 1 to 1.2 draws a child at x 2 at 2.2.
        Vec2 from, to;
        float turn = 0;
        bool moved = false;
    };
    // One entry for each root asked about, so that its many renderers share a single lookup.
    // Inserting does not move existing entries, so the references handed out stay valid.
    std::unordered_map<const Object*, Shift> shifts;
    auto ownShift = [&](const Object& root) {
        Shift s;
        Vec2 p;
        float rot = 0;
        if (poses.Drawn(root, alpha, p, rot)) s = {root.localPosition().xy(), p, rot - root.localRotation(), true};
        return s;
    };
    // A root's own blend comes first; only an unblended root takes its leader's shift, or the
    // camera's when its leader is null. A leader not yet in the map gives no shift, which is why
    // followers are added after the other renderers.
    auto shiftOf = [&](const Object& root) -> const Shift& {
        auto it = shifts.find(&root);
        if (it != shifts.end()) return it->second;
        Shift s = ownShift(root);
        const Object* leader = nullptr;
        if (!s.moved && poses.Leader(root, leader)) {
            if (!leader) {
                s = {cam.position.xy(), camera.xy(), 0, !(camera == cam.position)};
            } else if (shifts.count(leader)) {
                // Its leader is drawn in this frame, so it is alive.
                const Shift& l = shifts.at(leader);
                // The leader's turn is left out: a follower is carried along by the distance, not
                // swung around.
                s = {l.from, l.to, 0, l.moved};
            }
        }
        return shifts.emplace(&root, s).first->second;
    };
    // What code moves in the step, blended in its parent's frame; it carries its children along.
    std::unordered_map<const Object*, Shift> steppedShifts;
    for (const Handle<Object>& h : poses.stepped()) {
        const Object* o = h.get();
        Vec2 p;
        float rot = 0;
        if (!o || !poses.Drawn(*o, alpha, p, rot)) continue;
        // The blended point is in the parent's frame, while Shift works in world coordinates.
        const Vec2 to = o->parent() ? o->parent()->TransformPoint(p) : p;
        steppedShifts.emplace(o, Shift{o->position().xy(), to, rot - o->localRotation(), true});
    }
    // The nearest stepped object on the way up decides, and its shift replaces the root's rather
    // than adding to it.
    auto shiftFor = [&](Object& o) -> const Shift& {
        if (!steppedShifts.empty())
            for (const Object* a = &o; a; a = a->parent())
                if (auto it = steppedShifts.find(a); it != steppedShifts.end()) return it->second;
        return shiftOf(o.root());
    };

    struct Item {
        float z;
        const SpriteRenderer* renderer;
        const Sprite* sprite;
        Vec3 position;
        float rotation;
        Vec3 scale;
    };
    std::vector<Item> items;
    items.reserve(512);
    std::vector<const SpriteRenderer*> following;
    // Under an opaque layer that spans the whole view, with a pixel to spare for rounding, only the
    // layer and what is nearer can show.
    float beyond = std::numeric_limits<float>::infinity();
    // When the cover does not span the view, the limit stays infinite and no depth is dropped.
    // Something at exactly the cover's depth, such as the cover itself, is kept.
    if (const float vw = viewW_ / (2 * ppu) + 1 / ppu, vh = viewH_ / (2 * ppu) + 1 / ppu;
        cam.coverMin.x <= camera.x - vw && cam.coverMax.x >= camera.x + vw && cam.coverMin.y <= camera.y - vh &&
        cam.coverMax.y >= camera.y + vh)
        beyond = cam.coverDepth;
    // The order matters: the blend gives the drawn position, parallax works from that, and only
    // the final position is tested against the view.
    auto add = [&](const SpriteRenderer* sr, const Sprite* shown) {
        Object& o = sr->object();
        Vec3 p = o.position();
        if (p.z > beyond) return;
        float rot = o.rotation();
        const Shift& s = shiftFor(o);
        if (s.moved) {
            Vec2 q = s.to + Rotate(p.xy() - s.from, s.turn);
            p = {q.x, q.y, p.z};
            rot += s.turn;
        }
        if (sr->parallax.x != 1 || sr->parallax.y != 1) {
            // Anchored where it stands: seen there when the view is centred on it, lagging otherwise.
            float dx = (camera.x - p.x) * (1 - sr->parallax.x);
            // With a factor of 0.25 and the camera 4 units to the right, the object moves 3 units
            // after it and is seen 1 unit left of the centre. A right reach of 2 would stop it at
            // 2. The vertical shift has no such limit.
            p.x += std::clamp(dx, -sr->parallaxReachLeft, sr->parallaxReachRight);
            p.y += (camera.y - p.y) * (1 - sr->parallax.y);
        }
        // By now shiftFor has run, so a leader outside the view can still have left its shift for
        // its followers.
        if (std::abs(p.x - camera.x) > halfW || std::abs(p.y - camera.y) > halfH) return;
        items.push_back({p.z, sr, shown, p, rot, o.lossyScale()});
    };
    // Hidden, inactive, destroyed, fully transparent or textureless renderers are dropped before
    // any pose is worked out.
    for (const SpriteRenderer* sr : scene.renderers()) {
        if (!sr || !sr->enabled) continue;
        const Sprite* shown = sr->Shown();
        if (!shown || !shown->texture) continue;
        const Object& o = sr->object();
        if (!o.activeInHierarchy() || o.destroyed()) continue;
        if (sr->color.a <= 0) continue;
        const Object* leader = nullptr;
        // Followers once their leaders' shifts are known.
        if (poses.Leader(sr->object().root(), leader) && leader) following.push_back(sr);
        else add(sr, shown);
    }
    for (const SpriteRenderer* sr : following) add(sr, sr->Shown());
    // Placed tiles draw their template's sprites at each record's pose, moved as their carrier is.
    auto addPlaced = [&](const Object& carrier, const SpriteRenderer* sr, Vec3 p, float rot, Vec3 scale) {
        if (p.z > beyond) return;
        // The cast only fits the parameter's type; shiftFor does not change the object.
        const Shift& s = shiftFor(const_cast<Object&>(carrier));
        if (s.moved) {
            Vec2 q = s.to + Rotate(p.xy() - s.from, s.turn);
            p = {q.x, q.y, p.z};
            rot += s.turn;
        }
        if (std::abs(p.x - camera.x) > halfW || std::abs(p.y - camera.y) > halfH) return;
        items.push_back({p.z, sr, sr->sprite, p, rot, scale});
    };
    // These are added last, so at equal depth the stable sort leaves them over the ordinary
    // renderers.
    for (const Object* carrier : scene.placedCarriers()) {
        if (!carrier || !carrier->activeInHierarchy() || carrier->destroyed()) continue;
        const Vec3 scale = carrier->lossyScale();
        // Mirroring one axis reverses the sense of a turn, so a child's 90 degrees must count as
        // -90. Mirroring both axes equals a half turn and reverses nothing, hence the product.
        const bool mirrored = scale.x * scale.y < 0;
        for (const PlacedTile& t : carrier->placedTiles()) {
            const Object& tmpl = *t.tmpl;
            const float rotation = carrier->PlacedRotation(t);
            if (const SpriteRenderer* sr = tmpl.renderer();
                sr && sr->enabled && sr->sprite && sr->sprite->texture && sr->color.a > 0)
                addPlaced(*carrier, sr, carrier->PlacedPosition(t), rotation, scale);
            // Only the template's direct children are drawn; anything nested deeper is not
            // visited.
            for (auto& child : tmpl.children()) {
                const SpriteRenderer* sr = child->renderer();
                if (!sr || !sr->enabled || !sr->sprite || !sr->sprite->texture || sr->color.a <= 0) continue;
                Vec3 cs = child->localScale();
                addPlaced(*carrier, sr, carrier->PlacedChildPosition(t, *child),
                          rotation + (mirrored ? -child->localRotation() : child->localRotation()),
                          {scale.x * cs.x, scale.y * cs.y, scale.z * cs.z});
            }
        }
    }
    // Farther first; equal depths keep the order they were made in.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.z > b.z; });

    for (const Item& it : items) {
        const Sprite& s = *it.sprite;
        SDL_Texture* tex = Tex(s.texture);
        float sx = std::abs(it.scale.x) * k, sy = std::abs(it.scale.y) * k;
        // Nothing to show, and a sprite scaled to zero on one axis has no usable box.
        if (sx == 0 || sy == 0) continue;
        // A negative scale becomes an SDL flip, since the destination's size has to be positive.
        // The pivot is mirrored with it: pivot 4 in a sprite 16 wide becomes 12.
        bool flipX = it.scale.x < 0, flipY = it.scale.y < 0;
        float px = static_cast<float>(flipX ? s.width - s.pivotX : s.pivotX);
        float py = static_cast<float>(flipY ? s.height - s.pivotY : s.pivotY);
        // The view's centre on a whole pixel: an odd width's half pixel would put every tile edge on .5,
        // where float noise rounds neighbours apart.
        float X = it.position.x * ppu - camPx + static_cast<float>(viewW_ / 2);
        // World y points up and screen y down, so the distance from the camera is subtracted.
        float Y = static_cast<float>(viewH_ / 2) - (it.position.y * ppu - camPy);
        SDL_Rect src{s.atlasX, s.atlasY, s.width, s.height};
        const Color& c = it.renderer->color;
        // Tint and alpha belong to the atlas texture, which many sprites share, so they are set
        // before every copy; otherwise a sprite would take on the colour of the one before it.
        SDL_SetTextureColorMod(tex, ToByte(c.r), ToByte(c.g), ToByte(c.b));
        SDL_SetTextureAlphaMod(tex, ToByte(c.a));
        auto flip = static_cast<SDL_RendererFlip>((flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0));
        // SDL turns clockwise for positive angles, the scene counter-clockwise. A sprite rotated
        // by 90 gives an angle of -90, -1 quarters and, brought into 0 to 3, a q of 3.
        float angle = -it.rotation;
        float quarters = std::round(angle / 90.f);
        if (std::abs(angle - quarters * 90.f) < 0.01f) {
            // A turn by whole quarters (tiles of a map are turned so) lands on whole pixels, as an unturned
            // sprite does: place its turned box at a whole pixel, or neighbouring tiles and their shadows
            // round apart and leave one-pixel gaps.
            int q = ((static_cast<int>(quarters) % 4) + 4) % 4;
            int W = static_cast<int>(std::lround(s.width * sx)), H = static_cast<int>(std::lround(s.height * sy));
            // The box's corners are measured from the pivot, turned about it, and their smallest x
            // and y give the top left of the turned box.
            float l = -px * sx, t = -py * sy;
            float minX = 1e9f, minY = 1e9f;
            for (Vec2 corner : {Vec2{l, t}, Vec2{l + W, t}, Vec2{l, t + H}, Vec2{l + W, t + H}}) {
                // Clockwise on the screen, whose y points down.
                for (int i = 0; i < q; ++i) corner = {-corner.y, corner.x};
                minX = std::min(minX, corner.x);
                minY = std::min(minY, corner.y);
            }
            // An odd number of quarters swaps width and height. SDL turns about the middle of the
            // rectangle it is given, so the unturned rectangle is centred in the turned box: 16 by
            // 32 turned once fills 32 by 16, and its rectangle starts 8 to the right and 8 higher.
            int bw = q % 2 ? H : W, bh = q % 2 ? W : H;
            int bx = static_cast<int>(std::lround(X + minX)), by = static_cast<int>(std::lround(Y + minY));
            // Whole pixels: the software renderer otherwise stretches a 16-pixel tile to 15 or 17.
            SDL_Rect idst{bx + (bw - W) / 2, by + (bh - H) / 2, W, H};
            SDL_RenderCopyEx(r, tex, &src, &idst, q * 90.0, nullptr, flip);
        } else {
            // Other angles turn about the pivot itself and keep fractional positions, as no pixel
            // grid could be kept anyway.
            SDL_FRect dst{X - px * sx, Y - py * sy, s.width * sx, s.height * sy};
            SDL_FPoint center{px * sx, py * sy};
            SDL_RenderCopyExF(r, tex, &src, &dst, angle, &center, flip);
        }
    }

    // Remembered so that SavePng can compose the same frame again later with the same margin.
    margin_ = bg;
    Compose(nullptr);
    if (!headless_) SDL_RenderPresent(r);
}

// Puts the finished view on `into`, or on the window when that is null. It ends with the window as
// the render target, so a caller that wants to read `into` must select it again.
void Graphics::Compose(void* into) {
    SDL_Renderer* r = Ren(renderer_);
    if (sharp_) {
        SDL_SetRenderTarget(r, Tex(sharp_));
        // Enlarges by a whole number with nearest sampling; the copy below then scales linearly
        // from this.
        SDL_RenderCopy(r, Tex(target_), nullptr, nullptr);
    }
    // The window around the view shows the scene's own sky, never black bars.
    SDL_SetRenderTarget(r, Tex(into));
    SDL_SetRenderDrawColor(r, ToByte(margin_.r), ToByte(margin_.g), ToByte(margin_.b), 255);
    SDL_RenderClear(r);
    SDL_FRect out{static_cast<float>(offsetX_), static_cast<float>(offsetY_), viewW_ * drawnScale_,
                  viewH_ * drawnScale_};
    SDL_RenderCopyF(r, Tex(sharp_ ? sharp_ : target_), nullptr, &out);
    SDL_SetRenderTarget(r, nullptr);
}

// Reads the window's own target, margins included. SDL does not promise its contents after a
// present.
bool Graphics::ReadWindow(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    if (!renderer_) return false;
    width = windowW_;
    height = windowH_;
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    SDL_SetRenderTarget(Ren(renderer_), nullptr);
    return SDL_RenderReadPixels(Ren(renderer_), nullptr, SDL_PIXELFORMAT_ABGR8888, pixels.data(), width * 4) == 0;
}

// Reads the view before scaling, without margins. It holds the last drawn frame until the next
// Draw or until Layout replaces the texture.
bool Graphics::ReadView(std::vector<std::uint32_t>& pixels) {
    if (!renderer_) return false;
    SDL_Renderer* r = Ren(renderer_);
    pixels.assign(static_cast<std::size_t>(viewW_) * viewH_, 0);
    SDL_SetRenderTarget(r, Tex(target_));
    int rc = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ABGR8888, pixels.data(), viewW_ * 4);
    SDL_SetRenderTarget(r, nullptr);
    return rc == 0;
}

// Composes the last frame at window size, encodes it and writes it. On failure `error` holds the
// reason; a file that fails partway is left as it is.
bool Graphics::SavePng(const std::filesystem::path& file, std::string& error) {
    if (!renderer_) {
        error = "nothing is drawn (" + error_ + ")";
        return false;
    }
    SDL_Renderer* r = Ren(renderer_);
    // Composed afresh off screen, as the window was: a presented window's own pixels are not there to read
    // any more.
    const int W = windowW_, H = windowH_;
    SDL_Texture* window = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, W, H);
    if (!window) {
        error = std::string("no room to compose the frame (") + SDL_GetError() + ")";
        return false;
    }
    std::vector<std::uint32_t> out(static_cast<std::size_t>(W) * H);
    Compose(window);
    // Compose has set the target back to the window, so the texture is selected again before
    // reading.
    SDL_SetRenderTarget(r, window);
    int rc = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ABGR8888, out.data(), W * 4);
    SDL_SetRenderTarget(r, nullptr);
    SDL_DestroyTexture(window);
    if (rc != 0) {
        error = std::string("the frame cannot be read (") + SDL_GetError() + ")";
        return false;
    }
    // The top byte of an ABGR8888 pixel is its alpha. Setting it makes the picture opaque whatever
    // blending left there.
    for (std::uint32_t& p : out) p |= 0xff000000u;
    if (!file.parent_path().empty()) {
        std::error_code ec;
        // The result is not looked at: if the folder is missing, opening the file below fails and
        // gives the reason.
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    // Written by hand rather than by the encoder's own file writer, which does not look at what fwrite says.
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    struct Sink {
        std::FILE* f;
        bool ok;
    } sink{f, true};
    auto put = [](void* context, void* data, int size) {
        auto* s = static_cast<Sink*>(context);
        // After the first short write the rest are skipped, so one failure marks the whole file
        // and later calls do not disturb errno through fwrite.
        s->ok = s->ok && std::fwrite(data, 1, static_cast<std::size_t>(size), s->f) == static_cast<std::size_t>(size);
    };
    int encoded = stbi_write_png_to_func(put, &sink, W, H, 4, out.data(), W * 4);
    // Flushing brings out errors of buffered data, such as a full disk, while the file is open.
    // errno is saved because fclose may change it; the message uses the saved value unless only
    // the close failed.
    sink.ok = sink.ok && std::fflush(f) == 0;
    int savedErrno = errno;
    bool closed = std::fclose(f) == 0;
    if (!encoded || !sink.ok || !closed) {
        error = encoded ? std::strerror(sink.ok ? errno : savedErrno) : "the image could not be encoded";
        return false;
    }
    return true;
}

// Does nothing without a window or in a headless run.
void Graphics::SetFullscreen(bool on) {
    if (!window_ || headless_) return;
    fullscreen_ = on;
    SDL_Window* w = Win(window_);
    if (on) {
        // Read before the window is laid over the display, or the display's size would be
        // remembered as the windowed one.
        SDL_GetWindowSize(w, &windowedW_, &windowedH_);
        // Laid over the display first: where no window manager carries the request out, the window
        // still covers the screen.
        SDL_Rect b;
        int display = SDL_GetWindowDisplayIndex(w);
        if (display >= 0 && SDL_GetDisplayBounds(display, &b) == 0) {
            SDL_SetWindowPosition(w, b.x, b.y);
            SDL_SetWindowSize(w, b.w, b.h);
        }
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(w, 0);
    if (windowedW_ > 0 && windowedH_ > 0) SDL_SetWindowSize(w, windowedW_, windowedH_);
    SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// A setting replaces the default list for its key instead of adding to it. Unknown names are
// logged and left out. Names are not trimmed, so a space after a comma counts as part of the name.
void Graphics::LoadKeyBindings(const Settings& settings) {
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
        std::string list = settings.GetString(kBindingKeys[k], kDefaultBindings[k]);
        std::vector<int> codes;
        std::stringstream ss(list);
        std::string name;
        while (std::getline(ss, name, ',')) {
            SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
            if (sc == SDL_SCANCODE_UNKNOWN)
                Log::Write(std::string("settings: ") + kBindingKeys[k] + " names no key: '" + name + "'");
            else codes.push_back(sc);
        }
        bindings_[k] = std::move(codes);
    }
}

// Opens the pads already connected; later ones arrive as events in PollEvents. SDL counts the
// opens of a pad, so each handle kept in controllers_ is closed once.
void Graphics::OpenControllers() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i))
            if (SDL_GameController* c = SDL_GameControllerOpen(i)) controllers_.push_back(c);
}

// Moves the origin from the window's top left to the view's bottom left, with y up. With a drawn
// height of 480 and an offset of 60, a y of 100 becomes 480 - (100 - 60) = 440.
Vec2 Graphics::ToScreen(float ox, float oy) const {
    return {ox - static_cast<float>(offsetX_), static_cast<float>(drawnHeight()) - (oy - static_cast<float>(offsetY_))};
}

// With `percent`, x and y are hundredths of the window's size. In a window 800 wide with 1600
// pixels across, 50 percent is 400, which the ratio of 2 turns into pixel 800.
Vec2 Graphics::WindowToScreen(float x, float y, bool percent) const {
    int winW = windowW_, winH = windowH_;
    if (window_) SDL_GetWindowSize(Win(window_), &winW, &winH);
    if (percent) {
        x = x / 100.f * static_cast<float>(winW);
        y = y / 100.f * static_cast<float>(winH);
    }
    // Window coordinates to the renderer's pixels, which differ on a high-density display.
    float dpiX = winW > 0 ? static_cast<float>(windowW_) / static_cast<float>(winW) : 1;
    float dpiY = winH > 0 ? static_cast<float>(windowH_) / static_cast<float>(winH) : 1;
    return ToScreen(x * dpiX, y * dpiY);
}

// Handles all waiting events, then reads which keys and pads are held now. A quit event makes the
// result false, but the events behind it are still handled.
bool Graphics::PollEvents(Input& input, Runtime& runtime) {
    bool open = true;
    SDL_Event e;
    int winW = windowW_, winH = windowH_;
    if (window_) SDL_GetWindowSize(Win(window_), &winW, &winH);
    float dpiX = winW > 0 ? static_cast<float>(windowW_) / winW : 1,
          dpiY = winH > 0 ? static_cast<float>(windowH_) / winH : 1;
    // Cut to whole pixels after scaling, as the finger positions below are.
    auto mouse = [&](int x, int y) {
        return ToScreen(static_cast<float>(static_cast<int>(x * dpiX)), static_cast<float>(static_cast<int>(y * dpiY)));
    };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    int w = 0, h = 0;
                    SDL_GetRendererOutputSize(Ren(renderer_), &w, &h);
                    Layout(w, h);
                } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    runtime.NotifyApplicationPause(true);
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    runtime.NotifyApplicationPause(false);
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // The system's auto-repeat is not a new press.
                if (e.key.repeat) break;
                // The key is not used up here: with Enter bound, Alt+Enter switches the screen and
                // also reaches that binding.
                if (e.type == SDL_KEYDOWN && (e.key.keysym.sym == SDLK_F11 ||
                                              (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
                    SetFullscreen(!fullscreen_);
                // The events as well as the state read below: a press and release between two reads still counts.
                for (std::size_t k = 0; k < bindings_.size(); ++k) {
                    const auto& codes = bindings_[k];
                    if (std::find(codes.begin(), codes.end(), e.key.keysym.scancode) == codes.end()) continue;
                    bool held = e.type == SDL_KEYDOWN;
                    // Another key bound to the same one may still be down.
                    const Uint8* state = SDL_GetKeyboardState(nullptr);
                    // The key of this event is left out, as its event already says whether it is
                    // down. With Left and A both bound, releasing A keeps the input held while
                    // Left is down.
                    for (int sc : codes) held = held || (sc != e.key.keysym.scancode && state[sc]);
                    input.SetKey(static_cast<Key>(k), held, InputSource::Device);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                input.PointerDown(mouse(e.button.x, e.button.y), InputSource::Device);
                // SDL also reports touches as mouse events. Those are not passed on as touches,
                // since the finger events already do that; a real mouse plays the part of finger
                // 0.
                if (e.button.which != SDL_TOUCH_MOUSEID) input.TouchDown(0, mouse(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                input.PointerMove(mouse(e.motion.x, e.motion.y), InputSource::Device);
                if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
                    input.TouchMove(0, mouse(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                // The pointer is brought to the place of release first, so that the release counts
                // there and not at the last motion.
                input.PointerMove(mouse(e.button.x, e.button.y), InputSource::Device);
                input.PointerUp(InputSource::Device);
                if (e.button.which != SDL_TOUCH_MOUSEID) input.ReleaseTouch(0);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                Vec2 p = ToScreen(static_cast<float>(static_cast<int>(e.tfinger.x * windowW_)),
                                  static_cast<float>(static_cast<int>(e.tfinger.y * windowH_)));
                // Adding 1 keeps 0 free for the mouse: finger 1000005 becomes 5 + 1 = 6.
                int id = static_cast<int>(e.tfinger.fingerId % 1000000) + 1;
                if (e.type == SDL_FINGERDOWN) input.TouchDown(id, p);
                else if (e.type == SDL_FINGERMOTION) input.TouchMove(id, p);
                else input.ReleaseTouch(id);
                break;
            }
            case SDL_TEXTINPUT: input.AddText(e.text.text); break;
            case SDL_CONTROLLERDEVICEADDED:
                // For an added device `which` is an index into the device list; for a removed one
                // it is the instance id, so the removal below compares ids.
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) controllers_.push_back(c);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                std::erase_if(controllers_, [&](void* c) {
                    SDL_GameController* gc = static_cast<SDL_GameController*>(c);
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)) != e.cdevice.which) return false;
                    SDL_GameControllerClose(gc);
                    return true;
                });
                break;
            default: break;
        }
    }
    // Headless runs stop here: no output size, held key or pad is read for them.
    if (headless_) return open;
    // Fullscreen switches and window managers do not always announce a new size; ask every frame.
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(Ren(renderer_), &outW, &outH) == 0 && (outW != windowW_ || outH != windowH_))
        Layout(outW, outH);
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    auto pad = [&](SDL_GameControllerButton b) {
        for (void* c : controllers_)
            if (SDL_GameControllerGetButton(static_cast<SDL_GameController*>(c), b)) return true;
        return false;
    };
    // `sign` picks the direction: at -20000 stick(-1) sees 20000, past the threshold, and stick(1)
    // sees -20000. The axis runs to about 32767 either way, so it takes nearly half a push.
    auto stick = [&](int sign) {
        for (void* c : controllers_) {
            int v = SDL_GameControllerGetAxis(static_cast<SDL_GameController*>(c), SDL_CONTROLLER_AXIS_LEFTX);
            if (v * sign > 16000) return true;
        }
        return false;
    };
    // Sets each key from what is held right now, with any bound key, pad button or stick enough.
    // The key events above look at the keyboard alone, so this pass brings the pads in.
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
        bool held = false;
        for (int sc : bindings_[k]) held = held || keys[sc];
        switch (static_cast<Key>(k)) {
            case Key::Left:
                held = held || pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || pad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) ||
                       stick(-1);
                break;
            case Key::Right:
                held = held || pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || pad(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) ||
                       stick(1);
                break;
            case Key::Up: held = held || pad(SDL_CONTROLLER_BUTTON_DPAD_UP); break;
            case Key::Down: held = held || pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN); break;
            case Key::Space: held = held || pad(SDL_CONTROLLER_BUTTON_A); break;
            case Key::Back: held = held || pad(SDL_CONTROLLER_BUTTON_B) || pad(SDL_CONTROLLER_BUTTON_START); break;
            default: break;
        }
        input.SetKey(static_cast<Key>(k), held, InputSource::Device);
    }
    return open;
}

}  // namespace soar
