/*
 * A plain value type of three floats with component-wise arithmetic, scaling by a scalar and exact
 * equality; z defaults to 0, so a two-argument construction gives a point of the plane.
 */
#pragma once
// Three floats: positions in pixels or normalised window coordinates.
#include <cmath>

struct ofVec3f {
    float x, y, z;

    ofVec3f() : x(0), y(0), z(0) {}
    ofVec3f(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}

    ofVec3f operator+(const ofVec3f& o) const { return ofVec3f(x + o.x, y + o.y, z + o.z); }
    ofVec3f operator-(const ofVec3f& o) const { return ofVec3f(x - o.x, y - o.y, z - o.z); }
    ofVec3f operator*(float s) const { return ofVec3f(x * s, y * s, z * s); }
    // Dividing by 0 follows float rules and gives infinities or NaN.
    ofVec3f operator/(float s) const { return ofVec3f(x / s, y / s, z / s); }
    ofVec3f operator-() const { return ofVec3f(-x, -y, -z); }
    ofVec3f& operator+=(const ofVec3f& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    ofVec3f& operator-=(const ofVec3f& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    ofVec3f& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    ofVec3f& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // The comparison is exact, so values reached by different float arithmetic may differ;
    // distance gives a tolerance test.
    bool operator==(const ofVec3f& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const ofVec3f& o) const { return !(*this == o); }

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float distance(const ofVec3f& o) const { return (*this - o).length(); }
};
