#include "platform/EnginePolygon.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_settings.h>

#include <algorithm>
#include <cmath>

namespace soar {

namespace {

bool Finite(b2Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The centroid as the engine computes it: triangles fanned from the first corner, made relative to
// it to keep round-off down.
b2Vec2 Centroid(const b2Vec2* vs, int count) {
    b2Vec2 c(0.0f, 0.0f);
    float area = 0.0f;
    const b2Vec2 s = vs[0];
    const float inv3 = 1.0f / 3.0f;
    for (int i = 0; i < count; ++i) {
        b2Vec2 p1 = vs[0] - s;
        b2Vec2 p2 = vs[i] - s;
        b2Vec2 p3 = i + 1 < count ? vs[i + 1] - s : vs[0] - s;
        b2Vec2 e1 = p2 - p1;
        b2Vec2 e2 = p3 - p1;
        float D = b2Cross(e1, e2);
        float triangleArea = 0.5f * D;
        area += triangleArea;
        c += triangleArea * inv3 * (p1 + p2 + p3);
    }
    c = (1.0f / area) * c + s;
    return c;
}

}  // namespace

// The points stay on the stack: a chunk shown for the first time makes hundreds of fixtures in one
// frame. The hull found for the checks is the engine's own, so it is kept rather than built twice.
bool PolygonIsSound(const b2Vec2* points, int count, b2PolygonShape& poly) {
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    // Welding and gift wrapping as b2PolygonShape::Set does them, so that it never meets a hull it rejects.
    b2Vec2 ps[b2_maxPolygonVertices];
    int n = 0;
    const float weld = 0.5f * b2_linearSlop;
    for (int i = 0; i < count; ++i) {
        const b2Vec2 v = points[i];
        if (!Finite(v)) return false;
        auto near = [&](b2Vec2 p) { return b2DistanceSquared(v, p) < weld * weld; };
        if (std::none_of(ps, ps + n, near)) ps[n++] = v;
    }
    if (n < 3) return false;
    int i0 = 0;
    for (int i = 1; i < n; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    b2Vec2 hull[b2_maxPolygonVertices];
    int m = 0;
    for (int ih = i0;;) {
        if (m >= n) return false;
        hull[m++] = ps[ih];
        int ie = 0;
        for (int j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            b2Vec2 r = ps[ie] - hull[m - 1];
            b2Vec2 v = ps[j] - hull[m - 1];
            float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared())) ie = j;
        }
        ih = ie;
        if (ie == i0) break;
    }
    if (m < 3) return false;
    float area = 0;
    for (int i = 0; i < m; ++i) {
        b2Vec2 edge = hull[(i + 1) % m] - hull[i];
        if (!(edge.LengthSquared() > b2_epsilon * b2_epsilon)) return false;
        area += 0.5f * b2Cross(hull[i] - hull[0], hull[(i + 1) % m] - hull[0]);
    }
    if (!(area > b2_epsilon)) return false;

    // What Set keeps of that hull: the corners, the edges' outward normals and the centroid.
    poly.m_count = m;
    for (int i = 0; i < m; ++i) poly.m_vertices[i] = hull[i];
    for (int i = 0; i < m; ++i) {
        b2Vec2 edge = poly.m_vertices[i + 1 < m ? i + 1 : 0] - poly.m_vertices[i];
        poly.m_normals[i] = b2Cross(edge, 1.0f);
        poly.m_normals[i].Normalize();
    }
    poly.m_centroid = Centroid(poly.m_vertices, m);
    poly.m_radius = b2_polygonRadius;

    b2MassData md;
    poly.ComputeMass(&md, 1);
    return std::isfinite(md.mass) && std::isfinite(md.I) && Finite(md.center);
}

}  // namespace soar
