#include <algorithm>
#include <cmath>

#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// The first registration step: the vector classes first, since every later step uses them; then the
// ranges, random numbers and three interpolation helpers added to the standard `math` table.
namespace
{
    // With b equal to a: 0 or 1 by the sign of x - a, NaN for x equal to a.
    double SmoothStep(double a, double b, double x)
    {
        const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
        return t * t * (3.0 - 2.0 * t);
    }

    // The power in single precision, the rest in double.
    double Lerp(double a, double b, float t, float e)
    {
        return a + (b - a) * static_cast<double>(::powf(t, e));
    }

    // Turns from a towards b the shorter way round a period of 6.2832 (close to, not exactly, 2 pi).
    float LerpAngle(float a, float b, float t)
    {
        constexpr float period = 6.2832f;
        const float d = std::fmod(b - a, period);
        return a + (std::fmod(2.0f * d, period) - d) * t;
    }
} // namespace

void ScriptingSystem::InitAPI_Math()
{
    InitAPI_Vec2();
    InitAPI_Vec3();
    InitAPI_Vec4();
    InitAPI_Range();
    InitAPI_Random();
    luabridge::GetGlobalNamespace(luaState)
        .BeginNamespace("math")
        .AddFunction("smoothstep", &SmoothStep)
        .AddFunction("lerp", &Lerp)
        .AddFunction("lerp_angle", &LerpAngle)
        .EndNamespace();
}
