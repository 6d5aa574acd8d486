#pragma once
// Small value types of the platform: 2-, 3- and 4-component vectors, a quaternion and a colour.
//
// operator== compares exactly; Equals is the platform's looser vector equality (squared distance
// under 1e-10), which effect code uses to tell "unset" poses apart.
#include <cmath>

namespace engine {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

inline float Clamp(float value, float low, float high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}
inline float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

struct Vector2 {
  float x = 0, y = 0;
  friend bool operator==(const Vector2&, const Vector2&) = default;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Vector3&, const Vector3&) = default;
  Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
  Vector3 Scaled(const Vector3& o) const { return {x * o.x, y * o.y, z * o.z}; }
  float SqrLength() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(SqrLength()); }
  // Unit vector of the same direction; zero when the length is 1e-5 or less.
  Vector3 Normalized() const {
    const float length = Length();
    if (length <= 1e-5f) return {};
    return *this / length;
  }
  bool Equals(const Vector3& o) const { return (*this - o).SqrLength() < 1e-10f; }
  static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Length(); }
  static Vector3 Zero() { return {0, 0, 0}; }
  static Vector3 One() { return {1, 1, 1}; }
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const Vector4&, const Vector4&) = default;
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(const Quaternion&, const Quaternion&) = default;

  static Quaternion Identity() { return {0, 0, 0, 1}; }
  static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

  // Rotation by Euler angles in degrees, applied about z first, then x, then y (q = qy * qx * qz).
  static Quaternion FromEuler(const Vector3& degrees) {
    const float hx = degrees.x * kDegToRad * 0.5f, hy = degrees.y * kDegToRad * 0.5f, hz = degrees.z * kDegToRad * 0.5f;
    const float cx = std::cos(hx), sx = std::sin(hx);
    const float cy = std::cos(hy), sy = std::sin(hy);
    const float cz = std::cos(hz), sz = std::sin(hz);
    return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
            cy * cx * cz + sy * sx * sz};
  }

  // The Euler angles of FromEuler, each in [0, 360).
  Vector3 EulerAngles() const {
    const float m12 = 2 * (y * z - w * x);
    const float sinX = Clamp(-m12, -1.0f, 1.0f);
    float ax, ay, az;
    if (std::fabs(sinX) > 0.9999995f) {
      // Looking straight up or down: z and y turn about the same axis; put it all into y.
      ax = std::copysign(90.0f, sinX);
      ay = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z)) * kRadToDeg;
      az = 0;
    } else {
      ax = std::asin(sinX) * kRadToDeg;
      ay = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y)) * kRadToDeg;
      az = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z)) * kRadToDeg;
    }
    return {PositiveDegrees(ax), PositiveDegrees(ay), PositiveDegrees(az)};
  }

  Quaternion operator*(const Quaternion& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  Quaternion Inverse() const {
    float n = x * x + y * y + z * z + w * w;
    if (n <= 0) return Identity();
    return {-x / n, -y / n, -z / n, w / n};
  }
  Vector3 Rotate(const Vector3& v) const {
    // v' = q * v * q^-1, expanded.
    Vector3 u{x, y, z};
    float s = w;
    float dotUV = u.x * v.x + u.y * v.y + u.z * v.z;
    float dotUU = u.x * u.x + u.y * u.y + u.z * u.z;
    Vector3 cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return u * (2.0f * dotUV) + v * (s * s - dotUU) + cross * (2.0f * s);
  }

 private:
  // An angle in [0, 360): a tiny negative angle would come to 360 after adding a turn, so that gives 0.
  static float PositiveDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    return d >= 360.0f ? 0.0f : d;
  }
};

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace engine
